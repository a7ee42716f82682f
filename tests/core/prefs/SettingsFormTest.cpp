// The settings dialog's reads and writes without its widgets: defaults,
// what is written on click and what only on "保存", the emergency server.
#include <gtest/gtest.h>

#include "core/net/Codecs.h"
#include "core/prefs/AutoLoginFlag.h"
#include "core/prefs/SettingsForm.h"
#include "core/prefs/SettingsKeys.h"
#include "tests/core/prefs/PrefsTestFile.h"

namespace tarvo {
namespace {

namespace s = settings;
using Check = SettingsForm::Check;

class SettingsFormTest : public testing::PrefsFileTest {
protected:
    // The "<absent>" default tells a missing key apart from one stored empty.
    std::string Setting(const char* key) { return settings_->Read(s::kSectionSetting, key, "<absent>"); }
};

TEST_F(SettingsFormTest, DefaultsOfAnEmptyFileAndWhatSaveWrites) {
    SettingsForm form(*settings_);
    // Load on an empty file fills defaults without writing anything; the check of the font size
    // below shows the file stays untouched.
    form.Load();
    EXPECT_EQ(form.backColor, 0xFFFFF0);
    EXPECT_EQ(form.fontColor, 0);
    EXPECT_EQ(form.fontSize, 15);  // the lists themselves use 16 when the key is absent
    EXPECT_EQ(form.fontFace, "黑体");
    EXPECT_EQ(form.network, "自动选择");
    EXPECT_EQ(form.emergencyServer, "");
    for (Check c : {Check::SearchSound, Check::FeedSound, Check::ServerOnly, Check::NoWelcome, Check::AutoLogin,
                    Check::NetPhone, Check::HideContacts})
        EXPECT_FALSE(form.Checked(c));
    EXPECT_EQ(Setting(s::kKeyFontSize), "<absent>");  // opening writes nothing

    EXPECT_TRUE(form.Save(""));
    // Save writes colours as decimal text: 0xFFFFF0 is 16777200.
    EXPECT_EQ(Setting(s::kKeyBackColor), "16777200");
    EXPECT_EQ(Setting(s::kKeyFontColor), "0");
    EXPECT_EQ(Setting(s::kKeyFontSize), "15");
    EXPECT_EQ(Setting(s::kKeyFontType), "黑体");
    // An empty server argument is stored as an empty value, not left absent.
    EXPECT_EQ(Setting(s::kKeyYjServer), "");
}

TEST_F(SettingsFormTest, StoredValuesReadBackAndUnknownFaceIsKept) {
    settings_->Write(s::kSectionSetting, s::kKeyBackColor, "255");
    settings_->Write(s::kSectionSetting, s::kKeyFontColor, "16711680");
    settings_->Write(s::kSectionSetting, s::kKeyFontSize, "22");
    settings_->Write(s::kSectionSetting, s::kKeyFontType, "Comic Sans");
    settings_->Write(s::kSectionSetting, s::kKeyYjServer, Base64EncodeText("应急.example.cn"));
    settings_->Write(s::kSectionSetting, s::kKeyChNet, "中国电信");
    SettingsForm form(*settings_);
    form.Load();
    EXPECT_EQ(form.backColor, 255);
    EXPECT_EQ(form.fontColor, 16711680);
    EXPECT_EQ(form.fontSize, 22);
    // A face the dialog does not list is kept as stored rather than replaced by the default.
    EXPECT_EQ(form.fontFace, "Comic Sans");
    // The server is stored in Base64 and Load decodes it, so the field holds plain text.
    EXPECT_EQ(form.emergencyServer, "应急.example.cn");
    EXPECT_EQ(form.network, "中国电信");
    EXPECT_TRUE(form.Save(form.emergencyServer));
    EXPECT_EQ(Setting(s::kKeyFontType), "Comic Sans");
    EXPECT_EQ(Base64DecodeText(Setting(s::kKeyYjServer)), "应急.example.cn");
}

TEST_F(SettingsFormTest, SizesOutsideTheSliderComeToRestAtItsEnds) {
    // Stored sizes are brought into the range 12 to 40: 99 becomes 40, while 3, -7 and the
    // non-number "abc" all come out as 12.
    const std::pair<const char*, int> cases[] = {{"99", 40}, {"3", 12}, {"-7", 12}, {"abc", 12}, {"40", 40}};
    for (const auto& [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        settings_->Write(s::kSectionSetting, s::kKeyFontSize, stored);
        SettingsForm form(*settings_);
        form.Load();
        EXPECT_EQ(form.fontSize, shown);
    }
}

TEST_F(SettingsFormTest, ServerWithoutDotIsRefusedButTheRestIsSaved) {
    settings_->Write(s::kSectionSetting, s::kKeyYjServer, Base64EncodeText("old.example"));
    SettingsForm form(*settings_);
    form.Load();
    form.fontSize = 18;
    form.fontFace = "宋体";
    form.backColor = 0x00FF00;
    // A server without a dot makes Save return false, yet the other fields are still written and
    // the old server stays.
    EXPECT_FALSE(form.Save("localhost"));
    EXPECT_EQ(Setting(s::kKeyFontSize), "18");
    EXPECT_EQ(Setting(s::kKeyFontType), "宋体");
    // 0x00FF00 is 65280 in decimal.
    EXPECT_EQ(Setting(s::kKeyBackColor), "65280");
    EXPECT_EQ(Base64DecodeText(Setting(s::kKeyYjServer)), "old.example");

    // An emptied edit is written empty.
    EXPECT_TRUE(form.Save(""));
    EXPECT_EQ(Setting(s::kKeyYjServer), "");
}

TEST_F(SettingsFormTest, ServerOnlyNeedsAServerToBeTurnedOn) {
    SettingsForm form(*settings_);
    form.Load();
    // Turning on needs a server containing a dot; a refused click writes nothing at all.
    EXPECT_FALSE(form.ClickServerOnly(true, ""));
    EXPECT_EQ(Setting(s::kKeyServer), "<absent>");
    EXPECT_FALSE(form.ClickServerOnly(true, "nodot"));
    EXPECT_EQ(Setting(s::kKeyServer), "<absent>");
    EXPECT_TRUE(form.ClickServerOnly(true, "yj.example.cn"));
    EXPECT_EQ(Setting(s::kKeyServer), "1");
    // Turning it off needs no server: the box and the file agree.
    EXPECT_TRUE(form.ClickServerOnly(false, ""));
    EXPECT_EQ(Setting(s::kKeyServer), "0");
}

TEST_F(SettingsFormTest, ChecksNetworkAndSkinAreWrittenAtOnce) {
    SettingsForm form(*settings_);
    form.Load();
    form.ClickCheck(Check::SearchSound, true);
    form.ClickCheck(Check::FeedSound, true);
    form.ClickCheck(Check::NoWelcome, true);
    form.ClickCheck(Check::NetPhone, true);
    form.ClickCheck(Check::HideContacts, true);
    // Each click is written at once, with no Save; the last click on a box wins, so FeedSound ends
    // at "0".
    form.ClickCheck(Check::FeedSound, false);
    EXPECT_EQ(Setting(s::kKeySound), "1");
    EXPECT_EQ(Setting(s::kKeySound2), "0");
    EXPECT_EQ(Setting(s::kKeyWelcome), "1");
    EXPECT_EQ(Setting(s::kKeyNetPhone), "1");
    // The HideContacts box is stored under the kKeyPwd key.
    EXPECT_EQ(Setting(s::kKeyPwd), "1");
    form.ChooseNetwork("中国网通");
    EXPECT_EQ(Setting(s::kKeyChNet), "中国网通");
    form.ChooseSkin(2);
    EXPECT_EQ(form.Skin(), "2");
    form.ChooseSkin(7);
    // Skin 7 is not accepted, so the earlier choice of "2" stays.
    EXPECT_EQ(form.Skin(), "2");
    // Only "1" ticks a box.
    settings_->Write(s::kSectionSetting, s::kKeySound, "yes");
    // Checked reads the file each time, so a value written behind the form shows at once, and only
    // "1" ticks the box.
    EXPECT_FALSE(form.Checked(Check::SearchSound));
}

TEST_F(SettingsFormTest, AutomaticLoginIsTheLoginDialogsFlag) {
    SettingsForm form(*settings_);
    // The click works without Load and writes both the [UserInfo] flag and the [Setting] copy.
    form.ClickCheck(Check::AutoLogin, true);
    EXPECT_EQ(settings_->Read(s::kSectionUserInfo, s::kKeyUserAutoLogin, ""), "1");
    EXPECT_EQ(Setting(s::kKeyAutoLogin), "1");
    EXPECT_TRUE(ReadAutoLogin(*settings_));

    // The login dialog's own click is seen here, "yes" included.
    settings_->Write(s::kSectionUserInfo, s::kKeyUserAutoLogin, "yes");
    // For this box, unlike the others, the [UserInfo] value "yes" also counts as ticked.
    EXPECT_TRUE(form.Checked(Check::AutoLogin));
    WriteAutoLogin(*settings_, false);
    EXPECT_FALSE(form.Checked(Check::AutoLogin));
    EXPECT_EQ(Setting(s::kKeyAutoLogin), "0");
    // An older file with only the [Setting] copy on does not log in.
    settings_->Write(s::kSectionSetting, s::kKeyAutoLogin, "1");
    // ReadAutoLogin looks only at [UserInfo], so the [Setting] copy on its own does not turn
    // automatic login on.
    EXPECT_FALSE(ReadAutoLogin(*settings_));
}

}  // namespace
}  // namespace tarvo
