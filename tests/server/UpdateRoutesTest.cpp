/*
 * Tests the update routes: the version record the client polls, downloads of the program and the
 * updater script, signatures served beside them when a key file is set, and writing and reading
 * key files. It also runs the served updater script in a scratch directory laid out as the
 * client's. Tests that need their own UpdateOffer register the routes on a ModuleTestServer; the
 * others start the full server. Each file-based test works in a fresh temporary directory from
 * FreshDir and removes it at the end; UpdaterRun does this in SetUp and TearDown.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/account/UpdateSignature.h"
#include "core/net/Endpoints.h"
#include "server/UpdateRoutes.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/server/SocialTestServer.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using test::ModuleTestServer;
using test::SocialTestServer;

// Names each directory by tag, process id and a per-process counter, so parallel test processes
// and repeated calls get distinct directories. For example, the second call in process 4321 with
// tag "upd-run" gives tarvo-upd-run-4321-2. Anything left from an earlier run is removed first.
fs::path FreshDir(const std::string& tag) {
    static int counter = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("tarvo-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void Write(const fs::path& file, const std::string& bytes) {
    // The file is opened in binary mode and truncated, so the exact bytes, including NUL and CR
    // LF, replace the old contents.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(UpdateVersion, DefaultOffersTheClientsOwnVersion) {
    SocialTestServer s;
    EXPECT_EQ(s.Status(endpoints::kUpdateVersionAuto), "Version#1.42.0.1##");
    EXPECT_EQ(s.Status(endpoints::kUpdateVersionHand), "Version#1.42.0.1##");
}

// The version record's program address starts with the service's public
// address, whatever Host header the request came with: a client tricked into
// sending another Host must not be told to fetch its program from there.
TEST(UpdateVersion, ProgramAddressComesFromThePublicAddressNeverFromTheHostHeader) {
    fs::path dir = FreshDir("upd-serve");
    fs::path program = dir / "tarvo";
    // The explicit length of 20 keeps the embedded NUL and the bytes after it, which a C-string
    // constructor would drop.
    std::string bytes("\x7f" "ELF binary\0with nul", 20);
    Write(program, bytes);
    UpdateOffer offer;
    offer.version = "1.43.0.0";
    offer.program = program.string();
    offer.publicUrl = [] { return std::string("https://updates.example:8443"); };
    ModuleTestServer s([&](RouteTable& routes, ServerStore&) { RegisterUpdateRoutes(routes, offer); });
    // The program address is the public address followed by "/vendra/software/" and the program's
    // file name.
    const std::string expected = "Version#1.43.0.0#https://updates.example:8443/vendra/software/tarvo#";
    EXPECT_EQ(s.Status(endpoints::kUpdateVersionAuto), expected);
    EXPECT_EQ(s.Status(endpoints::kUpdateVersionHand), expected);
    for (const char* host : {"evil.example", "evil.example:80", "127.0.0.1:1"}) {
        httplib::Client client("127.0.0.1", s.Port());
        // Sends each Host value as the raw header; every one must get the same record.
        auto res = client.Get(endpoints::kUpdateVersionAuto, httplib::Headers{{"Host", host}});
        ASSERT_TRUE(res);
        EXPECT_EQ(StatusReplyText(res->body), expected) << host;
    }

    test::Answer file = s.Get("/vendra/software/tarvo");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, bytes);
    // A rebuilt program is served without a restart.
    Write(program, "second build");
    EXPECT_EQ(s.Get("/vendra/software/tarvo").body, "second build");
    // Without a signing key there are no signatures to serve.
    EXPECT_EQ(s.Get("/vendra/software/tarvo.sig").status, 404);
    EXPECT_EQ(s.Get("/vendra/software/Update.exe.sig").status, 404);
    fs::remove_all(dir);
}

// tarvo-server as started: the default public address is the listen
// address, and with --update-key each file has its signature beside it,
// made from the file as it is when asked for.
TEST(UpdateVersion, SignedFilesBesideTheirSignatures) {
    fs::path dir = FreshDir("upd-signed");
    fs::path program = dir / "tarvo next";
    Write(program, "first build");
    std::string publicKey, error;
    ASSERT_TRUE(WriteUpdateKeyPair((dir / "update.key").string(), publicKey, error)) << error;

    ServerOptions options;
    options.clientVersion = "1.43.0.0";
    options.clientProgram = program.string();
    options.updateKeyFile = (dir / "update.key").string();
    test::TestServer server(options);
    ASSERT_TRUE(server.Started());
    // The blank in the file name "tarvo next" appears as %20 in the advertised address.
    const std::string base = "http://" + server.Host() + "/vendra/software/tarvo%20next";
    EXPECT_EQ(server.Status(endpoints::kUpdateVersionAuto), "Version#1.43.0.0#" + base + "#");

    auto signatureOf = [&](const std::string& path) {
        test::Answer a = test::Fetch(server.App().Ports().front(), path);
        EXPECT_EQ(a.status, 200) << path;
        return a.body;
    };
    const std::string updaterSignature = signatureOf("/vendra/software/Update.exe.sig");
    // The updater's signature covers the updater role, an empty version and exactly the script
    // that is served.
    EXPECT_TRUE(VerifyUpdateStatement(UpdateStatement(UpdateFileRole::kUpdater, "", UpdaterScript()),
                                      updaterSignature, publicKey));
    for (const std::string build : {"first build", "second build"}) {
        Write(program, build);
        const std::string signature = signatureOf("/vendra/software/tarvo%20next.sig");
        // The program's signature covers its role, the configured version and the file's current
        // bytes, so it verifies after each rewrite.
        EXPECT_TRUE(VerifyUpdateStatement(UpdateStatement(UpdateFileRole::kProgram, "1.43.0.0", build), signature,
                                          publicKey))
            << build;
        // Bound to its role and its version.
        EXPECT_FALSE(VerifyUpdateStatement(UpdateStatement(UpdateFileRole::kUpdater, "", build), signature, publicKey));
        EXPECT_FALSE(VerifyUpdateStatement(UpdateStatement(UpdateFileRole::kProgram, "1.44.0.0", build), signature,
                                           publicKey));
    }
    fs::remove_all(dir);
}

TEST(UpdateKey, WrittenPrivatelyNeverOverwrittenAndCheckedAtStart) {
    fs::path dir = FreshDir("upd-key");
    const std::string file = (dir / "update.key").string();
    std::string publicKey, error;
    ASSERT_TRUE(WriteUpdateKeyPair(file, publicKey, error)) << error;
    // Only the owner's read and write bits may be set.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(ValidUpdatePublicKey(publicKey));
    // The public key is also written beside the key file, with a ".pub" suffix and a trailing
    // newline.
    EXPECT_EQ(Read(file + ".pub"), publicKey + "\n");
    const std::string secret = ReadUpdateKey(file, error);
    EXPECT_EQ(PublicKeyOf(secret), publicKey);

    // A second generation would lock every client out of the next update.
    const std::string before = Read(file);
    std::string again;
    // Writing a second key pair to the same path fails and leaves the existing file byte for byte
    // unchanged.
    EXPECT_FALSE(WriteUpdateKeyPair(file, again, error));
    EXPECT_EQ(Read(file), before);

    // A key file that is not one stops the start.
    Write(dir / "bad.key", "not a key\n");
    EXPECT_EQ(ReadUpdateKey((dir / "bad.key").string(), error), "");
    EXPECT_NE(error.find("is not an update key"), std::string::npos) << error;
    ServerOptions options;
    options.db = ":memory:";
    options.listen = {"127.0.0.1:0"};
    options.updateKeyFile = (dir / "missing.key").string();
    ServerApp app(options);
    // Start fails when the configured key file cannot be read.
    EXPECT_FALSE(app.Start(error));
    EXPECT_NE(error.find("cannot read update key"), std::string::npos) << error;
    fs::remove_all(dir);
}

TEST(Updater, IsServedAsAShellScriptThatParses) {
    SocialTestServer s;
    test::Answer a = s.Get(endpoints::kUpdaterProgram);
    ASSERT_EQ(a.status, 200);
    EXPECT_EQ(a.body, UpdaterScript());
    EXPECT_EQ(a.body.rfind("#!/bin/sh\n", 0), 0u);
    fs::path dir = FreshDir("upd-syntax");
    Write(dir / "UpDate.exe", a.body);
    // "sh -n" only parses the script without running it; an exit status of 0 means the syntax is
    // valid.
    EXPECT_EQ(std::system(("sh -n '" + (dir / "UpDate.exe").string() + "'").c_str()), 0);
    fs::remove_all(dir);
}

// Runs the served updater in a program directory laid out as the client
// leaves it, and waits for the restarted program's mark.
class UpdaterRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = FreshDir("upd-run");
        name_ = "tarvo-updtest-" + std::to_string(::getpid());
        // The program's name includes the process id. The old build writes "old" into a marker
        // file beside itself, so the test can tell which build ran.
        Write(dir_ / "UpDate.exe", UpdaterScript());
        fs::permissions(dir_ / "UpDate.exe", fs::perms::owner_all);
        Write(dir_ / name_, "#!/bin/sh\necho old > \"$(dirname \"$0\")/marker\"\n");
        fs::permissions(dir_ / name_, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the updater from inside the directory that holds Cfg.dat and the program. std::system
    // returns the shell's status, which is 0 on success.
    int RunUpdater() { return std::system(("cd '" + dir_.string() + "' && ./UpDate.exe").c_str()); }

    // Polls up to 100 times at 50 ms, about 5 seconds, because the restarted program may write its
    // marker after the updater returns. An existing but empty marker does not count.
    bool WaitForMarker() {
        for (int i = 0; i < 100; ++i) {
            if (fs::exists(dir_ / "marker") && !Read(dir_ / "marker").empty()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    fs::path dir_;
    std::string name_;
};

TEST_F(UpdaterRun, ReplacesTheProgramNamedInTheSettingsAndStartsIt) {
    // Settings as the client writes them: GBK, CR LF, any letter case.
    Write(dir_ / "Cfg.dat", "[Setting]\r\nPName=wrong\r\n[SYSTEM]\r\npname = " + name_ + "\r\n[UserInfo]\r\n");
    std::string newProgram = "#!/bin/sh\necho new > \"$(dirname \"$0\")/marker\"\n";
    Write(dir_ / (name_ + ".CRS"), newProgram);

    ASSERT_EQ(RunUpdater(), 0);
    ASSERT_TRUE(WaitForMarker());
    EXPECT_EQ(Read(dir_ / "marker"), "new\n");
    EXPECT_EQ(Read(dir_ / name_), newProgram);
    // The new build ran, replaced the program, and the ".CRS" file is gone; the replaced program
    // must still be executable by its owner.
    EXPECT_FALSE(fs::exists(dir_ / (name_ + ".CRS")));
    EXPECT_TRUE((fs::status(dir_ / name_).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(UpdaterRun, LeavesTheProgramAloneWithoutANewOne) {
    Write(dir_ / "Cfg.dat", "[System]\r\nPName=" + name_ + "\r\n");
    // With no ".CRS" file the updater exits non-zero and the old program is neither changed nor
    // started.
    EXPECT_NE(RunUpdater(), 0);
    EXPECT_EQ(Read(dir_ / name_), "#!/bin/sh\necho old > \"$(dirname \"$0\")/marker\"\n");
    EXPECT_FALSE(fs::exists(dir_ / "marker"));
}

TEST_F(UpdaterRun, RefusesANameThatLeavesTheDirectory) {
    Write(dir_ / "Cfg.dat", "[System]\r\nPName=../" + name_ + "\r\n");
    Write(dir_ / (name_ + ".CRS"), "#!/bin/sh\n");
    // A name containing "../" is refused: the updater exits non-zero and the ".CRS" file stays
    // where it is.
    EXPECT_NE(RunUpdater(), 0);
    EXPECT_TRUE(fs::exists(dir_ / (name_ + ".CRS")));
}

}  // namespace
}  // namespace tarvo
