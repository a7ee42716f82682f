#pragma once
// The command line of tarvo-server: every flag, its default and its check,
// in one place (README's tarvo-server section lists the same).
#include <functional>
#include <string>
#include <vector>

#include "server/HttpServer.h"
#include "server/PasswordGate.h"
#include "server/SessionGate.h"

namespace tarvo {

struct ServerOptions {
    std::vector<std::string> listen;   // "host:port"; port 0 picks a free port
    std::string db = "tarvo-server.db";
    bool demo = false;
    bool simulate = false;
    int simulateIntervalMs = 4000;     // mean pause between simulated postings
    std::string portFile;              // written with the bound port(s), one per line
    std::string advSign = "1|1";       // plain reply of "/client/getadvsign.php"
    int pageSize = 30;                 // records of a first or further page
    bool quiet = false;
    bool showVersion = false;          // --version
    std::string requestLog;            // --request-log FILE: one line per request

    // Software update: the version offered to clients (the client's own
    // version means "no update") and the new program file served to them.
    std::string clientVersion = "1.42.0.1";
    std::string clientProgram;
    // The address clients reach this service by ("http://host:port" or
    // "https://..."), which the version record's program address starts
    // with; "" means the first listen address with its bound port.
    std::string publicUrl;
    // The Ed25519 key the program file and the updater are signed with
    // (--update-key); "" serves them unsigned.
    std::string updateKeyFile;
    // --gen-update-key FILE: write a new key pair and exit.
    std::string generateUpdateKey;

    // Member-scoped requests need the owner's session (strict), or are
    // served in the documents' bare forms (open).
    AuthMode auth = AuthMode::kStrict;
    // New registrations wait for an administrator ("RegNoGo") instead of
    // being approved at once ("RegSuccess").
    bool reviewMembers = false;
    // A member counts as online this long after the last online sign.
    int onlineSeconds = 150;

    // The HTTP front: I/O threads (--threads), time-outs and limits.
    HttpLimits http;
    // Password hashing and the failed-login throttle.
    PasswordGateSettings passwords;

    // Seconds since the epoch for sessions and online signs; empty: the
    // system clock. Not a flag: tests move time with it.
    std::function<long long()> clock;
};

// Parses the command line; false (with a message) on a bad flag. `--help`
// sets `help`.
bool ParseServerOptions(int argc, char** argv, ServerOptions& options, std::string& message, bool& help);
std::string ServerUsage();
// "tarvo-server <version>".
std::string ServerVersionText();

}  // namespace tarvo
