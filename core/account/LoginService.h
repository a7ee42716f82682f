#pragma once
// The account login request and the guest set-up. The request is a dialog
// request: it runs on the calling (user-interface) thread and blocks it for
// the duration; only the web-site login notice goes to a worker of its own.
#include <functional>
#include <string>

#include "core/account/UserProfile.h"

namespace tarvo {

class Clock;
class Transport;

class LoginService {
public:
    static constexpr int kAttempts = 4;
    static constexpr int kRetryPauseMs = 10;

    // Status words of the login reply.
    static constexpr const char* kReplyError = "Error";
    static constexpr const char* kReplyNotGoInSign = "NotGoInSign";
    static constexpr const char* kReplyUserOrPassError = "UserOrPassError";
    static constexpr const char* kReplyPassError = "PassError";

    // Messages; the blanks around them belong to them.
    static constexpr const char* kMsgNetworkFailed = "     登录失败,请检查网络是否连接正常!     ";
    static constexpr const char* kMsgNotGoInSign =
        "对不起，该登录帐号并不存在或者您的帐号还没开通，请先注册后重新登录！";
    static constexpr const char* kMsgUserOrPassError = "      用户名错误或者此用户名不存在!      ";
    static constexpr const char* kMsgPassError = "      密码错误!      ";
    static constexpr const char* kMsgNoTelephone = "     会员电话号码为空,请修改资料后重新登录!     ";
    static constexpr const char* kMsgNoField7 =
        "     获取数据失败,请重新登录或与网管中心联系!     \n联系电话：400-555-0188　010-5550-0142";

    enum class Outcome {
        Success,
        NetworkFailed,      // only "Error" or empty replies
        NotGoInSign,
        UserOrPassError,
        PassError,
        NoTelephone,        // field 5 empty
        NoField7,           // field 7 empty
    };

    struct Result {
        Outcome outcome = Outcome::NetworkFailed;
        std::string message;  // what to show; "" on success
        bool ok() const { return outcome == Outcome::Success; }
    };

    // Runs a job on a worker thread that ends by itself.
    using AsyncRunner = std::function<void(std::function<void()>)>;

    // `serviceHost` and `webSiteHost` are read when a request is built, so a
    // host reselection takes effect at once. Without a runner the notice
    // runs on a detached thread; `transport` must outlive it.
    LoginService(Transport& transport, Clock& clock, std::function<std::string()> serviceHost,
                 std::function<std::string()> webSiteHost, AsyncRunner runAsync = nullptr);

    // Sends the login request for profile.userName / profile.password and,
    // on a member record, fills `profile` from it. Up to four attempts 10 ms
    // apart while the reply is "Error" or empty. The transport's session
    // is cleared first and, on success, set to the token the reply carried.
    Result Login(UserProfile& profile);

    // The guest entry: no request, no remembered credentials.
    static void GuestSetUp(UserProfile& profile);

    // The message for an outcome ("" for success).
    static const char* MessageFor(Outcome outcome);

private:
    void SendWebSiteNotice(const std::string& userName, const std::string& password);

    Transport& transport_;
    Clock& clock_;
    std::function<std::string()> serviceHost_;
    std::function<std::string()> webSiteHost_;
    AsyncRunner runAsync_;
};

}  // namespace tarvo
