/*
 * Connects UpdateCheck to the Qt windows. WindowUpdateHost forwards titles to a caller-supplied
 * setter, messages to the notice box, downloads to an UpdateDialog and the program's end to a
 * callback. DownloaderFor supplies a download with progress only when the application's transport
 * is a ServiceClient. UpdateDialog::Run executes the work on a std::thread and waits in a local
 * event loop. Progress and completion reach the dialog as queued signals on its own thread.
 * RunAutomatic and RunManual each build a fresh UpdateCheck from ConfigFor; only the automatic
 * path records the server version afterwards.
 */
#include "gui/account/UpdateDialog.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/app/AppObject.h"
#include "core/net/ServiceClient.h"
#include "core/prefs/SettingsKeys.h"
#include "gui/widgets/NoticeBox.h"

namespace tarvo {

namespace {

// The update host of a window: titles for the login dialog, the notice box
// for the main window, this dialog for the downloads.
class WindowUpdateHost : public UpdateHost {
public:
    WindowUpdateHost(QWidget* parent, std::function<void(const QString&)> setTitle, std::function<void()> endClient)
        : parent_(parent), setTitle_(std::move(setTitle)), endClient_(std::move(endClient)) {}

    void SetTitle(const std::string& text) override {
        if (setTitle_) setTitle_(QString::fromStdString(text));
    }
    void ShowMessage(const std::string& text) override { NoticeBox::Show(parent_, QString::fromStdString(text)); }
    bool RunDownloads(const std::function<bool(const Progress&)>& work) override {
        UpdateDialog dialog(parent_);
        return dialog.Run(work);
    }
    void Pause(int ms) override {
        // A pause that keeps the windows painting.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        // Timers and painting keep running, while user input stays queued until the pause ends.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    void EndClient() override {
        if (endClient_) endClient_();
    }

private:
    QWidget* parent_;
    std::function<void(const QString&)> setTitle_;
    std::function<void()> endClient_;
};

UpdateCheck::ProgressDownload DownloaderFor(AppObject& app) {
    auto* client = dynamic_cast<ServiceClient*>(&app.GetTransport());
    // Any other transport yields an empty function, so the check receives no downloader.
    if (!client) return nullptr;
    return [client](const std::string& url, const std::string& file,
                    std::function<void(long long, long long)> progress) {
        return client->Download(url, file, std::move(progress));
    };
}

}  // namespace

UpdateDialog::UpdateDialog(QWidget* parent) : QProgressDialog(parent) {
    setObjectName(QStringLiteral("updateDialog"));
    setWindowTitle(QString::fromUtf8(UpdateCheck::kTitleUpgrading));
    setLabelText(QString::fromUtf8(UpdateCheck::kTitleUpgrading));
    setCancelButton(nullptr);
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(0);
    setAutoClose(false);
    setAutoReset(false);
    // A 0..0 range shows the busy indicator until a progress report carries a total.
    setRange(0, 0);  // busy until the size is known
    setMinimumWidth(360);
    connect(this, &UpdateDialog::progressed, this, &UpdateDialog::OnProgress, Qt::QueuedConnection);
}

UpdateDialog::~UpdateDialog() = default;

void UpdateDialog::reject() {
    // Esc or the close box while a download runs would leave a half update.
    if (running_) return;
    QProgressDialog::reject();
}

void UpdateDialog::OnProgress(const QString& file, qint64 done, qint64 total) {
    const QString name = QFileInfo(file).fileName();
    if (total > 0) {
        setRange(0, 1000);
        // Progress is scaled to a 0..1000 range. For example, done 512000 of total 2048000 gives
        // 512000*1000/2048000 = 250, shown as "500 / 2000 KB".
        setValue(static_cast<int>(done * 1000 / total));
        setLabelText(QStringLiteral("正在下载 %1  %2 / %3 KB").arg(name).arg(done / 1024).arg(total / 1024));
    } else {
        // A total of zero or less means the size is unknown, so the bar returns to busy and only
        // the kilobytes received so far are shown.
        setRange(0, 0);
        setLabelText(QStringLiteral("正在下载 %1  %2 KB").arg(name).arg(done / 1024));
    }
}

bool UpdateDialog::Run(const std::function<bool(const UpdateHost::Progress&)>& work) {
    bool result = false;
    running_ = true;
    QEventLoop loop;
    // Because the connection is queued, a worker that finishes before loop.exec starts still quits
    // the loop: the event waits in the queue until the loop runs.
    connect(this, &UpdateDialog::workFinished, &loop, [&](bool ok) {
        result = ok;
        loop.quit();
    }, Qt::QueuedConnection);

    // Signals emitted on the worker reach this dialog queued, on its thread.
    std::thread worker([this, &work] {
        const bool ok = work([this](const std::string& file, long long done, long long total) {
            emit progressed(QString::fromStdString(file), done, total);
        });
        emit workFinished(ok);
    });
    show();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // workFinished is the worker's last action, so this join waits only for the thread to wind
    // down.
    worker.join();
    // running_ is cleared only after the join, so reject ignores Esc and the close box for the
    // whole download.
    running_ = false;
    hide();
    return result;
}

UpdateCheck::Config UpdateDialog::ConfigFor(AppObject& app) {
    UpdateCheck::Config c;
    c.ownVersion = app.Version();
    c.serviceHost = app.ServiceHost();
    c.updateHost = app.UpdateHost();
    // No separator is inserted, so ProgramDir must end with one: "/opt/app/" plus "client" gives
    // "/opt/app/client" followed by the new-program extension.
    c.newProgramFile = app.ProgramDir() + app.ExeBaseName() + UpdateCheck::kNewProgramExtension;
    c.updaterFile = app.UpdaterPath();
    c.packaged = app.Packaged();
    c.versionAlreadyNamed = app.Settings().Read(settings::kSectionSystem, settings::kKeyVersionNamed);
    c.publicKey = app.GetDeployment().updatePublicKey;
    return c;
}

void UpdateDialog::EndClientNow() {
    std::fflush(nullptr);
    // _Exit skips stream flushing and exit handlers, which is why every C stream is flushed just
    // before it.
    std::_Exit(0);
}

UpdateCheck::Outcome UpdateDialog::RunAutomatic(AppObject& app, QWidget* parent, Launcher& launcher,
                                                std::function<void(const QString&)> setTitle,
                                                std::function<void()> endClient) {
    UpdateCheck check(app.GetTransport(), launcher, ConfigFor(app), DownloaderFor(app));
    WindowUpdateHost host(parent, std::move(setTitle), std::move(endClient));
    const UpdateCheck::Outcome outcome = check.RunAutomatic(host);
    // Only a SystemUpdate outcome stores the server version, which ConfigFor reads back as
    // versionAlreadyNamed on the next check.
    if (outcome == UpdateCheck::Outcome::SystemUpdate)
        app.Settings().Write(settings::kSectionSystem, settings::kKeyVersionNamed, check.ServerVersion());
    return outcome;
}

UpdateCheck::Outcome UpdateDialog::RunManual(AppObject& app, QWidget* parent, Launcher& launcher,
                                             std::function<void()> endClient) {
    UpdateCheck check(app.GetTransport(), launcher, ConfigFor(app), DownloaderFor(app));
    // Without a title setter, SetTitle does nothing here; the manual path speaks through
    // ShowMessage instead.
    WindowUpdateHost host(parent, nullptr, std::move(endClient));
    return check.RunManual(host);
}

}  // namespace tarvo
