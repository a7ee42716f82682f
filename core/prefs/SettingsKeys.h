#pragma once
// Sections, keys and read defaults of the settings file "Cfg.dat". The key
// names carry the product word and are spelled exactly as the file holds them.
// Flags are "1"/"0" and only "1" counts as on; numbers are decimal text;
// colours are 0x00BBGGRR written with "%ld"; remembered credentials are Base64
// of the GBK bytes.

namespace tarvo::settings {

inline constexpr const char* kFileName = "Cfg.dat";

inline constexpr const char* kSectionSetting = "Setting";
inline constexpr const char* kSectionUserInfo = "UserInfo";
inline constexpr const char* kSectionSystem = "System";
inline constexpr const char* kSectionKeywords = "Keywords";

inline constexpr const char* kFlagOn = "1";
inline constexpr const char* kFlagOff = "0";

// ---- [Setting] --------------------------------------------------------------
// Skin: "1" MYSKIN01, "2" MYSKIN02, "3" MYSKIN03; anything else loads none.
inline constexpr const char* kKeySkin = "Skintarvocom";
inline constexpr const char* kDefaultSkin = "1";
// List background colour; empty means 0xFFF7E7 in the lists, 0xFFFFF0 as the
// settings dialog's starting value.
inline constexpr const char* kKeyBackColor = "BackColortarvocom";
inline constexpr const char* kDefaultBackColor = "";
inline constexpr long kDefaultListBackColor = 0xFFF7E7;
inline constexpr long kDefaultDialogBackColor = 0xFFFFF0;
inline constexpr const char* kKeyFontColor = "FontColortarvocom";
inline constexpr const char* kDefaultFontColor = "0";
inline constexpr const char* kKeyFontSize = "FontSizetarvocom";
inline constexpr const char* kDefaultFontSizeList = "16";
inline constexpr const char* kDefaultFontSizeDialog = "15";
inline constexpr const char* kKeyFontType = "FontTypetarvocom";
inline constexpr const char* kDefaultFontType = "黑体";
// Sound on search arrivals.
inline constexpr const char* kKeySound = "Soundtarvocom";
inline constexpr const char* kDefaultSound = "0";
// Sound on feed arrivals.
inline constexpr const char* kKeySound2 = "Sound2tarvocom";
inline constexpr const char* kDefaultSound2 = "0";
// Use only the emergency server.
inline constexpr const char* kKeyServer = "servertarvocom";
inline constexpr const char* kDefaultServer = "0";
// Emergency server host, Base64.
inline constexpr const char* kKeyYjServer = "YjServertarvocom";
inline constexpr const char* kDefaultYjServer = "";
inline constexpr const char* kKeyChNet = "ChNettarvocom";
inline constexpr const char* kDefaultChNet = "自动选择";
inline constexpr const char* kKeyWelcome = "welcometarvocom";
inline constexpr const char* kDefaultWelcome = "0";
// Automatic login as the settings dialog shows it ([Setting]); the login
// dialog itself reads [UserInfo] kKeyUserAutoLogin.
inline constexpr const char* kKeyAutoLogin = "autologintarvocom";
inline constexpr const char* kDefaultAutoLogin = "0";
inline constexpr const char* kKeyNetPhone = "netphonetarvocom";
inline constexpr const char* kDefaultNetPhone = "0";
// Hide contact details in the main window.
inline constexpr const char* kKeyPwd = "pwdtarvocom";
inline constexpr const char* kDefaultPwd = "0";
inline constexpr const char* kKeyWelNum = "WelNumtarvocom";
inline constexpr const char* kDefaultWelNum = "0";
// Last multi-area selection, city names joined by "+".
inline constexpr const char* kKeyMutiArea = "MutiArea_tarvocom";
inline constexpr const char* kDefaultMutiArea = "";
// Password after a password change, Base64 ([Setting]; nothing reads it).
inline constexpr const char* kKeySettingPassword = "passwordtarvocom";

// Publish composer inclusion flags; empty leaves the check box as designed.
inline constexpr const char* kKeyStrTel = "strTeltarvocom";
inline constexpr const char* kKeyStrSj = "strSjtarvocom";
inline constexpr const char* kKeyStrTel1 = "strTel1tarvocom";
inline constexpr const char* kKeyStrSj1 = "strSj1tarvocom";
inline constexpr const char* kKeyStrName1 = "strName1tarvocom";
inline constexpr const char* kKeyStrCompany = "strCompanytarvocom";
// The same six flags of the consolidation-posting composer, same order.
inline constexpr const char* kKeyStrTelPx = "strTel1000056";
inline constexpr const char* kKeyStrSjPx = "strSj1000056";
inline constexpr const char* kKeyStrTel1Px = "strTel11000056";
inline constexpr const char* kKeyStrSj1Px = "strSj11000056";
inline constexpr const char* kKeyStrName1Px = "strName11000056";
inline constexpr const char* kKeyStrCompanyPx = "strCompany1000056";
inline constexpr const char* kDefaultInclusionFlag = "";

// ---- [UserInfo] -------------------------------------------------------------
inline constexpr const char* kKeyUserName = "usernametarvocom";      // Base64
inline constexpr const char* kKeyUserPassword = "passwordtarvocom";  // Base64
inline constexpr const char* kKeyNoPass = "nopasstarvocom";          // flag "记住密码"
inline constexpr const char* kKeyUserAutoLogin = "autologintarvocom"; // flag "自动登录"
inline constexpr const char* kDefaultUserInfo = "";

// ---- [System] ---------------------------------------------------------------
// Program base name for the updater.
inline constexpr const char* kKeyPName = "PName";
// A packaged install names a newer version once at login (the package manager
// installs it): the version last named.
inline constexpr const char* kKeyVersionNamed = "VersionNamed";

// ---- [Keywords] -------------------------------------------------------------
// Keys "0", "1", ... ; the section is deleted and rewritten whole.

}  // namespace tarvo::settings
