// The tarvo-server executable's command line and start-up errors: version
// and help, a busy port, a database file that is not a database.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "server/ServerApp.h"

namespace tarvo::test {
namespace {

// exitCode stays -1 when the process did not exit normally, for example when a signal ended it.
struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs the server executable with `args` and a time limit, so a server that
// wrongly starts serving cannot hang the test.
RunResult RunServer(const std::string& args) {
    // ctest runs the cases of this program side by side: one output file per process.
    std::string outFile =
        ::testing::TempDir() + "tarvo-server-startup-out-" + std::to_string(::getpid()) + ".txt";
    // timeout ends the server after 20 s, and stdout and stderr go into one file that is read back
    // after the command returns.
    std::string command = "timeout 20 " + std::string(TARVO_SERVER_EXE) + " " + args + " >" +
                          outFile + " 2>&1";
    // The wait status from std::system is decoded with WIFEXITED and WEXITSTATUS rather than used
    // raw.
    int status = std::system(command.c_str());
    RunResult result;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    std::ifstream in(outFile, std::ios::binary);
    // If the output file is missing, the stream reads nothing and output stays empty.
    result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ServerStartupTest, VersionAndHelpPrintAndExitZero) {
    RunResult version = RunServer("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, ServerVersionText() + "\n");
    EXPECT_EQ(version.output.rfind("tarvo-server ", 0), 0u);
    // The version line must be exactly the library's version text plus a newline, start with the
    // program name, and carry something after that prefix.
    EXPECT_GT(version.output.size(), std::string("tarvo-server \n").size());

    RunResult help = RunServer("--help");
    EXPECT_EQ(help.exitCode, 0);
    // The help text must mention each listed flag.
    for (const char* flag : {"--listen", "--db", "--demo", "--simulate", "--version"}) {
        EXPECT_NE(help.output.find(flag), std::string::npos) << flag;
    }

    RunResult bad = RunServer("--no-such-flag");
    EXPECT_NE(bad.exitCode, 0);
    // An unknown flag ends the run with a non-zero status and a message that names the flag.
    EXPECT_NE(bad.output.find("unknown option --no-such-flag"), std::string::npos) << bad.output;
}

TEST(ServerStartupTest, BusyPortIsReportedAndTheDatabaseIsLeftAlone) {
    // Hold a loopback port.
    int holder = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back.
    address.sin_port = 0;
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // listen makes the port busy, so the server's own attempt to listen on it is refused.
    ASSERT_EQ(listen(holder, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    std::string db = ::testing::TempDir() + "tarvo-server-busy-port.db";
    // A database left over from an earlier run is removed, so the member count below reflects this
    // run alone.
    std::remove(db.c_str());
    RunResult result =
        RunServer("--demo --db " + db + " --listen 127.0.0.1:" + std::to_string(port));
    // The holder is closed only after RunServer has returned, so the port stays busy for the whole
    // run.
    close(holder);

    EXPECT_NE(result.exitCode, 0);
    // 124 is the status timeout returns when it had to stop the command, which would mean the
    // server went on serving.
    EXPECT_NE(result.exitCode, 124) << "the server kept running";
    EXPECT_NE(result.output.find("tarvo-server: cannot listen on 127.0.0.1:" + std::to_string(port) +
                                 ": address in use"),
              std::string::npos)
        << result.output;
    // Nothing was seeded into the database of a server that could not start.
    std::string probe = "sqlite3 " + db + " 'SELECT COUNT(*) FROM members' 2>/dev/null";
    // A missing file or table prints nothing to stdout, so the check fires only when a members
    // table exists, and that table must then be empty.
    if (FILE* pipe = popen(probe.c_str(), "r")) {
        char line[64] = {};
        if (fgets(line, sizeof line, pipe)) EXPECT_EQ(std::string(line), "0\n");
        pclose(pipe);
    }
    std::remove(db.c_str());
}

TEST(ServerStartupTest, UnusableDatabaseIsReportedAndLeftUntouched) {
    const std::string dir = ::testing::TempDir();
    struct Case {
        const char* name;
        std::string contents;
    };
    // Text that is no database, and a file with a database header whose
    // pages are garbage.
    std::string header("SQLite format 3", 16);
    // The 16-byte string keeps the literal's terminating NUL, and a few fixed header bytes follow
    // it.
    header += std::string("\x10\x00\x01\x01\x00\x40\x20\x20", 8);
    // Filler pads the first page out to 4096 bytes before the garbage page is appended.
    header += std::string(4096 - header.size(), '\x5a');
    const Case cases[] = {
        {"text", "this is a shopping list, not a database\n"},
        {"garbage-pages", header + std::string(4096, '\xa5')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string db = dir + "tarvo-server-bad-" + c.name + ".db";
        {
            // The inner scope closes the stream, so the contents are on disk before the server
            // runs.
            std::ofstream out(db, std::ios::binary | std::ios::trunc);
            out << c.contents;
        }
        RunResult result = RunServer("--demo --db " + db + " --listen 127.0.0.1:0");
        EXPECT_NE(result.exitCode, 0);
        EXPECT_NE(result.exitCode, 124) << "the server kept running";
        EXPECT_NE(result.output.find("tarvo-server: cannot open database " + db + ": "),
                  std::string::npos)
            << result.output;
        // The file must come back byte for byte as written.
        EXPECT_EQ(ReadFile(db), c.contents);
        // No journal or write-ahead log was left beside it.
        struct stat st {};
        // stat returning non-zero means the side file does not exist.
        EXPECT_NE(stat((db + "-wal").c_str(), &st), 0);
        EXPECT_NE(stat((db + "-journal").c_str(), &st), 0);
        std::remove(db.c_str());
    }

    // A path that cannot be a database file at all: a directory, and a file
    // in a directory that does not exist.
    for (const std::string& db : {dir, dir + "no-such-dir/x/tarvo.db"}) {
        RunResult result = RunServer("--db " + db + " --listen 127.0.0.1:0");
        EXPECT_NE(result.exitCode, 0) << db;
        EXPECT_NE(result.exitCode, 124) << db;
        EXPECT_NE(result.output.find("tarvo-server: cannot open database " + db), std::string::npos)
            << result.output;
    }
}

TEST(ServerStartupTest, SimulateTakesAnOptionalMeanPauseInSeconds) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool simulate;
        int intervalMs;
    };
    // A bare --simulate means 4000 ms, and a value is in seconds, so 0.5 gives 500.
    // --simulate-interval is in milliseconds, sets only the pause, and overrides the seconds form;
    // non-numeric, zero, empty or negative values fail.
    const Case cases[] = {
        {{"--simulate"}, true, true, 4000},
        {{"--simulate", "--demo"}, true, true, 4000},
        {{"--simulate", "4"}, true, true, 4000},
        {{"--simulate", "1"}, true, true, 1000},
        {{"--simulate", "0.5", "--demo"}, true, true, 500},
        {{"--simulate=2"}, true, true, 2000},
        {{"--simulate-interval", "250"}, true, false, 250},
        {{"--simulate", "--simulate-interval", "300"}, true, true, 300},
        {{"--simulate", "abc"}, false, true, 0},
        {{"--simulate", "0"}, false, true, 0},
        {{"--simulate="}, false, true, 0},
        {{"--simulate", "-3"}, false, true, 0},
    };
    for (const Case& c : cases) {
        std::string joined;
        std::vector<std::string> storage{"tarvo-server"};
        for (const auto& a : c.args) {
            storage.push_back(a);
            joined += a + " ";
        }
        std::vector<char*> argv;
        // argv points into the strings held by storage, so storage must outlive the parse call.
        for (auto& a : storage) argv.push_back(a.data());
        ServerOptions options;
        std::string message;
        bool help = false;
        bool ok = ParseServerOptions(static_cast<int>(argv.size()), argv.data(), options, message, help);
        EXPECT_EQ(ok, c.ok) << joined << message;
        // Options are compared only when parsing succeeded and the case expected success.
        if (ok && c.ok) {
            EXPECT_EQ(options.simulate, c.simulate) << joined;
            EXPECT_EQ(options.simulateIntervalMs, c.intervalMs) << joined;
        }
    }
}

}  // namespace
}  // namespace tarvo::test
