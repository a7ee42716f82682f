#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/net/Endpoints.h"
#include "server/UpdateRoutes.h"
#include "tests/server/SocialTestServer.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using test::ModuleTestServer;
using test::SocialTestServer;

fs::path FreshDir(const std::string& tag) {
    static int counter = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("tarvo-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void Write(const fs::path& file, const std::string& bytes) {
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

TEST(UpdateVersion, NewVersionNamesTheProgramFileItServes) {
    fs::path dir = FreshDir("upd-serve");
    fs::path program = dir / "tarvo";
    std::string bytes("\x7f" "ELF binary\0with nul", 20);
    Write(program, bytes);
    ModuleTestServer s([&](RouteTable& routes, ServerStore&) {
        RegisterUpdateRoutes(routes, "1.43.0.0", program.string());
    });
    std::string reply = s.Status(endpoints::kUpdateVersionAuto);
    std::string prefix = "Version#1.43.0.0#http://127.0.0.1:" + std::to_string(s.Port()) + "/vendra/software/tarvo#";
    EXPECT_EQ(reply, prefix);
    EXPECT_EQ(s.Status(endpoints::kUpdateVersionHand), reply);

    test::Answer file = s.Get("/vendra/software/tarvo");
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, bytes);
    // A rebuilt program is served without a restart.
    Write(program, "second build");
    EXPECT_EQ(s.Get("/vendra/software/tarvo").body, "second build");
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
        Write(dir_ / "UpDate.exe", UpdaterScript());
        fs::permissions(dir_ / "UpDate.exe", fs::perms::owner_all);
        Write(dir_ / name_, "#!/bin/sh\necho old > \"$(dirname \"$0\")/marker\"\n");
        fs::permissions(dir_ / name_, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(dir_); }

    int RunUpdater() { return std::system(("cd '" + dir_.string() + "' && ./UpDate.exe").c_str()); }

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
    EXPECT_FALSE(fs::exists(dir_ / (name_ + ".CRS")));
    EXPECT_TRUE((fs::status(dir_ / name_).permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(UpdaterRun, LeavesTheProgramAloneWithoutANewOne) {
    Write(dir_ / "Cfg.dat", "[System]\r\nPName=" + name_ + "\r\n");
    EXPECT_NE(RunUpdater(), 0);
    EXPECT_EQ(Read(dir_ / name_), "#!/bin/sh\necho old > \"$(dirname \"$0\")/marker\"\n");
    EXPECT_FALSE(fs::exists(dir_ / "marker"));
}

TEST_F(UpdaterRun, RefusesANameThatLeavesTheDirectory) {
    Write(dir_ / "Cfg.dat", "[System]\r\nPName=../" + name_ + "\r\n");
    Write(dir_ / (name_ + ".CRS"), "#!/bin/sh\n");
    EXPECT_NE(RunUpdater(), 0);
    EXPECT_TRUE(fs::exists(dir_ / (name_ + ".CRS")));
}

}  // namespace
}  // namespace tarvo
