// Where the client keeps its settings and database, and which deployment file
// it reads, for an unpacked or built program and for an installed package.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/app/CommandLine.h"
#include "core/app/Deployment.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh root named from the process id and the test name, so parameterized cases
// never share files, with an install tree usr/bin and a home directory.
class ProgramDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("tarvo-progdir-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an earlier run with the same name would otherwise change what is found.
        fs::remove_all(root);
        fs::create_directories(root / "usr/bin");
        fs::create_directories(root / "home");
    }
    void TearDown() override {
        // Puts owner permissions back on usr/bin first, since ReadOnlyExecutableDirectory removed
        // write and remove_all could then fail to delete the entries inside.
        fs::permissions(root / "usr/bin", fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }

    // The package's marker beside an executable at <root>/usr/bin/tarvo.
    void InstallMarker() {
        fs::create_directories(root / "usr/share/tarvo");
        // Only the file's presence is shown to count: AnInjectedMarkerDecidesAlone writes other
        // text and is still packaged.
        std::ofstream(root / "usr/share/tarvo/packaged") << "installed\n";
    }
    LaunchOptions Resolve(std::vector<std::string> args, std::map<std::string, std::string> env,
                          std::string systemConfigDir = "") {
        // Prepends argv[0] and builds a null-terminated argv of pointers into args, which must not
        // change size afterwards or the pointers would dangle; the executable path is pinned under
        // root, and an empty system configuration directory is the default.
        args.insert(args.begin(), "tarvo");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        LaunchEnvironment e;
        // Captures env by value, so the c_str pointers it returns stay valid as long as e lives,
        // which covers the ResolveLaunch call.
        e.getenv = [env](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        };
        e.exePath = (root / "usr/bin/tarvo").string();
        e.systemConfigDir = std::move(systemConfigDir);
        return ResolveLaunch(static_cast<int>(args.size()), argv.data(), e);
    }
    // Permission bits including setuid, setgid and sticky, or 0 when stat fails, so a directory
    // that was never made cannot equal 0700.
    static unsigned Mode(const fs::path& p) {
        struct stat st{};
        return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }

    fs::path root;
};

struct DirCase {
    const char* name;
    // Whether InstallMarker runs before resolving.
    bool marker;
    // Whether owner write is removed from usr/bin; as the note above the table says, this must not
    // decide packaging.
    bool readOnlyExeDir;
    bool homeFlag;     // --home <root>/flag
    bool homeEnv;      // TARVO_HOME=<root>/env
    const char* xdg;   // XDG_DATA_HOME: "" unset, "abs" <root>/xdg, else as given
    const char* want;  // "exe", "flag", "env", "xdg" (<root>/xdg/tarvo), "dot" (<root>/home/.local/share/tarvo)
};

// Whether the program was installed by a package is told by the marker only,
// never by whether the executable's directory is writable (for root, as in
// CI, every directory is).
const DirCase kDirCases[] = {
    {"WritableExecutableDirectory", false, false, false, false, "abs", "exe"},
    {"ReadOnlyExecutableDirectory", false, true, false, false, "abs", "exe"},
    {"PackagedUsesXdgDataHome", true, true, false, false, "abs", "xdg"},
    {"PackagedWritableExecutableDirectoryStillUsesXdg", true, false, false, false, "abs", "xdg"},
    {"PackagedWithoutXdgDataHome", true, true, false, false, "", "dot"},
    {"PackagedIgnoresARelativeXdgDataHome", true, true, false, false, "relative/dir", "dot"},
    {"HomeFlagBeatsThePackage", true, true, true, false, "abs", "flag"},
    {"TarvoHomeBeatsThePackage", true, true, false, true, "abs", "env"},
    {"HomeFlagBeatsTarvoHome", false, false, true, true, "abs", "flag"},
    {"TarvoHomeUnpackaged", false, false, false, true, "abs", "env"},
};

class ProgramDirectoryRule : public ProgramDirectory, public ::testing::WithParamInterface<DirCase> {};

