#pragma once
// Reaching another member outside the in-network chat: QQ through its
// "tencent:" address, and the net-phone program. Also the checks before a
// chat is opened. The windows that show the messages live in gui/social.
#include <string>

#include "core/common/Effects.h"

namespace tarvo {

inline constexpr const char* kNoQqMessage = "对不起！该用户没有开通“QQ”，\n\n您无法跟他进行“在线交谈”。";
inline constexpr const char* kNoNetPhoneMessage =
    "对不起！该用户没有开通“免费网络电话”，\n\n您无法跟他进行“网络通话”。";
inline constexpr const char* kNetPhoneMissingMessage =
    "您还没有安装网络电话\n\n点击\"确定\"下载安装网络电话!\n\n如果您不会下载,请及时联系我们客服人员取得帮助!";
inline constexpr const char* kChatWithSelfMessage = "不能和自己聊天!";

// "tencent://message/?uin=%s&Site=%s&Menu=yes". The number is URL-encoded
// (a number of digits stays as it is), so a "number" from the service that
// is not one cannot add parameters of its own; the site is a fixed name.
std::string QqAddress(const std::string& number, const std::string& site);

// The net-phone program: installed when an executable file sits at its
// configured path; a call runs it with "dial?NUMBER".
class NetPhone {
public:
    NetPhone(std::string program, std::string downloadAddress);

    const std::string& Program() const { return program_; }
    // Where the installer is offered when the program is missing.
    const std::string& DownloadAddress() const { return download_; }
    bool Installed() const;
    static std::string DialArgument(const std::string& number);
    // Starts the program without waiting for it; false when it did not start.
    bool Dial(Launcher& launcher, const std::string& number) const;

private:
    std::string program_;
    std::string download_;
};

// What opening a chat with a poster or friend comes to.
enum class OpenChatCheck {
    kIgnore,  // nobody to chat with: no member id, or "0"; or a guest session
    kSelf,    // the member's own posting: "不能和自己聊天!"
    kOpen,
};
// `partnerId` as the row or friend gives it; compared as decimal text.
OpenChatCheck CheckOpenChat(const std::string& partnerId, long ownId, bool guest);

}  // namespace tarvo
