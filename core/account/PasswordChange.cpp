/*
 * Checks a password-change form against the logged-in profile and sends the change. Submit does
 * not check, so CheckEntries must pass first. Submit builds the path with RequestPath and retries
 * while the reply is empty or "Error". Only on kReplySuccess does it store the new password, in
 * the profile and, when a ProfileFile is given, in the remembered login.
 */
#include "core/account/PasswordChange.h"

#include <utility>

#include "core/account/AccountText.h"
#include "core/account/RememberedLogin.h"
#include "core/account/UserProfile.h"
#include "core/common/Effects.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/Transport.h"

namespace tarvo {

using namespace accounttext;

// Rules run in this order and the first broken one is returned, so a three-letter old password
// reports its length even if the new one is also bad. A default Check means every rule passed.
PasswordChange::Check PasswordChange::CheckEntries(const Entries& e, const UserProfile& profile) {
    auto refuse = [](const char* message, std::vector<Field> clear, Field focus) {
        return Check{false, message, std::move(clear), focus};
    };
    // Length is tested before the Chinese-byte rule, so an over-long Chinese entry gets the length
    // message.
    if (!LengthIn(e.oldPassword, 4, 20))
        return refuse("原密码不符合要求\n\n应为4-20个英文或数字,不区分大小写\n\n请重新填写!", {Field::Old}, Field::Old);
    if (HasChineseByte(e.oldPassword)) return refuse("密码不能为汉字!", {Field::Old}, Field::Old);
    if (!LengthIn(e.newPassword, 4, 20))
        return refuse("新密码不符合要求\n\n应为4-20个英文或数字,不区分大小写\n\n请重新填写!", {Field::New}, Field::New);
    if (HasChineseByte(e.newPassword)) return refuse("密码不能为汉字!", {Field::New}, Field::New);
    if (!SameIgnoringCase(e.confirm, e.newPassword))
        return refuse("两次输入密码不一致,请重新输入!", {Field::Confirm}, Field::Confirm);
    // Case is ignored: an entered "ABCD" matches a stored "abcd", and a new "Abcd" is then refused
    // below as unchanged.
    if (!SameIgnoringCase(e.oldPassword, profile.password))
        return refuse("原密码输入错误,请重新输入!", {Field::Old}, Field::Old);
    if (SameIgnoringCase(e.newPassword, profile.password))
        return refuse("新密码与原密码相同\n\n请另外选择密码后进行修改!", {Field::New, Field::Confirm}, Field::New);
    if (SameIgnoringCase(e.newPassword, profile.userName))
        return refuse("用户名与密码不能相同,请重新输入!", {Field::New, Field::Confirm}, Field::New);
    return Check{};
}

std::string PasswordChange::RequestPath(long memberId, const std::string& newPassword,
                                        const std::string& oldPassword) {
    return FormatPath(endpoints::kModifyPasswordWithOld, static_cast<int>(memberId), UrlEncodeText(newPassword).c_str(),
                      UrlEncodeText(oldPassword).c_str());
}

PasswordChange::PasswordChange(Transport& transport, Clock& clock, std::function<std::string()> serviceHost)
    : transport_(transport), clock_(clock), serviceHost_(std::move(serviceHost)) {}

PasswordChange::Result PasswordChange::Submit(UserProfile& profile, const Entries& entries, ProfileFile* settings) {
    const std::string path = RequestPath(profile.memberId, entries.newPassword, entries.oldPassword);
    std::string reply;
    // At most kAttempts requests, pausing only between them: three pauses, 300 ms, when every
    // reply is empty or "Error".
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        reply = StatusReplyText(transport_.Get(serviceHost_ ? serviceHost_() : std::string(), path));
        if (!reply.empty() && reply != "Error") break;
        if (attempt < kAttempts) clock_.SleepMs(kRetryPauseMs);
    }
    if (reply.empty() || reply == "Error") return {Outcome::NetworkFailed, kMsgNetworkFailed, false};
    // A refused change ("PassError", "ModifyError", ...) must not become the
    // remembered password: the next automatic login would fail with it.
    if (reply != kReplySuccess) return {Outcome::Refused, "", true};
    // The profile changes before the settings file.
    profile.password = entries.newPassword;
    if (settings) RememberedLogin::WriteChangedPassword(*settings, entries.newPassword);
    return {Outcome::Changed, kMsgChanged, true};
}

}  // namespace tarvo
