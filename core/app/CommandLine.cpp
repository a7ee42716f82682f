/*
 * Checks argv before the toolkit starts, in order. "--version" or "--help" returns at once. A
 * launch flag is skipped together with its value, since ResolveLaunch reads those. Qt's own
 * options pass through, with a value word where they take one. Any other word stops parsing with a
 * one-line error. The result is kRun only when every word was accepted.
 */
#include "core/app/CommandLine.h"

#include <array>
#include <string_view>

#include "core/app/AppObject.h"
#include "core/app/Deployment.h"

namespace tarvo {

namespace {

// Options every Qt application takes (QApplication and QGuiApplication);
// Qt accepts them with one dash or two.
constexpr std::array<std::string_view, 14> kQtValueOptions = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "style", "stylesheet", "session", "display", "geometry", "title", "name"};
// Qt options that take no value.
constexpr std::array<std::string_view, 7> kQtPlainOptions = {
    "reverse", "widgetcount", "nograb", "dograb", "sync", "qmljsdebugger", "testability"};

template <std::size_t N>
bool In(const std::array<std::string_view, N>& list, std::string_view name) {
    for (std::string_view item : list) {
        if (item == name) return true;
    }
    return false;
}

}  // namespace

CommandLine CommandLine::Parse(int argc, char** argv) {
    CommandLine out;
    // Parsing also stops at a null argv entry.
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        const std::string arg = argv[i];
        // Words are handled left to right, so "--bogus --version" reports an error while "--home x
        // --version" prints the version.
        if (arg == "--version") {
            out.action = Action::kVersion;
            return out;
        }
        if (arg == "--help" || arg == "-h") {
            out.action = Action::kHelp;
            return out;
        }
        // Only the part before '=' is matched, so "--home=/x" counts as the launch flag "--home"
        // with an inline value.
        const auto eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const bool inlineValue = eq != std::string::npos;
        if (IsLaunchFlag(name)) {
            // A launch flag as the last word, without "=", is an error. Otherwise the next word is
            // consumed as its value, whatever it looks like.
            if (!inlineValue && (i + 1 >= argc || argv[i + 1] == nullptr)) {
                out.action = Action::kError;
                out.error = "option " + name + " needs a value";
                return out;
            }
            if (!inlineValue) ++i;
            continue;
        }
        // Two dashes or one are stripped. A word with no leading dash ends up with an empty name
        // and is reported as an unexpected argument. Examples: "-style" and "--style=fusion" both
        // give "style".
        std::string_view bare = name;
        if (bare.rfind("--", 0) == 0)
            bare.remove_prefix(2);
        else if (bare.rfind('-', 0) == 0)
            bare.remove_prefix(1);
        else
            bare = {};
        if (!bare.empty() && In(kQtValueOptions, bare)) {
            // As the last word, the skip just ends the loop without an error.
            if (!inlineValue) ++i;  // Qt takes the next word as the value
            continue;
        }
        if (!bare.empty() && In(kQtPlainOptions, bare)) continue;
        out.action = Action::kError;
        // The message tells a stray word apart from a dashed option that is not known.
        out.error = (bare.empty() ? "unexpected argument '" : "unknown option '") + arg + "'";
        return out;
    }
    return out;
}

std::string CommandLine::VersionText() { return std::string("tarvo ") + AppObject::kVersion; }

std::string CommandLine::HelpText() {
    return "Usage: tarvo [OPTION]...\n"
           "The Tarvonet desktop client: live freight feed, publishing, search, friends and chat.\n"
           "\n"
           "  --home DIR             program directory (settings Cfg.dat, database MyClient.Dll);\n"
           "                         also $TARVO_HOME. Default: $XDG_DATA_HOME/tarvo for an\n"
           "                         installed package, else the executable's directory\n"
           "  --deploy FILE          deployment file; also $TARVO_DEPLOY. Default: deploy.ini in\n"
           "                         the program directory, else /etc/tarvo/deploy.ini\n"
           "  --service-hosts LIST   service hosts, comma-separated (HOST or HOST:PORT)\n"
           "  --data-hosts LIST      data (feed) hosts, comma-separated\n"
           "  --web-site-host HOST   host of the service's web pages\n"
           "  --home-site-host HOST  host of the home-site pages\n"
           "  --update-host HOST     host the updater is fetched from (or https://HOST[:PORT])\n"
           "  --update-public-key KEY  the service's update-signing public key (Base64); without\n"
           "                         one the client never replaces itself\n"
           "  --domain NAME          the service's domain (names the single-copy lock)\n"
           "  --version              print the version and exit\n"
           "  -h, --help             print this text and exit\n"
           "\n"
           "Each option also takes the form --option=VALUE. The standard Qt options\n"
           "(-style NAME, -platform NAME, ...) are passed to the toolkit.\n";
}

}  // namespace tarvo
