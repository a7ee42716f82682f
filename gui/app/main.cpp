#include <QApplication>
#include <QIcon>
#include <QThreadPool>
#include <cstdio>

#include "core/app/CommandLine.h"
#include "core/net/ServiceClient.h"
#include "gui/app/StartUp.h"
#include "gui/feed/MainWindow.h"

int main(int argc, char** argv) {
    // Before the toolkit looks for a display: these must work without one.
    const tarvo::CommandLine commandLine = tarvo::CommandLine::Parse(argc, argv);
    switch (commandLine.action) {
        case tarvo::CommandLine::Action::kVersion:
            std::printf("%s\n", tarvo::CommandLine::VersionText().c_str());
            return 0;
        case tarvo::CommandLine::Action::kHelp:
            std::fputs(tarvo::CommandLine::HelpText().c_str(), stdout);
            return 0;
        case tarvo::CommandLine::Action::kError:
            std::fprintf(stderr, "tarvo: %s\nTry 'tarvo --help' for the options.\n", commandLine.error.c_str());
            return tarvo::CommandLine::kUsageExitCode;
        case tarvo::CommandLine::Action::kRun:
            break;
    }

    QApplication qapp(argc, argv);
    // The desktop entry and the icon the package installs.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.tarvo.tarvo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tarvo.png")));
    // The program ends through the main window's exit path (or the login
    // dialog's cancel), not when the login dialog, the last visible window
    // for a moment, closes.
    QApplication::setQuitOnLastWindowClosed(false);

    tarvo::StartUp startUp(tarvo::ResolveLaunch(argc, argv));
    if (!startUp.AcquireInstanceLock()) return 0;
    tarvo::StartUp::ApplyDialogColours();

    tarvo::ServiceClient client;
    std::unique_ptr<tarvo::AppObject> app = startUp.CreateApp(client);
    startUp.PrepareFiles(*app);
    startUp.InstallNetworkAbsentHook(*app);

    // The window hides itself for the login dialog and shows itself
    // maximised after a successful login.
    tarvo::MainWindow window(*app);
    if (!window.Started()) return 0;
    const int code = qapp.exec();
    // Web panes fetch on the shared pool through `client`: let a fetch still
    // running finish (each is bounded by the client's time-outs) before the
    // client goes away.
    QThreadPool::globalInstance()->clear();
    QThreadPool::globalInstance()->waitForDone();
    return code;
}
