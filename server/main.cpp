// tarvo-server: serves the Tarvonet endpoints until SIGINT or SIGTERM.
#include <csignal>
#include <iostream>

#include "server/ServerApp.h"

int main(int argc, char** argv) {
    tarvo::ServerOptions options;
    std::string message;
    bool help = false;
    if (!tarvo::ParseServerOptions(argc, argv, options, message, help)) {
        std::cerr << "tarvo-server: " << message << "\n" << tarvo::ServerUsage();
        return 2;
    }
    if (help) {
        std::cout << tarvo::ServerUsage();
        return 0;
    }
    if (options.showVersion) {
        std::cout << tarvo::ServerVersionText() << "\n";
        return 0;
    }

    // Signals are taken by sigwait on this thread only, so every server
    // thread started below inherits the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    tarvo::ServerApp app(options);
    std::string error;
    if (!app.Start(error)) {
        std::cerr << "tarvo-server: " << error << "\n";
        return 1;
    }
    if (!options.quiet) {
        for (std::size_t i = 0; i < app.Ports().size(); ++i) {
            std::string address = options.listen[i];
            std::cout << "tarvo-server: listening on "
                      << address.substr(0, address.rfind(':')) << ":" << app.Ports()[i] << "\n";
        }
        std::cout.flush();
    }
    int received = 0;
    sigwait(&signals, &received);
    app.Stop();
    return 0;
}