TEST_P(ProgramDirectoryRule, Table) {
    // HOME always points inside root, so the "dot" fallback lands under root/home.
    const DirCase& c = GetParam();
    if (c.marker) InstallMarker();
    if (c.readOnlyExeDir) fs::permissions(root / "usr/bin", fs::perms::owner_write, fs::perm_options::remove);
    std::map<std::string, std::string> env = {{"HOME", (root / "home").string()}};
    // "abs" expands to an absolute path under root; any other non-empty text is passed through as
    // it is, so "relative/dir" reaches ResolveLaunch and the expected result shows it is ignored
    // in favour of the HOME fallback.
    if (std::string(c.xdg) == "abs")
        env["XDG_DATA_HOME"] = (root / "xdg").string();
    else if (*c.xdg)
        env["XDG_DATA_HOME"] = c.xdg;
    if (c.homeEnv) env["TARVO_HOME"] = (root / "env").string();
    std::vector<std::string> args;
    // The flag is given with a separate value, not in the "=" form.
    if (c.homeFlag) args = {"--home", (root / "flag").string()};

    const LaunchOptions o = Resolve(args, env);
    // Each expected directory ends in "/", matching how programDir is returned.
    const std::map<std::string, std::string> want = {
        {"exe", (root / "usr/bin").string() + "/"},
        {"flag", (root / "flag").string() + "/"},
        {"env", (root / "env").string() + "/"},
        {"xdg", (root / "xdg/tarvo").string() + "/"},
        {"dot", (root / "home/.local/share/tarvo").string() + "/"},
    };
    // want.at throws for a name outside the five keys, which gtest reports as a failure of that
    // case.
    EXPECT_EQ(o.programDir, want.at(c.want));
    EXPECT_EQ(o.packaged, c.marker);
    const std::string w = c.want;
    if (w == "xdg" || w == "dot") {
        // Made for the member alone: it will hold the remembered login.
        EXPECT_EQ(Mode(o.programDir), 0700u);
    }
    // Nothing else is created on the side.
    if (w != "xdg") EXPECT_FALSE(fs::exists(root / "xdg/tarvo"));
    if (w != "dot") EXPECT_FALSE(fs::exists(root / "home/.local"));
}

// Test names come from each case's name, which gtest requires to be letters, digits and
// underscores and unique within the suite.
INSTANTIATE_TEST_SUITE_P(Cases, ProgramDirectoryRule, ::testing::ValuesIn(kDirCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only XDG_DATA_HOME is set and the directory already exists with mode 0750 and a settings file:
// resolution must leave both its mode and its contents as they are.
TEST_F(ProgramDirectory, AnExistingDataDirectoryIsUsedAsItIs) {
    InstallMarker();
    fs::create_directories(root / "xdg/tarvo");
    fs::permissions(root / "xdg/tarvo", fs::perms(0750), fs::perm_options::replace);
    std::ofstream(root / "xdg/tarvo/Cfg.dat") << "[System]\nPName=tarvo\n";
    const LaunchOptions o = Resolve({}, {{"XDG_DATA_HOME", (root / "xdg").string()}});
    EXPECT_EQ(o.programDir, (root / "xdg/tarvo").string() + "/");
    EXPECT_EQ(Mode(root / "xdg/tarvo"), 0750u);
    EXPECT_TRUE(fs::exists(root / "xdg/tarvo/Cfg.dat"));
}

// Only the injected marker path decides: InstallMarker is never called here, and the same
// environment resolves unpackaged until that one file exists, then packaged with the XDG
// directory.
TEST_F(ProgramDirectory, AnInjectedMarkerDecidesAlone) {
    LaunchEnvironment e;
    e.getenv = [this](const char* name) -> const char* {
        // A function-local static keeps the returned pointer valid after the lambda returns; it is
        // reassigned on each call.
        static std::string xdg;
        xdg = (root / "xdg").string();
        return std::string(name) == "XDG_DATA_HOME" ? xdg.c_str() : nullptr;
    };
    e.exePath = (root / "usr/bin/tarvo").string();
    char arg0[] = "tarvo";
    char* argv[] = {arg0, nullptr};

    e.packageMarker = (root / "elsewhere/packaged").string();
    EXPECT_FALSE(ResolveLaunch(1, argv, e).packaged);
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "elsewhere/packaged") << "x";
    const LaunchOptions o = ResolveLaunch(1, argv, e);
    EXPECT_TRUE(o.packaged);
    EXPECT_EQ(o.programDir, (root / "xdg/tarvo").string() + "/");
}

// Order of deployment files: the system directory's when the program directory has none, the
// program directory's once it exists, and only the --deploy file when one is given, even if
// missing, with the defaults then.
TEST_F(ProgramDirectory, DeploymentFileInTheProgramDirectoryThenTheSystemOne) {
    InstallMarker();
    const std::map<std::string, std::string> env = {{"XDG_DATA_HOME", (root / "xdg").string()}};
    const std::string etc = (root / "etc/tarvo").string();
    fs::create_directories(etc);
    std::ofstream(etc + "/deploy.ini") << "[Deployment]\nDomain=system.example\n";

    // This first resolve also makes root/xdg/tarvo, as a packaged run with XDG_DATA_HOME does,
    // which lets the member's file be written into it below without creating the directory.
    LaunchOptions o = Resolve({}, env, etc);
    EXPECT_EQ(o.deployFile, etc + "/deploy.ini");
    EXPECT_EQ(o.deployment.domain, "system.example");

    // The member's own file wins over the administrator's.
    std::ofstream(root / "xdg/tarvo/deploy.ini") << "[Deployment]\nDomain=member.example\n";
    o = Resolve({}, env, etc);
    EXPECT_EQ(o.deployFile, (root / "xdg/tarvo/deploy.ini").string());
    EXPECT_EQ(o.deployment.domain, "member.example");

    // A file named on the command line is the only one read, even when missing.
    o = Resolve({"--deploy", (root / "missing.ini").string()}, env, etc);
    EXPECT_EQ(o.deployFile, "");
    EXPECT_EQ(o.deployment.domain, Deployment::Defaults().domain);
}

// ---- The command line --------------------------------------------------------

struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
    CommandLine::Action action;
    // Expected message; empty when parsing succeeds.
    const char* error;
};

