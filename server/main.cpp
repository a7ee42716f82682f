// tarvo-server: serves the Tarvonet endpoints until SIGINT or SIGTERM.
#include <csignal>
#include <iostream>

#include "server/ServerApp.h"
#include "server/UpdateRoutes.h"

// Parses the options and handles the modes that print or write something and exit at once: help,
// version and update-key generation. Otherwise it blocks SIGINT and SIGTERM, starts the ServerApp,
// reports its listening addresses and warnings unless quiet, and waits in sigwait until one of
// those signals arrives, then stops the app. It exits with 2 for bad options, 1 when the key write
// or the start fails, and 0 in every other case.
int main(int argc, char** argv) {
    tarvo::ServerOptions options;
    std::string message;
    bool help = false;
    // On failure `message` holds the reason, and the usage text follows it on stderr.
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
    // Key generation returns before any socket is opened: the secret key goes to the named path,
    // the public key to the same path plus ".pub", and the public key is echoed for the clients'
    // deploy.ini.
    if (!options.generateUpdateKey.empty()) {
        std::string publicKey, error;
        if (!tarvo::WriteUpdateKeyPair(options.generateUpdateKey, publicKey, error)) {
            std::cerr << "tarvo-server: " << error << "\n";
            return 1;
        }
        std::cout << "tarvo-server: secret key written to " << options.generateUpdateKey
                  << " (keep it private); public key in " << options.generateUpdateKey << ".pub\n"
                  << "clients' deploy.ini: UpdatePublicKey=" << publicKey << "\n";
        return 0;
    }

    // Signals are taken by sigwait on this thread only, so every server
    // thread started below inherits the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // With SIGPIPE ignored, a write to a peer that has closed its socket fails with an error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    tarvo::ServerApp app(options);
    std::string error;
    if (!app.Start(error)) {
        std::cerr << "tarvo-server: " << error << "\n";
        return 1;
    }
    if (!options.quiet) {
        // Entry i of Ports() is paired with options.listen[i]; the host is cut at the last ':' so
        // an address holding colons keeps all but its port, and the port printed is the one the
        // app reports.
        for (std::size_t i = 0; i < app.Ports().size(); ++i) {
            std::string address = options.listen[i];
            std::cout << "tarvo-server: listening on "
                      << address.substr(0, address.rfind(':')) << ":" << app.Ports()[i] << "\n";
        }
        if (options.auth == tarvo::AuthMode::kOpen) {
            std::cout << "tarvo-server: --auth open: members' requests are served without sessions, "
                         "so anyone can read or change any member's data by naming its id\n";
        }
        if (options.updateKeyFile.empty() && !options.clientProgram.empty()) {
            std::cout << "tarvo-server: no --update-key: the update files go out unsigned and clients "
                         "refuse them\n";
        }
        std::cout << "tarvo-server: update files announced at " << app.PublicUrl() << "\n";
        std::cout.flush();
    }
    int received = 0;
    // Returns only once SIGINT or SIGTERM is pending, so Stop always runs here on the main thread.
    sigwait(&signals, &received);
    app.Stop();
    return 0;
}
