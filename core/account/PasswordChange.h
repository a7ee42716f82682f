#pragma once
// Changing the member's password: the checks against the logged-in profile,
// the request (which carries the current password too: the service will not
// change a password on the member id alone), four attempts 100 ms apart, and
// the replies. Only "ModifySuccess" changes anything on this side: the
// profile's password and the remembered one.
//
// A dialog request: it runs on the calling (user-interface) thread.
#include <functional>
#include <string>
#include <vector>

namespace tarvo {

class Clock;
class ProfileFile;
class Transport;
struct UserProfile;

class PasswordChange {
public:
    static constexpr int kAttempts = 4;
    static constexpr int kRetryPauseMs = 100;

    static constexpr const char* kMsgNetworkFailed = "修改密码失败,请检查网络是否已连接!";
    static constexpr const char* kMsgChanged = "您的密码已成功修改,请牢记您的新密码!";
    static constexpr const char* kReplySuccess = "ModifySuccess";

    enum class Field { None, Old, New, Confirm };

    struct Entries {
        std::string oldPassword;
        std::string newPassword;
        std::string confirm;
    };

    struct Check {
        bool ok = true;
        std::string message;
        std::vector<Field> clear;  // edits emptied
        Field focus = Field::None;
    };

    // The first rule the entries break, or ok. `profile` gives the current
    // password and the user name.
    static Check CheckEntries(const Entries& entries, const UserProfile& profile);

    // The request path: member id, the new and the current password, both
    // URL-encoded.
    static std::string RequestPath(long memberId, const std::string& newPassword, const std::string& oldPassword);

    enum class Outcome {
        NetworkFailed,  // only "Error" (or nothing) in four attempts: dialog stays
        Changed,        // "ModifySuccess": message, then the dialog closes
        Refused,        // any other reply: the dialog closes without a message
    };

    struct Result {
        Outcome outcome = Outcome::NetworkFailed;
        std::string message;
        bool closeDialog = false;
    };

    PasswordChange(Transport& transport, Clock& clock, std::function<std::string()> serviceHost);

    // Sends the change for `profile` (the entries are not checked here). On
    // "ModifySuccess" the profile's password becomes the new one and, when
    // `settings` is given, the remembered password too.
    Result Submit(UserProfile& profile, const Entries& entries, ProfileFile* settings);

private:
    Transport& transport_;
    Clock& clock_;
    std::function<std::string()> serviceHost_;
};

}  // namespace tarvo
