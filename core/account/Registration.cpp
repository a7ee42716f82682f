/*
 * Validates a registration form, turns it into the register request path, sends it and maps the
 * status reply to an outcome and message. CheckForm returns the first broken rule with the field
 * to focus and whether to empty it. Submit builds the path with RequestPath, retries while the
 * reply is empty or "Error", and leaves the final reply to Judge.
 */
#include "core/account/Registration.h"

#include <utility>

#include "core/account/AccountText.h"
#include "core/common/Effects.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/Transport.h"

namespace tarvo {

using namespace accounttext;

namespace {

// Only the account, password and confirmation refusals pass clear as true; the other entries are
// kept for correction.
Registration::Check Refuse(const char* message, Registration::Field field, bool clear = false) {
    return Registration::Check{false, message, field, clear};
}

}  // namespace

Registration::Check Registration::CheckForm(const RegistrationForm& f) {
    // 1. Account: 4 to 20 bytes starting with a byte from "A" to "z" (so "_"
    // passes and a digit does not), and no Chinese.
    const unsigned char first = f.userName.empty() ? 0 : static_cast<unsigned char>(f.userName[0]);
    // The byte range 'A' to 'z' also admits the six ASCII signs between 'Z' and 'a'. An empty name
    // gives first 0 but already fails the length test.
    if (!LengthIn(f.userName, 4, 20) || first < 'A' || first > 'z')
        return Refuse("帐号不符合要求\n\n第一字符请使用字母,4-20个字符", Field::UserName, true);
    if (HasChineseByte(f.userName)) return Refuse("帐号不能为汉字", Field::UserName, true);
    // 2. Password.
    if (!LengthIn(f.password, 4, 20))
        return Refuse("密码不符合要求\n\n应为4-20个英文或数字,不区分大小写\n\n请重新填写!", Field::Password, true);
    if (HasChineseByte(f.password)) return Refuse("密码不能为汉字!", Field::Password, true);
    // 3. Confirmation.
    if (!SameIgnoringCase(f.confirm, f.password))
        return Refuse("两次输入密码不一致,请重新输入!", Field::Confirm, true);
    // 4. Account and password must differ, letter case aside.
    if (SameIgnoringCase(f.userName, f.password)) return Refuse("用户名与密码不能相同,请重新输入!", Field::Password);
    // 5-13.
    if (!LengthIn(f.name, 1, 20)) return Refuse("请如实填写您的真实姓名!", Field::Name);
    if (!LengthIn(f.areaCode, 1, 4)) return Refuse("请如实填写电话号码区号!", Field::AreaCode);
    if (!LengthIn(f.telephone, 7, 50)) return Refuse("请如实填写电话号码!", Field::Telephone);
    if (f.province.empty() || f.province == kProvincePlaceholder)
        return Refuse("请选择您所在地的所属省份!", Field::Province);
    // The member's city decides the listing the client opens with: the list's
    // placeholder must never be registered as a city.
    if (f.city.empty() || f.city == kCityPlaceholder) return Refuse("请选择您所在地的所属城市!", Field::City);
    // Mobile and post code have a minimum of 0, so they may be left empty; only their upper limits
    // apply.
    if (!LengthIn(f.mobile, 0, 50)) return Refuse("请如实填写手机号码!", Field::Mobile);
    if (!LengthIn(f.company, 1, 100)) return Refuse("请如实填写公司名称!", Field::Company);
    if (!LengthIn(f.address, 1, 200)) return Refuse("请如实填写联系地址!", Field::Address);
    if (!LengthIn(f.postCode, 0, 8)) return Refuse("请如实填写邮政编码!", Field::PostCode);
    // E-mail is optional: "" passes, "a@b" passes, "ab" is refused for lacking '@'.
    if (!f.email.empty() && (!LengthIn(f.email, 0, 50) || f.email.find('@') == std::string::npos))
        return Refuse("请如实填写您的E-mail!", Field::Email);
    return Check{};
}

std::string Registration::RequestPath(const RegistrationForm& f) {
    auto enc = [](const std::string& s) { return UrlEncodeText(s); };
    // Area code and number travel as one value: "010" and "5550142" become "010-5550142" before
    // encoding. userType goes in unencoded, and three positions are sent empty.
    const std::string tel = f.areaCode + "-" + f.telephone;
    return FormatPath(endpoints::kRegister, enc(f.userName).c_str(), enc(f.password).c_str(), enc(f.name).c_str(),
                      f.userType, enc(f.sex).c_str(), enc(f.company).c_str(), enc(f.province).c_str(),
                      enc(f.city).c_str(), "", enc(f.mobile).c_str(), enc(tel).c_str(), "",
                      enc(f.netPhone).c_str(), enc(f.email).c_str(), enc(f.address).c_str(),
                      enc(f.postCode).c_str(), enc(f.idCard).c_str(), enc(f.qq).c_str(), "");
}

Registration::Result Registration::Judge(const std::string& reply) {
    // The exact test for "HasReged" comes before the prefix test, so a reply "HasRegedTel..." is
    // not taken as an existing account. The prefix tests also accept text after "HasRegedTel" or
    // "RegSuccess".
    if (reply.empty() || reply == "Error") return {Outcome::NetworkFailed, kMsgNetworkFailed, false};
    if (reply == "HasReged") return {Outcome::AlreadyRegistered, kMsgAlreadyRegistered, false};
    if (reply.rfind("HasRegedTel", 0) == 0) return {Outcome::NumberTaken, kMsgNumberTaken, false};
    if (reply == "RegNoGo") return {Outcome::AwaitingReview, kMsgAwaitingReview, true};
    if (reply.rfind("RegSuccess", 0) == 0) return {Outcome::Registered, kMsgRegistered, true};
    // An unknown reply gets no message but the same true flag as the accepted outcomes.
    return {Outcome::Other, "", true};
}

Registration::Registration(Transport& transport, Clock& clock, std::function<std::string()> serviceHost)
    : transport_(transport), clock_(clock), serviceHost_(std::move(serviceHost)) {}

Registration::Result Registration::Submit(const RegistrationForm& form) {
    const std::string path = RequestPath(form);
    std::string reply;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        reply = StatusReplyText(transport_.Get(serviceHost_ ? serviceHost_() : std::string(), path));
        // No answer at all is a network failure like "Error": closing the
        // dialog on it would lose every entry without a word.
        if (!reply.empty() && reply != "Error") break;
        // No pause follows the last attempt.
        if (attempt < kAttempts) clock_.SleepMs(kRetryPauseMs);
    }
    return Judge(reply);
}

}  // namespace tarvo
