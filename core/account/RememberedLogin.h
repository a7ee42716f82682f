#pragma once
// The remembered login of section [UserInfo] of the settings file: the two
// check boxes of the login dialog and the credentials of the last successful
// account login (Base64 of the GBK bytes).
#include <string>

namespace tarvo {

class ProfileFile;

struct RememberedLogin {
    bool rememberPassword = false;  // "记住密码": only "1" ticks it
    bool autoLogin = false;         // "自动登录": anything but "" and "0" is on
    std::string userName;           // filled only when rememberPassword
    std::string password;           // filled only when rememberPassword

    static RememberedLogin Read(const ProfileFile& settings);

    // The remembered user name whether or not "记住密码" is ticked ("" when none).
    static std::string ReadUserName(const ProfileFile& settings);

    // Written after every successful account login (never for a guest),
    // whether or not "记住密码" is ticked.
    static bool WriteCredentials(ProfileFile& settings, const std::string& userName,
                                 const std::string& password);

    // After a successful password change: [UserInfo], which the login
    // dialog reads, and the [Setting] copy.
    static bool WriteChangedPassword(ProfileFile& settings, const std::string& password);

    // The check boxes write their state at once when clicked. Automatic
    // login is the one flag shared with the settings dialog and the menu
    // (core/prefs/AutoLoginFlag.h).
    static bool WriteRememberPassword(ProfileFile& settings, bool on);
    static bool WriteAutoLogin(ProfileFile& settings, bool on);
};

}  // namespace tarvo
