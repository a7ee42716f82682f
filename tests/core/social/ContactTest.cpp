// QQ addresses, the net-phone program, and the checks before a chat opens.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/social/Contact.h"

namespace tarvo {
namespace {

// Always reports success and records each address or command line, so tests can check what would
// be opened or run.
class RecordingLauncher : public Launcher {
public:
    bool OpenUrl(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    bool Run(const std::string& program, const std::string& argument) override {
        ran.push_back(program + " " + argument);
        return true;
    }
    std::vector<std::string> opened, ran;
};

// The number is URL-encoded, so "&" and "=" become %26 and %3D. An empty number leaves uin empty.
TEST(ContactTest, QqAddressCarriesTheNumberAndTheSite) {
    EXPECT_EQ(QqAddress("55667788", "tarvo.com"), "tencent://message/?uin=55667788&Site=tarvo.com&Menu=yes");
    EXPECT_EQ(QqAddress("", "tarvo.com"), "tencent://message/?uin=&Site=tarvo.com&Menu=yes");
    // A "number" from the service cannot add parameters of its own.
    EXPECT_EQ(QqAddress("1&Menu=no", "tarvo.com"), "tencent://message/?uin=1%26Menu%3Dno&Site=tarvo.com&Menu=yes");
}

// Installed needs an existing executable file. A missing file, mode 0644, a directory and an empty
// path all fail. Dial runs the program with "dial?" followed by the number.
TEST(ContactTest, NetPhoneIsInstalledWhenItsProgramCanRun) {
    const auto dir = std::filesystem::temp_directory_path() / ("netphone_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string program = (dir / "headcall").string();

    NetPhone phone(program, "http://web/download/netphone.htm");
    EXPECT_FALSE(phone.Installed());  // missing
    { std::ofstream(program) << "#!/bin/sh\n"; }
    ::chmod(program.c_str(), 0644);
    EXPECT_FALSE(phone.Installed());  // not executable
    ::chmod(program.c_str(), 0755);
    EXPECT_TRUE(phone.Installed());
    EXPECT_FALSE(NetPhone(dir.string(), "").Installed());  // a directory
    EXPECT_FALSE(NetPhone("", "").Installed());

    RecordingLauncher launcher;
    EXPECT_TRUE(phone.Dial(launcher, "0531-5550100"));
    EXPECT_EQ(launcher.ran, std::vector<std::string>{program + " dial?0531-5550100"});
    EXPECT_EQ(phone.DownloadAddress(), "http://web/download/netphone.htm");
    std::filesystem::remove_all(dir);
}

// Ids are compared as decimal text, so "0123" is not the own id 123. "0", an empty id and a guest
// are ignored.
TEST(ContactTest, OpeningAChatNeedsAnotherMember) {
    struct Case {
        const char* partner;
        long own;
        bool guest;
        OpenChatCheck expected;
    };
    const std::vector<Case> cases = {
        {"88", 123, false, OpenChatCheck::kOpen},
        {"123", 123, false, OpenChatCheck::kSelf},
        {"0", 123, false, OpenChatCheck::kIgnore},
        {"", 123, false, OpenChatCheck::kIgnore},
        {"88", 0, true, OpenChatCheck::kIgnore},
        {"0123", 123, false, OpenChatCheck::kOpen},  // compared as decimal text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckOpenChat(c.partner, c.own, c.guest), c.expected) << c.partner;
    }
}

}  // namespace
}  // namespace tarvo
