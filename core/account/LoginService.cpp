#include "core/account/LoginService.h"

#include <thread>
#include <utility>

#include "core/common/Effects.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/TextCodec.h"
#include "core/net/Transport.h"

namespace tarvo {

LoginService::LoginService(Transport& transport, Clock& clock, std::function<std::string()> serviceHost,
                           std::function<std::string()> webSiteHost, AsyncRunner runAsync)
    : transport_(transport),
      clock_(clock),
      serviceHost_(std::move(serviceHost)),
      webSiteHost_(std::move(webSiteHost)),
      runAsync_(std::move(runAsync)) {}

const char* LoginService::MessageFor(Outcome outcome) {
    switch (outcome) {
        case Outcome::Success: return "";
        case Outcome::NetworkFailed: return kMsgNetworkFailed;
        case Outcome::NotGoInSign: return kMsgNotGoInSign;
        case Outcome::UserOrPassError: return kMsgUserOrPassError;
        case Outcome::PassError: return kMsgPassError;
        case Outcome::NoTelephone: return kMsgNoTelephone;
        case Outcome::NoField7: return kMsgNoField7;
    }
    return kMsgNetworkFailed;
}

LoginService::Result LoginService::Login(UserProfile& profile) {
    auto fail = [](Outcome o) { return Result{o, MessageFor(o)}; };

    const std::string path =
        FormatPath(endpoints::kLogin, UrlEncodeText(profile.userName).c_str(), UrlEncodeText(profile.password).c_str());

    // A login starts a new session; whatever the last one was, it is over
    // for this client.
    transport_.SetSessionToken("");

    std::string reply;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        reply = StatusReplyText(transport_.Get(serviceHost_ ? serviceHost_() : std::string(), path));
        if (!reply.empty() && reply != kReplyError) break;
        reply.clear();
        if (attempt < kAttempts) clock_.SleepMs(kRetryPauseMs);
    }
    if (reply.empty()) return fail(Outcome::NetworkFailed);

    if (reply == kReplyNotGoInSign) return fail(Outcome::NotGoInSign);
    if (reply == kReplyUserOrPassError) return fail(Outcome::UserOrPassError);
    if (reply == kReplyPassError) return fail(Outcome::PassError);

    profile.ApplyMemberRecord(reply);
    if (profile.RawField(5).empty()) return fail(Outcome::NoTelephone);
    if (profile.RawField(7).empty()) return fail(Outcome::NoField7);

    // From now on every member-scoped request carries the session; a
    // service that sent none gets the documented forms.
    transport_.SetSessionToken(profile.sessionToken);
    SendWebSiteNotice(profile.userName, profile.password);
    return Result{Outcome::Success, ""};
}

void LoginService::SendWebSiteNotice(const std::string& userName, const std::string& password) {
    const std::string host = webSiteHost_ ? webSiteHost_() : std::string();
    if (host.empty()) return;
    // Encoded so that a blank, "&" or "#" in a password can neither break the
    // request line nor spill into another query value; letters and digits
    // travel as they are.
    const std::string path =
        FormatPath(endpoints::kSoftLogin, UrlEncodeText(userName).c_str(), UrlEncodeText(password).c_str());
    Transport* transport = &transport_;
    auto job = [transport, host, path] {
        // The reply says nothing the client acts on.
        (void)DecodeStatusReply(transport->Get(host, path));
    };
    if (runAsync_) {
        runAsync_(std::move(job));
    } else {
        std::thread(std::move(job)).detach();
    }
}

void LoginService::GuestSetUp(UserProfile& profile) {
    // A fresh profile: nothing of an earlier, failed account login may leak
    // into the guest session (its member id above all).
    UserProfile guest;
    guest.userName = profile.userName;
    guest.password = profile.password;
    guest.publishPermission = 0;
    guest.ownCity = "北京";
    guest.ownProvince = "北京";
    guest.memberType = 0;
    profile = std::move(guest);
}

}  // namespace tarvo
