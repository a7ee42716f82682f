/*
 * Backs the settings dialog with a ProfileFile held by reference and never cached. Load copies the
 * colours, font, emergency server and network into the public fields. Check boxes, the network and
 * the skin go straight to the file on every change, and Save writes the fields back. Checked reads
 * the file on each call, so it sees writes made elsewhere. The automatic-login box is the one
 * exception to [Setting]: it goes through ReadAutoLogin and WriteAutoLogin instead.
 */
#include "core/prefs/SettingsForm.h"

#include <algorithm>
#include <cstdio>

#include "core/net/Codecs.h"
#include "core/prefs/AutoLoginFlag.h"
#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"

namespace tarvo {

using namespace settings;

SettingsForm::SettingsForm(ProfileFile& settings) : settings_(settings) {}

const std::vector<std::string>& SettingsForm::FaceList() {
    static const std::vector<std::string> faces = {"宋体", "黑体", "隶书", "幼圆",
                                                   "新宋体", "行楷体", "仿宋_GB2312", "楷体_GB2312"};
    return faces;
}

const std::vector<std::string>& SettingsForm::NetworkList() {
    static const std::vector<std::string> networks = {"自动选择", "中国网通", "中国电信"};
    return networks;
}

// Maps each check box to its [Setting] key. AutoLogin's key is returned too, though Checked and
// ClickCheck send that box elsewhere. A value outside the enumerators falls back to the
// search-sound key.
const char* SettingsForm::KeyOf(Check check) {
    switch (check) {
        case Check::SearchSound: return kKeySound;
        case Check::FeedSound: return kKeySound2;
        case Check::ServerOnly: return kKeyServer;
        case Check::NoWelcome: return kKeyWelcome;
        case Check::AutoLogin: return kKeyAutoLogin;
        case Check::NetPhone: return kKeyNetPhone;
        case Check::HideContacts: return kKeyPwd;
    }
    return kKeySound;
}

void SettingsForm::Load() {
    const std::string back = settings_.Read(kSectionSetting, kKeyBackColor, kDefaultBackColor);
    // An empty value is not parsed; it takes the dialog's starting colour, not the lists' one.
    backColor = back.empty() ? kDefaultDialogBackColor : static_cast<long>(ToInt(back));
    fontColor = static_cast<long>(ToInt(settings_.Read(kSectionSetting, kKeyFontColor, kDefaultFontColor)));
    // The slider only knows 12 to 40; a value outside (a hand-edited file)
    // comes to rest at the nearer end.
    const long long size = ToInt(settings_.Read(kSectionSetting, kKeyFontSize, kDefaultFontSizeDialog));
    fontSize = static_cast<int>(std::clamp<long long>(size, kMinFontSize, kMaxFontSize));
    fontFace = settings_.Read(kSectionSetting, kKeyFontType, kDefaultFontType);
    // The server is kept as Base64 on disk, so it is decoded here and encoded again by Save.
    emergencyServer = Base64DecodeText(settings_.Read(kSectionSetting, kKeyYjServer, kDefaultYjServer));
    network = settings_.Read(kSectionSetting, kKeyChNet, kDefaultChNet);
}

bool SettingsForm::Checked(Check check) const {
    if (check == Check::AutoLogin) return ReadAutoLogin(settings_);
    // Only the exact text "1" counts as ticked, and a missing key reads as off.
    return settings_.Read(kSectionSetting, KeyOf(check), kFlagOff) == kFlagOn;
}

void SettingsForm::ClickCheck(Check check, bool ticked) {
    if (check == Check::ServerOnly) {
        // Uses the server as last loaded or saved, not the edit's current text. A refused tick
        // writes nothing, and the result is not passed on from here.
        ClickServerOnly(ticked, emergencyServer);
        return;
    }
    if (check == Check::AutoLogin) {
        WriteAutoLogin(settings_, ticked);
        return;
    }
    settings_.Write(kSectionSetting, KeyOf(check), ticked ? kFlagOn : kFlagOff);
}

bool SettingsForm::ClickServerOnly(bool ticked, const std::string& serverText) {
    // Turning the emergency server off never needs one; refusing it would
    // leave the stored flag on behind a cleared box.
    if (ticked && !ServerUsable(serverText)) return false;
    settings_.Write(kSectionSetting, kKeyServer, ticked ? kFlagOn : kFlagOff);
    return true;
}

void SettingsForm::ChooseNetwork(const std::string& text) {
    network = text;
    settings_.Write(kSectionSetting, kKeyChNet, text);
}

void SettingsForm::ChooseSkin(int number) {
    // Numbers outside 1 to kSkinCount are ignored, and the stored skin stays as it was.
    if (number < 1 || number > kSkinCount) return;
    settings_.Write(kSectionSetting, kKeySkin, std::to_string(number));
}

std::string SettingsForm::Skin() const { return settings_.Read(kSectionSetting, kKeySkin, kDefaultSkin); }

bool SettingsForm::Save(const std::string& serverText) {
    // The numbers are written before the server is checked, so a refused server text still leaves
    // the colours, size and face saved.
    char number[32];
    std::snprintf(number, sizeof number, "%ld", fontColor);
    settings_.Write(kSectionSetting, kKeyFontColor, number);
    std::snprintf(number, sizeof number, "%ld", backColor);
    settings_.Write(kSectionSetting, kKeyBackColor, number);
    std::snprintf(number, sizeof number, "%d", fontSize);
    settings_.Write(kSectionSetting, kKeyFontSize, number);
    settings_.Write(kSectionSetting, kKeyFontType, fontFace);

    // Empty text passes and clears the stored server. The in-memory emergencyServer changes only
    // once the text is accepted.
    if (!serverText.empty() && !ServerUsable(serverText)) return false;
    settings_.Write(kSectionSetting, kKeyYjServer, serverText.empty() ? std::string() : Base64EncodeText(serverText));
    emergencyServer = serverText;
    return true;
}

bool SettingsForm::ServerUsable(const std::string& serverText) {
    // Only a dot is required: "a.b" passes, while "localhost" is refused.
    return !serverText.empty() && serverText.find('.') != std::string::npos;
}

}  // namespace tarvo
