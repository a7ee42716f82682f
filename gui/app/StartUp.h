#pragma once
// The start-up sequence of the client, in the order the program has always
// followed: refuse a second copy, fix the file locations, record the program
// name for the updater, clear a leftover updater, make sure the local database
// file exists; main.cpp then creates the main window.
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "core/app/AppObject.h"
#include "core/app/Deployment.h"

class QLockFile;

namespace tarvo {

class Transport;

class StartUp {
public:
    static constexpr const char* kAlreadyRunning = "Tarvo已经运行";
    static constexpr int kUpdaterDeleteAttempts = 10;
    static constexpr int kUpdaterDeletePauseMs = 100;

    // What start-up needs from the desktop; tests replace them so that
    // nothing blocks and nothing ends the test process.
    struct Hooks {
        // A plain modal message box with one button. Default QMessageBox.
        std::function<void(const QString& caption, const QString& text)> message;
        // Ends the process at once. Default: flush and _exit.
        std::function<void(int code)> exitProcess;
        // Where the single-instance lock lives. Default: the user's runtime
        // directory, else the temporary directory.
        QString lockDirectory;
        // Whose lock it is; part of the lock's name. Default: the user id.
        QString lockUser;
    };

    explicit StartUp(LaunchOptions launch);
    StartUp(LaunchOptions launch, Hooks hooks);
    ~StartUp();
    StartUp(const StartUp&) = delete;
    StartUp& operator=(const StartUp&) = delete;

    const LaunchOptions& Launch() const { return launch_; }

    // True for the only running copy, which keeps the lock until this object
    // goes. A second copy gets "Tarvo已经运行" (caption "提示") and false;
    // the running copy is neither activated nor told.
    bool AcquireInstanceLock();
    QString LockFilePath() const;

    // The application object for this installation.
    std::unique_ptr<AppObject> CreateApp(Transport& transport) const;

    // [System] "PName", the leftover updater, the database file. Nothing here
    // stops the start: failures show up later where they matter.
    void PrepareFiles(AppObject& app) const;

    // Without a network the host probes show "无法连接服务器,请检查网络连接!"
    // (caption "提示") on the user-interface thread and end the program with
    // code 0, whichever thread asked.
    void InstallNetworkAbsentHook(AppObject& app) const;

    // Dialog background RGB(214, 223, 247), text black, for windows the skin
    // does not colour.
    static void ApplyDialogColours();

    // Removes the file, trying up to `attempts` times with `pauseMs` between
    // failures. A file that is not there counts as removed at once. True when
    // the file is gone.
    static bool DeleteUpdater(const std::string& path, int attempts = kUpdaterDeleteAttempts,
                              int pauseMs = kUpdaterDeletePauseMs);

private:
    LaunchOptions launch_;
    Hooks hooks_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace tarvo
