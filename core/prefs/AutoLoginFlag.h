#pragma once
// The one automatic-login flag. The login dialog's "自动登录", the settings
// dialog's "程序启动后进行自动登录" and the menu command "取消自动登录" all read
// and write it, so whichever the member used last decides the next start.
// It lives in [UserInfo] "autologintarvocom", where the login dialog looks;
// every write also puts the same value into [Setting] "autologintarvocom",
// so a settings file read by an older client says the same.
namespace tarvo {

class ProfileFile;

// Empty and "0" are off, any other text is on (the login dialog's rule).
bool ReadAutoLogin(const ProfileFile& settings);
// Writes "1" or "0" to both places; false when either write failed.
bool WriteAutoLogin(ProfileFile& settings, bool on);

}  // namespace tarvo
