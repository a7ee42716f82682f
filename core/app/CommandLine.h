#pragma once
// The client's command line, checked before any window exists: "--version"
// and "--help" must work on a machine without a display, and a mistyped
// option must say so instead of starting the program with it ignored.
//
// Accepted: the launch options of Deployment.h (each "--opt VALUE" or
// "--opt=VALUE"), "--version", "--help"/"-h", and the standard options of
// Qt applications ("-style fusion", "-platform offscreen", ...), which the
// toolkit consumes.
#include <string>

namespace tarvo {

struct CommandLine {
    enum class Action { kRun, kVersion, kHelp, kError };
    Action action = Action::kRun;
    std::string error;  // for kError: what is wrong, in one line

    static constexpr int kUsageExitCode = 2;

    static CommandLine Parse(int argc, char** argv);
    // "tarvo 1.42.0.1"
    static std::string VersionText();
    static std::string HelpText();
};

}  // namespace tarvo
