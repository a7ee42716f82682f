#pragma once
// The web tools in the main window: the tools menu "常用工具(&T)" (pages and
// the desktop's calculator and text editor), the value-added menu
// "增值服务(&M)", "地区分站" (7355), "用户资料" (32776) and the tray menu's
// "打开本地网站地址" (7373) and "进入我的会员中心" (7374).
#include <string>

#include "gui/feed/MainWindow.h"

namespace tarvo {

struct SelectedPosting;

// "发送短信" (7376) for a posting: the SMS page with its text and contact, for
// a logged-in member (never a guest). The row menus and the detail view call
// it with the posting the command was given on.
void OpenSmsPage(MainWindow& window, const std::string& postingText, const std::string& contactText);
void OpenSmsPage(MainWindow& window, const SelectedPosting& posting);

class ToolsController : public Feature {
public:
    explicit ToolsController(MainWindow& window);

    void OpenRegionalSite();   // 7355 and 7373
    void OpenMemberCentre();   // 7374
    void OpenMemberData();     // 32776

private:
    bool MemberSession() const;

    MainWindow& window_;
};

}  // namespace tarvo
