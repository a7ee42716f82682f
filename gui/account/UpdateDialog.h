#pragma once
// Progress while a new version downloads. The downloads run on a worker
// thread and report through queued signals, so the window keeps painting;
// the dialog is modal and cannot be cancelled, as a half-fetched update is
// of no use. Also the two update paths as the windows run them.
#include <QProgressDialog>
#include <functional>
#include <string>

#include "core/account/UpdateCheck.h"

namespace tarvo {

class AppObject;
class Launcher;

class UpdateDialog : public QProgressDialog {
    Q_OBJECT
public:
    explicit UpdateDialog(QWidget* parent = nullptr);
    ~UpdateDialog() override;

    // Runs `work` on a worker thread while the dialog shows its progress;
    // returns what `work` returned.
    bool Run(const std::function<bool(const UpdateHost::Progress&)>& work);

    // The update settings of this installation: own version, current service
    // host, update host, "<program dir><base name>.CRS" and the updater path.
    static UpdateCheck::Config ConfigFor(AppObject& app);

    // Ends the client at once so that the updater can replace the program.
    static void EndClientNow();

    // The automatic check inside the login sequence: `setTitle` is the login
    // dialog's title. Every failure is silent.
    static UpdateCheck::Outcome RunAutomatic(AppObject& app, QWidget* parent, Launcher& launcher,
                                             std::function<void(const QString&)> setTitle,
                                             std::function<void()> endClient = EndClientNow);
    // "手工升级": messages through the notice box.
    static UpdateCheck::Outcome RunManual(AppObject& app, QWidget* parent, Launcher& launcher,
                                          std::function<void()> endClient = EndClientNow);

signals:
    void progressed(const QString& file, qint64 done, qint64 total);
    void workFinished(bool ok);

protected:
    void reject() override;

private:
    void OnProgress(const QString& file, qint64 done, qint64 total);
    bool running_ = false;
};

}  // namespace tarvo