// Qt-style options such as -style with its value, --platform= and -reverse are accepted; an
// unknown option is reported even when --version follows it, and --version after launch options
// still wins over running.
const ArgsCase kArgsCases[] = {
    {"Nothing", {}, CommandLine::Action::kRun, ""},
    {"Version", {"--version"}, CommandLine::Action::kVersion, ""},
    {"Help", {"--help"}, CommandLine::Action::kHelp, ""},
    {"ShortHelp", {"-h"}, CommandLine::Action::kHelp, ""},
    {"LaunchOptionsBothForms", {"--home", "/x", "--deploy=/y", "--domain", "d"}, CommandLine::Action::kRun, ""},
    {"VersionAfterOptions", {"--home", "/x", "--version"}, CommandLine::Action::kVersion, ""},
    {"QtOptions", {"-style", "fusion", "--platform=offscreen", "-reverse"}, CommandLine::Action::kRun, ""},
    {"UnknownOption", {"--no-such-flag"}, CommandLine::Action::kError, "unknown option '--no-such-flag'"},
    {"UnknownBeforeVersion", {"--nope", "--version"}, CommandLine::Action::kError, "unknown option '--nope'"},
    {"UnknownSingleDash", {"-x"}, CommandLine::Action::kError, "unknown option '-x'"},
    {"StrayArgument", {"file.txt"}, CommandLine::Action::kError, "unexpected argument 'file.txt'"},
    {"MissingValue", {"--home"}, CommandLine::Action::kError, "option --home needs a value"},
};

class CommandLineTable : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(CommandLineTable, Table) {
    const ArgsCase& c = GetParam();
    std::vector<std::string> args = c.args;
    // Same argv construction as ProgramDirectory::Resolve: program name first, pointers into args,
    // trailing nullptr.
    args.insert(args.begin(), "tarvo");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const CommandLine parsed = CommandLine::Parse(static_cast<int>(args.size()), argv.data());
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTable, ::testing::ValuesIn(kArgsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineText, VersionAndHelp) {
    // The version string matches AppObject::Version in AppObjectTest.
    EXPECT_EQ(CommandLine::VersionText(), "tarvo 1.42.0.1");
    const std::string help = CommandLine::HelpText();
    // Each option must appear in the help text, and each one other than --version and --help must
    // also be accepted by IsLaunchFlag.
    for (const char* option : {"--home", "--deploy", "--service-hosts", "--data-hosts", "--web-site-host",
                               "--home-site-host", "--update-host", "--domain", "--version", "--help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
        // rfind with start 0 is a prefix test for "--"; every option in the list passes it.
        if (std::string(option).rfind("--", 0) == 0 && std::string(option) != "--version" &&
            std::string(option) != "--help")
            EXPECT_TRUE(IsLaunchFlag(option)) << option;
    }
}

}  // namespace
}  // namespace tarvo
