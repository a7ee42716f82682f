/*
 * Reads and writes the automatic-login flag through a ProfileFile: reading consults only
 * [UserInfo], while writing updates both sections.
 */
#include "core/prefs/AutoLoginFlag.h"

#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"

namespace tarvo {

bool ReadAutoLogin(const ProfileFile& settings) {
    const std::string value =
        settings.Read(settings::kSectionUserInfo, settings::kKeyUserAutoLogin, settings::kDefaultUserInfo);
    return !value.empty() && value != settings::kFlagOff;
}

bool WriteAutoLogin(ProfileFile& settings, bool on) {
    const char* value = on ? settings::kFlagOn : settings::kFlagOff;
    const bool user = settings.Write(settings::kSectionUserInfo, settings::kKeyUserAutoLogin, value);
    // Both writes are attempted even when the first fails, so each section still gets the value
    // where it can.
    const bool setting = settings.Write(settings::kSectionSetting, settings::kKeyAutoLogin, value);
    return user && setting;
}

}  // namespace tarvo
