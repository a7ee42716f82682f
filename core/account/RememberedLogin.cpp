/*
 * Reads and writes the remembered login in the UserInfo section, keeping user name and password as
 * Base64EncodeText output and decoding them on the way back. Read checks the remember-password
 * flag before it decodes any credential. The automatic-login flag goes through the helper shared
 * with the settings dialog. Each writer tries every write it owns and returns true only when all
 * of them succeeded.
 */
#include "core/account/RememberedLogin.h"

#include "core/net/Codecs.h"
#include "core/prefs/AutoLoginFlag.h"
#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"

namespace tarvo {

namespace {

// Reads one stored credential, falling back to kDefaultUserInfo when the key is absent, and
// decodes it only when something is stored.
std::string ReadCredential(const ProfileFile& settings, const char* key) {
    const std::string stored = settings.Read(settings::kSectionUserInfo, key, settings::kDefaultUserInfo);
    // The registry fallback of older systems never applies here (OsName() is
    // empty), so an empty value simply stays empty.
    return stored.empty() ? std::string() : Base64DecodeText(stored);
}

}  // namespace

RememberedLogin RememberedLogin::Read(const ProfileFile& settings) {
    RememberedLogin r;
    // Only an exact match with kFlagOn ticks the box, so the default and any other stored text
    // leave it off.
    r.rememberPassword =
        settings.Read(settings::kSectionUserInfo, settings::kKeyNoPass, settings::kDefaultUserInfo) ==
        settings::kFlagOn;
    r.autoLogin = ReadAutoLogin(settings);
    // With the box unticked, name and password stay empty even when the file still holds them.
    if (r.rememberPassword) {
        r.userName = ReadCredential(settings, settings::kKeyUserName);
        r.password = ReadCredential(settings, settings::kKeyUserPassword);
    }
    return r;
}

// Unlike Read, this ignores the remember-password flag.
std::string RememberedLogin::ReadUserName(const ProfileFile& settings) {
    return ReadCredential(settings, settings::kKeyUserName);
}

bool RememberedLogin::WriteCredentials(ProfileFile& settings, const std::string& userName,
                                       const std::string& password) {
    // Both writes run before the results are combined, so a failed name write still lets the
    // password be written.
    const bool a = settings.Write(settings::kSectionUserInfo, settings::kKeyUserName, Base64EncodeText(userName));
    const bool b =
        settings.Write(settings::kSectionUserInfo, settings::kKeyUserPassword, Base64EncodeText(password));
    return a && b;
}

bool RememberedLogin::WriteRememberPassword(ProfileFile& settings, bool on) {
    return settings.Write(settings::kSectionUserInfo, settings::kKeyNoPass, on ? settings::kFlagOn : settings::kFlagOff);
}

bool RememberedLogin::WriteChangedPassword(ProfileFile& settings, const std::string& password) {
    const std::string encoded = Base64EncodeText(password);
    // The same encoded text goes to both sections, and the second write is tried even if the first
    // fails.
    const bool user = settings.Write(settings::kSectionUserInfo, settings::kKeyUserPassword, encoded);
    const bool setting = settings.Write(settings::kSectionSetting, settings::kKeySettingPassword, encoded);
    return user && setting;
}

// The tarvo:: qualification is needed because, inside the class, the unqualified name would find
// this member and call itself.
bool RememberedLogin::WriteAutoLogin(ProfileFile& settings, bool on) { return tarvo::WriteAutoLogin(settings, on); }

}  // namespace tarvo
