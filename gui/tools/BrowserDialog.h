#pragma once
// "浏览": one service page in a light HTML pane below a narrow strip. The page
// kind decides what is shown and the window title (see core/tools/
// BrowserPage.h); links on the page open in the desktop's browser.
//
//   BrowserDialog::Open(window, kBrowserMemberInfo, args);   // modeless
//   BrowserDialog::OpenMemberPage(window, posterId);         // the same, for kind 9
#include <QDialog>
#include <string>

#include "core/tools/BrowserPage.h"

class QComboBox;
class QLabel;

namespace tarvo {

class HtmlPane;
class Launcher;
class MainWindow;
class Transport;

class BrowserDialog : public QDialog {
    Q_OBJECT
public:
    // The strip above the page, in pixels.
    static constexpr int kStripHeight = 30;

    // Shows `page` (fetched through `transport`; links go to `launcher`).
    BrowserDialog(Transport& transport, Launcher& launcher, BrowserPage page, QWidget* parent = nullptr);

    // Opens the page of `kind` for the main window, the hosts taken from the
    // application object at this moment. Modeless (the default): a window of
    // its own with a task-bar button, closed and destroyed with the main
    // window or when the member closes it; the dialog is returned. Modal:
    // runs until closed and returns null.
    static BrowserDialog* Open(MainWindow& window, int kind, const BrowserPageArgs& args, bool modal = false);
    // Kind 9 for a member id (a posting's poster, or the member's own).
    static BrowserDialog* OpenMemberPage(MainWindow& window, const std::string& memberId);

    const BrowserPage& Page() const { return page_; }
    HtmlPane* Pane() const { return pane_; }
    // Kind 2 only, else null.
    QComboBox* UserTypeChooser() const { return userType_; }

private:
    BrowserPage page_;
    HtmlPane* pane_ = nullptr;
    QComboBox* userType_ = nullptr;
    QLabel* address_ = nullptr;
};

}  // namespace tarvo
