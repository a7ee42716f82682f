#pragma once
// The preferences' commands in the main window: "设置" (1022) and "系统设置"
// (32777) open the settings dialog; "多地区定制" (1002) drops the menu with
// 101 (the multi-area dialog) and 102 (the stored choice again).
#include <QObject>
#include <QPointer>
#include <string>

#include "gui/feed/MainWindow.h"

class QMenu;

namespace tarvo {

class MultiAreaDialog;

// The multi-area dialog of the window: opened modeless, one at a time (a
// second request brings the open one forward). Nothing before a login;
// null then. Also what "搜索方式三" (7316) opens.
MultiAreaDialog* OpenMultiAreaDialog(MainWindow& window);
// Makes a "+"-joined choice the window's site list and starts its listing
// anew (the view mode stays).
void ApplyMultiArea(MainWindow& window, const std::string& value);

class PrefsController : public QObject, public Feature {
    Q_OBJECT
public:
    static constexpr int kCmdSettingsButton = 1022;
    static constexpr int kCmdSettings = 32777;
    static constexpr int kCmdMultiAreaButton = 1002;
    static constexpr int kCmdMultiAreaDialog = 101;
    static constexpr int kCmdMultiAreaStored = 102;

    explicit PrefsController(MainWindow& window);

    // "系统设置", after a login.
    void OpenSettings();
    // The menu of button 1002, built afresh (the stored choice read now).
    QMenu* BuildMultiAreaMenu();
    // 102: the departure listing of the stored choice.
    void ApplyStoredMultiArea();

    void Shutdown() override;

private:
    MainWindow& window_;
    QPointer<QMenu> menu_;
    std::string multiAreaValue_;
};

}  // namespace tarvo
