#pragma once
// What the settings dialog ("系统设置") reads and writes, without the widgets.
// Check boxes, the network choice and the skin are written the moment they
// change; the colours, the font and the emergency server only on "保存".
// Every value lives in section [Setting], except the automatic-login flag,
// which is shared with the login dialog (AutoLoginFlag.h).
#include <string>
#include <vector>

namespace tarvo {

class ProfileFile;

class SettingsForm {
public:
    static constexpr int kMinFontSize = 12;
    static constexpr int kMaxFontSize = 40;
    static constexpr int kSkinCount = 3;
    // The only message of the dialog; the blanks belong to it.
    static constexpr const char* kMsgNeedServer = "      请填写应急服务器!      ";
    static constexpr const char* kPreviewText = "物流信息演示";

    enum class Check {
        SearchSound,   // "搜索信息到达时进行声音提示"   Soundtarvocom
        FeedSound,     // "即时信息到达时进行声音提示"   Sound2tarvocom
        ServerOnly,    // "只使用应急服务器(需重启程序)" servertarvocom
        NoWelcome,     // "程序启动后禁止显示欢迎页面"   welcometarvocom
        AutoLogin,     // "程序启动后进行自动登录"       the shared flag
        NetPhone,      // net-phone start               netphonetarvocom
        HideContacts,  // "禁止主界面显示联系方式..."    pwdtarvocom
    };

    explicit SettingsForm(ProfileFile& settings);

    // The dialog's opening reads, in order: colours, size, face, the check
    // boxes, the emergency server, the network.
    void Load();

    // ---- dialog state (changed by the controls, written by Save) ----------
    long backColor = 0;   // 0x00BBGGRR
    long fontColor = 0;
    int fontSize = 15;
    std::string fontFace;
    std::string network;
    std::string emergencyServer;  // as read (decoded) at Load

    bool Checked(Check check) const;

    // A click on a check box: written at once. ServerOnly goes through
    // ClickServerOnly with the server as last loaded or saved.
    void ClickCheck(Check check, bool ticked);
    // A click on "只使用应急服务器(需重启程序)" with the server edit's text.
    // Ticking needs a usable server: without one nothing is written and the
    // caller shows kMsgNeedServer and clears the box (false). Clearing the
    // box always writes "0".
    bool ClickServerOnly(bool ticked, const std::string& serverText);
    // A new network selection: written at once.
    void ChooseNetwork(const std::string& text);
    // "默认皮肤" (1), "皮肤一" (2), "皮肤二" (3): written at once.
    void ChooseSkin(int number);
    std::string Skin() const;

    // "保存": colours, size and face always; the server only when usable or
    // empty. False when the server text was refused (the caller shows
    // kMsgNeedServer; everything else is saved all the same).
    bool Save(const std::string& serverText);

    // Non-empty and containing ".".
    static bool ServerUsable(const std::string& serverText);
    // The eight faces of the documents, in list order.
    static const std::vector<std::string>& FaceList();
    static const std::vector<std::string>& NetworkList();
    static const char* KeyOf(Check check);

private:
    ProfileFile& settings_;
};

}  // namespace tarvo
