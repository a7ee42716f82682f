/*
 * Reads the command line into ServerOptions and provides the usage and version texts. Each option
 * takes its value either after "=" in the same argument or from the next argument. Shared lambdas
 * fetch that value and check numbers against a range. Parsing stops at the first bad argument with
 * `message` filled, while --help and --version return at once and leave the rest unread. Only
 * after the loop are the settings that depend on each other checked, and the default listen
 * address is added there.
 */
#include "server/ServerOptions.h"

#include <cstdlib>
#include <fstream>

#include "core/net/Codecs.h"

namespace tarvo {

namespace {

// Decimal numbers joined by ".", as the client compares versions.
bool ValidVersion(const std::string& value) {
    // `digit` records whether the current run of the version has a digit yet, so a "." is allowed
    // only right after a digit.
    bool digit = false;
    if (value.empty() || value.size() > 40) return false;
    for (char c : value) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && digit) {
            digit = false;
        } else {
            return false;
        }
    }
    return digit;
}

// An absolute http or https address without query, fragment, blanks or
// control characters: it is written into every version record.
bool ValidPublicUrl(const std::string& url) {
    std::string rest;
    // rfind with position 0 is a prefix test, so a scheme is recognised only at the very start.
    if (url.rfind("http://", 0) == 0) {
        rest = url.substr(7);
    } else if (url.rfind("https://", 0) == 0) {
        rest = url.substr(8);
    } else {
        return false;
    }
    if (rest.empty() || rest[0] == '/' || url.size() > 2000) return false;
    for (unsigned char c : rest) {
        // Blanks, control and non-ASCII bytes, the query and fragment marks, "@" and characters
        // that could end a quoted or tagged value are all refused, because the address is copied
        // into every version record.
        if (c <= 0x20 || c >= 0x7F || c == '?' || c == '#' || c == '\\' || c == '@' || c == '"' || c == '<' ||
            c == '>')
            return false;
    }
    return true;
}

}  // namespace

std::string ServerUsage() {
    return "usage: tarvo-server [options]\n"
           "  --listen HOST:PORT   address to serve (repeatable; default 127.0.0.1:8080;\n"
           "                       port 0 picks a free port)\n"
           "  --db FILE            database file (default tarvo-server.db; :memory: allowed)\n"
           "  --demo               seed demo members and postings into an empty database\n"
           "  --simulate [SECONDS] publish, close and delete postings now and then and write\n"
           "                       to the demo member; SECONDS is the mean pause (default 4)\n"
           "  --simulate-interval MS  the same mean pause in milliseconds\n"
           "  --port-file FILE     write the bound port(s) to FILE, one per line\n"
           "  --adv-sign TEXT      reply of /client/getadvsign.php (default 1|1)\n"
           "  --page-size N        records of a first or further page (default 30)\n"
           "  --client-version X   version offered to updating clients (default 1.42.0.1)\n"
           "  --client-program FILE  new program file served to updating clients\n"
           "  --public-url URL     address clients reach this service by, http:// or https://\n"
           "                       (default: the first listen address); the program address\n"
           "                       of the version record starts with it\n"
           "  --update-key FILE    Ed25519 secret key the program file and the updater are\n"
           "                       signed with; each signature is served beside its file\n"
           "                       as FILE.sig (without a key the files go out unsigned, and\n"
           "                       clients holding the public key refuse them)\n"
           "  --gen-update-key FILE  write a new key pair (FILE, mode 0600, and FILE.pub, the\n"
           "                       public key for the clients' deploy.ini) and exit\n"
           "  --auth strict|open   strict (default): a member's requests need the session of\n"
           "                       that member's login; open: the bare documented forms\n"
           "                       without sessions, for clients that know none\n"
           "HTTP front:\n"
           "  --threads N          I/O threads serving every connection (default: one per core)\n"
           "  --header-timeout MS  a request's whole head (and body) must arrive within this,\n"
           "                       and a new connection must begin its first request (default 10000)\n"
           "  --keep-alive-timeout MS  idle time allowed between requests (default 30000)\n"
           "  --send-timeout MS    time allowed to send an answer (default 10000)\n"
           "  --max-connections N  open connections; more are answered 503 (default 10000)\n"
           "  --max-request-line BYTES  longest request line (default 8192; longer: 414)\n"
           "  --max-header-bytes BYTES  header fields of a request (default 16384; more: 431)\n"
           "  --max-body BYTES     request body (default 65536; more: 413)\n"
           "Passwords:\n"
           "  --hash-threads N     password hashes at once (default: one per core)\n"
           "  --hash-queue N       password checks waiting for a hasher (default 256)\n"
           "  --login-free-failures N  wrong passwords for one account from one address\n"
           "                       before answers are delayed (default 5)\n"
           "  --login-account-free-failures N  the same for one account from anywhere (default 20)\n"
           "  --login-delay MS     first delay; it doubles with each further failure (default 1000)\n"
           "  --login-max-delay MS longest delay (default 10000)\n"
           "  --request-log FILE   append one line per request to FILE: the time and the\n"
           "                       request target as received\n"
           "  --quiet              no start-up messages\n"
           "  --version            print the server version and exit\n"
           "  --help               this text\n";
}

