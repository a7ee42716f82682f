#include "gui/app/StartUp.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QMessageBox>
#include <QPalette>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/prefs/SettingsKeys.h"
#include "core/store/LocalDatabase.h"

namespace tarvo {

namespace {

StartUp::Hooks WithDefaults(StartUp::Hooks hooks) {
    if (!hooks.message) {
        hooks.message = [](const QString& caption, const QString& text) {
            // Also said on the terminal: someone who started the program from
            // a shell learns why nothing else appeared.
            std::fprintf(stderr, "tarvo: %s\n", text.toLocal8Bit().constData());
            std::fflush(stderr);
            QMessageBox::information(nullptr, caption, text);
        };
    }
    if (!hooks.exitProcess) {
        hooks.exitProcess = [](int code) {
            // The settings file and the database are never left half written
            // (atomic replace, transactions), so ending at once is safe.
            std::fflush(nullptr);
            ::_exit(code);
        };
    }
    if (hooks.lockDirectory.isEmpty()) {
        // The per-user runtime directory when the session has one; asking Qt
        // for it without one only yields a warning and a made-up directory.
        QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::tempPath();
        hooks.lockDirectory = dir;
    }
    if (hooks.lockUser.isEmpty()) hooks.lockUser = QString::number(::getuid());
    return hooks;
}

}  // namespace

StartUp::StartUp(LaunchOptions launch) : StartUp(std::move(launch), Hooks{}) {}

StartUp::StartUp(LaunchOptions launch, Hooks hooks)
    : launch_(std::move(launch)), hooks_(WithDefaults(std::move(hooks))) {}

StartUp::~StartUp() = default;

QString StartUp::LockFilePath() const {
    QString name = QString::fromStdString(launch_.deployment.domain);
    // The domain names the lock; keep it a plain file name.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty()) name = QStringLiteral("tarvo");
    // One copy per user: the temporary directory is shared by every user of
    // the machine, so the lock carries the user's id (another user's copy
    // neither blocks this one nor leaves a lock this user may not take).
    return QDir(hooks_.lockDirectory).filePath(name + QLatin1Char('-') + hooks_.lockUser + QStringLiteral(".lock"));
}

bool StartUp::AcquireInstanceLock() {
    if (lock_ && lock_->isLocked()) return true;
    auto lock = std::make_unique<QLockFile>(LockFilePath());
    // The lock belongs to the running copy for as long as it runs, however
    // long that is; a copy that died leaves a lock Qt recognises as stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            hooks_.message(QString::fromUtf8(AppObject::kMessageCaption), QString::fromUtf8(kAlreadyRunning));
            return false;
        }
        // The lock directory is unusable: run rather than refuse to start.
        return true;
    }
    lock_ = std::move(lock);
    return true;
}

std::unique_ptr<AppObject> StartUp::CreateApp(Transport& transport) const {
    auto app = std::make_unique<AppObject>(transport, launch_.deployment, launch_.programDir, launch_.exeBaseName);
    app->SetPackaged(launch_.packaged);
    return app;
}

void StartUp::PrepareFiles(AppObject& app) const {
    app.Settings().Write(settings::kSectionSystem, settings::kKeyPName, app.ExeBaseName());
    DeleteUpdater(app.UpdaterPath());
    // A failure shows when the main window opens the database.
    LocalDatabase::EnsureFile(app.DatabasePath());
}

void StartUp::InstallNetworkAbsentHook(AppObject& app) const {
    const Hooks hooks = hooks_;
    auto ending = std::make_shared<std::atomic<bool>>(false);
    app.SetNetworkAbsentHook([hooks, ending] {
        // Several workers may find the network gone at once: one message.
        if (ending->exchange(true)) return;
        auto tell = [hooks] {
            hooks.message(QString::fromUtf8(AppObject::kMessageCaption),
                          QString::fromUtf8(AppObject::kNetworkAbsentMessage));
            hooks.exitProcess(0);
        };
        QCoreApplication* qapp = QCoreApplication::instance();
        if (!qapp || QThread::currentThread() == qapp->thread()) {
            tell();
        } else {
            // Not waited for: the user-interface thread may itself be waiting
            // for this worker (a window shutting down), and the worker has
            // nothing left to do once the network is gone.
            QMetaObject::invokeMethod(qapp, tell, Qt::QueuedConnection);
        }
    });
}

void StartUp::ApplyDialogColours() {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, QColor(214, 223, 247));
    palette.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(palette);
}

bool StartUp::DeleteUpdater(const std::string& path, int attempts, int pauseMs) {
    for (int i = 0; i < attempts; ++i) {
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
        if (i + 1 < attempts) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return false;
}

}  // namespace tarvo
