// Addresses of the web commands, the menus' contents and the desktop programs
// standing in for the calculator and the text editor.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/tools/WebTools.h"
#include "tests/core/account/AccountFakes.h"

using namespace tarvo;
using namespace tarvo::webtools;

TEST(WebToolsTest, RegionalSiteEncodesTheCityAsGbkPercentGroups) {
    // 济 = BC C3, 南 = C4 CF in GBK: two percent groups per character.
    EXPECT_EQ(RegionalSiteAddress("home.example", "济南"), "http://home.example/uindex.php?city=%BC%C3%C4%CF");
    // An empty city still yields the key, with an empty value.
    EXPECT_EQ(RegionalSiteAddress("home.example", ""), "http://home.example/uindex.php?city=");
}

TEST(WebToolsTest, MemberCentreWithoutMemberIsTheBarePage) {
    EXPECT_EQ(MemberCentreAddress("home.example", "demo", true), "http://home.example/users/?userid=demo");
    EXPECT_EQ(MemberCentreAddress("home.example", "demo", false), "http://home.example/users/");
    // An empty login gives the bare page even when the flag is true.
    EXPECT_EQ(MemberCentreAddress("home.example", "", true), "http://home.example/users/");
}

TEST(WebToolsTest, SmsPageSendsBlanksOfTheContactAsPlus) {
    // In the content '.' is percent-encoded as %2E while digits stay as they are; blanks become
    // '+' in both the content and the mobile values.
    EXPECT_EQ(SmsPageAddress("web.example", "demo", "8.8米 济南", "张 先生 138"),
              "http://web.example/client/smssend2.php?userid=demo&content=8%2E8%C3%D7+%BC%C3%C4%CF"
              "&mobile=%D5%C5+%CF%C8%C9%FA+138");
    // A value cannot end the query early or add a key.
    EXPECT_EQ(SmsPageAddress("w", "a&b", "x#y", "1&mobile=2"),
              "http://w/client/smssend2.php?userid=a%26b&content=x%23y&mobile=1%26mobile%3D2");
}

TEST(WebToolsTest, MenusHoldTheirCommandsInOrder) {
    std::vector<int> tools;
    for (const auto& c : ToolsMenu()) tools.push_back(c.id);
    // All 13 ids are compared in menu order.
    EXPECT_EQ(tools, (std::vector<int>{7273, 7276, 7277, 7280, 7367, 7307, 7304, 7306, 32917, 7309, 7279, 7274,
                                       7275}));
    // ToolPageAddress joins the host with the path held by the eighth entry.
    EXPECT_EQ(ToolPageAddress(ToolsMenu()[7], "web.example"), "http://web.example/client/tools/gxgl/");
    // The last two entries start desktop programs rather than open pages.
    EXPECT_EQ(ToolsMenu()[11].kind, WebCommand::Kind::Program);
    EXPECT_STREQ(ToolsMenu()[11].target, "calc.exe");
    EXPECT_STREQ(ToolsMenu()[12].target, "notepad.exe");

    std::vector<std::string> pages;
    // Each of the four service entries becomes a page address with userid appended, in menu order.
    for (const auto& c : ServicesMenu()) pages.push_back(ServicePageAddress(c, "web.example", "demo"));
    EXPECT_EQ(pages, (std::vector<std::string>{"http://web.example/client/smssend1.php?userid=demo",
                                               "http://web.example/client/sms.php?userid=demo",
                                               "http://web.example/client/sfzid.php?userid=demo",
                                               "http://web.example/client/sfz.php?userid=demo"}));
}

TEST(WebToolsTest, MemberCommandsNeedALoginThatIsNotAGuest) {
    // The first argument is whether a login exists, the second whether it is a guest; only a login
    // that is not a guest is allowed.
    EXPECT_TRUE(MemberCommandAllowed(true, false));
    EXPECT_FALSE(MemberCommandAllowed(true, true));
    EXPECT_FALSE(MemberCommandAllowed(false, false));
}

class ProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep concurrent runs and tests out of each other's
        // directories; remove_all clears whatever an earlier run left under the same name.
        root_ = std::filesystem::temp_directory_path() /
                ("tarvo-programs-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "a");
        std::filesystem::create_directories(root_ / "b");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void Make(const std::string& rel, bool executable) {
        const auto file = root_ / rel;
        // The content is only a shell header; for the lookup, what matters is the mode bits set
        // next.
        std::ofstream(file) << "#!/bin/sh\n";
        ::chmod(file.c_str(), executable ? 0755 : 0644);
    }
    std::filesystem::path root_;
};

TEST_F(ProgramsTest, TheFirstCandidateFoundOnThePathIsStarted) {
    Make("a/kate", true);
    Make("b/gedit", true);
    // A colon-separated search list, as in PATH.
    const std::string path = (root_ / "a").string() + ":" + (root_ / "b").string();
    // gedit comes before kate among the candidates, whatever directory holds it.
    EXPECT_EQ(FindProgram("notepad.exe", path), (root_ / "b/gedit").string());

    tarvo::testing::FakeLauncher launcher;
    // RunProgram resolves the same file and hands it to the launcher exactly once, with an empty
    // argument string.
    EXPECT_TRUE(RunProgram(launcher, "notepad.exe", path.c_str()));
    ASSERT_EQ(launcher.runs.size(), 1u);
    EXPECT_EQ(launcher.runs[0].first, (root_ / "b/gedit").string());
    EXPECT_EQ(launcher.runs[0].second, "");
}

TEST_F(ProgramsTest, AMissingOrNonExecutableProgramStaysSilent) {
    Make("a/gnome-calculator", false);
    // A directory with a candidate's name is skipped, even though directories carry execute bits.
    std::filesystem::create_directories(root_ / "b/kcalc");  // a directory, not a program
    // Empty entries, from the leading and doubled colons, match nothing and are skipped.
    const std::string path = ":" + (root_ / "a").string() + "::" + (root_ / "b").string();
    EXPECT_EQ(FindProgram("calc.exe", path), "");
    tarvo::testing::FakeLauncher launcher;
    EXPECT_FALSE(RunProgram(launcher, "calc.exe", path.c_str()));
    // An empty search list finds nothing.
    EXPECT_FALSE(RunProgram(launcher, "calc.exe", ""));
    // A name with no desktop candidates is not started either.
    EXPECT_FALSE(RunProgram(launcher, "iexplore.exe", path.c_str()));
    // None of the three failed calls reached the launcher.
    EXPECT_TRUE(launcher.runs.empty());
}