std::string ServerVersionText() {
#if defined(TARVO_SERVER_VERSION)
    // TARVO_SERVER_VERSION is a macro given at build time; without it the text is only the program
    // name.
    return std::string("tarvo-server ") + TARVO_SERVER_VERSION;
#else
    return "tarvo-server";
#endif
}

bool ParseServerOptions(int argc, char** argv, ServerOptions& options, std::string& message, bool& help) {
    // `help` is reset so the caller can tell whether --help was found, even when parsing fails.
    help = false;
    // Repeated --listen options add up here, and they replace the defaults in `options.listen`
    // only when at least one was given.
    std::vector<std::string> listen;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        std::size_t eq = arg.find('=');
        // Only arguments that begin with "--" are split, and they are split at the first "=":
        // "--db=a=b" gives the value "a=b", and "--demo=x" still reaches the flag branch with its
        // value ignored.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // When the value did not come after "=", `next` takes the following argument and moves `i`
        // past it, so that argument is never parsed as an option.
        auto next = [&](std::string& out) {
            if (hasValue) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) {
                message = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto number = [&](long long& out, long long min, long long max) {
            std::string text;
            if (!next(text)) return false;
            long long n = ToInt(text);
            // Comparing the text with the canonical form of the number refuses "+5", "05", " 5"
            // and "1e3" along with out-of-range values, whatever ToInt makes of such text.
            if (text.empty() || n < min || n > max || std::to_string(n) != text) {
                message = arg + ": bad number " + text + " (" + std::to_string(min) + " to " +
                          std::to_string(max) + ")";
                return false;
            }
            out = n;
            return true;
        };
        auto integer = [&](int& out, long long min, long long max) {
            long long n = 0;
            if (!number(n, min, max)) return false;
            // Every range passed to `integer` ends at or below 1000000000, so the narrowing to int
            // keeps the value.
            out = static_cast<int>(n);
            return true;
        };
        auto size = [&](std::size_t& out, long long min, long long max) {
            long long n = 0;
            if (!number(n, min, max)) return false;
            out = static_cast<std::size_t>(n);
            return true;
        };
        auto millis = [&](std::chrono::milliseconds& out, long long min) {
            long long n = 0;
            // Durations are capped at one day, 86400000 ms.
            if (!number(n, min, 24LL * 3600 * 1000)) return false;
            out = std::chrono::milliseconds(n);
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            help = true;
            // Returning here leaves every later argument unread and skips the checks after the
            // loop; --version below does the same.
            return true;
        } else if (arg == "--version") {
            options.showVersion = true;
            return true;
        } else if (arg == "--listen") {
            std::string text;
            if (!next(text)) return false;
            // The split is at the last ":", so "[::1]:8080" gives the host "[::1]". A leading ":"
            // (no host) or a trailing ":" (no port) is refused.
            std::size_t colon = text.rfind(':');
            if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
                message = "--listen wants HOST:PORT, got " + text;
                return false;
            }
            std::string port = text.substr(colon + 1);
            long long p = ToInt(port);
            // Port 0 passes the check; the usage text calls it a request for a free port.
            if (std::to_string(p) != port || p < 0 || p > 65535) {
                message = "--listen: bad port " + port;
                return false;
            }
            listen.push_back(text);
        } else if (arg == "--db") {
            if (!next(options.db)) return false;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--simulate") {
            options.simulate = true;
            // An optional mean pause in seconds: "--simulate 4", "--simulate=0.5".
            std::string seconds;
            if (hasValue) {
                seconds = value;
            } else if (i + 1 < argc && argv[i + 1][0] != '-') {
                seconds = argv[++i];
            }
            if (!seconds.empty() || hasValue) {
                char* end = nullptr;
                double s = std::strtod(seconds.c_str(), &end);
                // `!(s >= 0.1)` also refuses a NaN, and "--simulate=" is refused because the "="
                // promises a value that is empty.
                if (seconds.empty() || end != seconds.c_str() + seconds.size() || !(s >= 0.1) || s > 86400) {
                    message = "--simulate: bad number of seconds " + seconds;
                    return false;
                }
                // Seconds become rounded milliseconds: 0.5 gives 500, and 2.0004 gives 2000.
                options.simulateIntervalMs = static_cast<int>(s * 1000 + 0.5);
            }
        } else if (arg == "--simulate-interval") {
            // This writes the same field as --simulate, so whichever of the two comes later on the
            // command line wins.
            if (!integer(options.simulateIntervalMs, 100, 1000000000)) return false;
        } else if (arg == "--port-file") {
            if (!next(options.portFile)) return false;
        } else if (arg == "--adv-sign") {
            if (!next(options.advSign)) return false;
        } else if (arg == "--page-size") {
            if (!integer(options.pageSize, 1, 1000000000)) return false;
        } else if (arg == "--request-log") {
            if (!next(options.requestLog)) return false;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--client-version") {
            std::string text;
            if (!next(text)) return false;
            if (!ValidVersion(text)) {
                message = "--client-version wants numbers joined by \".\", got " + text;
                return false;
            }
            options.clientVersion = text;
        } else if (arg == "--client-program") {
            std::string text;
            if (!next(text)) return false;
            std::ifstream in(text, std::ios::binary);
            // The program file only has to be readable at this point; the path is stored, not the
            // contents.
            if (text.empty() || !in) {
                message = "--client-program: cannot read " + text;
                return false;
            }
            options.clientProgram = text;
        } else if (arg == "--public-url") {
            std::string text;
            if (!next(text)) return false;
            if (!ValidPublicUrl(text)) {
                message = "--public-url wants http://HOST[:PORT][/PATH] or https://..., got " + text;
                return false;
            }
            while (!text.empty() && text.back() == '/') text.pop_back();
            options.publicUrl = text;
        } else if (arg == "--update-key") {
            if (!next(options.updateKeyFile)) return false;
        } else if (arg == "--gen-update-key") {
            if (!next(options.generateUpdateKey)) return false;
            // The "=" form can give an empty name, which is refused here.
            if (options.generateUpdateKey.empty()) {
                message = "--gen-update-key needs a file name";
                return false;
            }
        } else if (arg == "--auth") {
            std::string text;
            if (!next(text)) return false;
            if (text == "strict") {
                options.auth = AuthMode::kStrict;
            } else if (text == "open") {
                options.auth = AuthMode::kOpen;
            } else {
                message = "--auth wants strict or open, got " + text;
                return false;
            }
        } else if (arg == "--threads") {
            if (!integer(options.http.ioThreads, 1, 256)) return false;
        } else if (arg == "--header-timeout") {
            if (!millis(options.http.headerTimeout, 100)) return false;
        } else if (arg == "--keep-alive-timeout") {
            if (!millis(options.http.keepAliveTimeout, 100)) return false;
        } else if (arg == "--send-timeout") {
            if (!millis(options.http.sendTimeout, 100)) return false;
        } else if (arg == "--max-connections") {
            if (!size(options.http.maxConnections, 1, 1000000)) return false;
        } else if (arg == "--max-request-line") {
            // 1 << 24 is 16777216 bytes, the upper limit for both the request line and the header
            // fields.
            if (!size(options.http.maxRequestLine, 256, 1 << 24)) return false;
        } else if (arg == "--max-header-bytes") {
            if (!size(options.http.maxHeaderBytes, 256, 1 << 24)) return false;
        } else if (arg == "--max-body") {
            // A body limit of 0 is accepted; the limit is at most 1 << 30 bytes.
            if (!size(options.http.maxBodyBytes, 0, 1 << 30)) return false;
        } else if (arg == "--hash-threads") {
            if (!integer(options.passwords.threads, 1, 64)) return false;
        } else if (arg == "--hash-queue") {
            if (!size(options.passwords.queueLimit, 1, 1000000)) return false;
        } else if (arg == "--login-free-failures") {
            if (!integer(options.passwords.throttle.freeFailures, 0, 1000000)) return false;
        } else if (arg == "--login-account-free-failures") {
            if (!integer(options.passwords.throttle.accountFreeFailures, 0, 1000000)) return false;
        } else if (arg == "--login-delay") {
            if (!millis(options.passwords.throttle.firstDelay, 1)) return false;
        } else if (arg == "--login-max-delay") {
            if (!millis(options.passwords.throttle.maxDelay, 1)) return false;
        } else {
            message = "unknown option " + arg;
            return false;
        }
    }
    // The two delays are compared only after every argument has been read, because they may come
    // in either order and either one may be left at its default.
    if (options.passwords.throttle.maxDelay < options.passwords.throttle.firstDelay) {
        message = "--login-max-delay is shorter than --login-delay";
        return false;
    }
    if (!listen.empty()) options.listen = listen;
    // Covers the case where neither the command line nor the incoming `options` named an address.
    if (options.listen.empty()) options.listen.push_back("127.0.0.1:8080");
    return true;
}

}  // namespace tarvo
