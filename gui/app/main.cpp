#include <QApplication>
#include <QThreadPool>

#include "core/net/ServiceClient.h"
#include "gui/app/StartUp.h"
#include "gui/feed/MainWindow.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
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
