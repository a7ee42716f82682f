#pragma once
// Searching from the main window: the buttons "搜索1" (1005), "搜索2" (1006)
// and "快查" (1010), the entries "搜索方式一" (7256), "搜索方式二" (32793) and
// "搜索方式三" (7316) of the search menu, the dialogs they open, and the
// results pane below the feed with its rows' commands: the detail view and
// the chat, QQ and net-phone columns on a double-click, menu 219 "搜索大盘信息"
// on a right-click. The member's own accepted postings are echoed in the pane.
#include <QObject>
#include <QPointer>
#include <string>

#include "core/feed/SelectedPosting.h"
#include "core/search/SearchForms.h"
#include "core/search/SearchRequest.h"
#include "gui/feed/MainWindow.h"

class QMenu;

namespace tarvo {

class RouteSearchDialog;
class SearchDialog;
class SearchResultsWindow;
struct PendingPosting;

class SearchController : public QObject, public Feature {
    Q_OBJECT
public:
    static constexpr int kCmdSearch1Button = 1005;
    static constexpr int kCmdSearch2Button = 1006;
    static constexpr int kCmdQuickSearchButton = 1010;
    static constexpr int kCmdSearch1 = 7256;   // "搜索方式一"
    static constexpr int kCmdSearch2 = 32793;  // "搜索方式二"
    static constexpr int kCmdSearch3 = 7316;   // "搜索方式三"
    static constexpr int kMenuPane = 219;
    enum PaneCommand : int {
        kCmdView = 7334, kCmdCollect = 7335, kCmdAddFriend = 7336, kCmdChat = 7337,
        kCmdQq = 7338, kCmdNetPhone = 7339, kCmdPosterPage = 7349, kCmdSms = 7376,
    };

    explicit SearchController(MainWindow& window);
    ~SearchController() override;
    void Shutdown() override;

    // New modeless dialogs, centred on the screen; null before a login.
    SearchDialog* OpenSearchDialog();
    RouteSearchDialog* OpenRouteSearchDialog();

    // A search from a dialog or the quick search: it becomes the current
    // search and the pane shows its results.
    void Submit(const SearchRequest& request);
    // "快查": the chosen text searched for nationwide.
    void QuickSearch(const std::string& text);
    const SearchRequest& CurrentSearch() const { return current_; }

    // What the search origin is made from, as the main window stands now.
    SearchOriginInputs OriginInputs() const;

    SearchResultsWindow* Pane() const;
    QMenu* PaneMenu() const { return paneMenu_; }
    // The posting the open pane menu acts on.
    const SelectedPosting& MenuPosting() const { return menuPosting_; }
    void RunPaneCommand(int command);

private:
    template <class Dialog>
    Dialog* OpenDialog();
    void BuildPaneMenu();
    // Copies the pane's row into the main window's selected posting and the
    // recently-viewed list.
    SelectedPosting SelectRow(int row);
    void OnPaneDoubleClick(int row, int column);
    void OnPaneContextMenu(int row, int column, const QPoint& globalPos);
    void CollectFromPane(const SelectedPosting& posting);
    void OnPostingAccepted(const FeedRecord& record, const PendingPosting& posting);
    bool MemberSession() const;

    MainWindow& window_;
    SearchRequest current_;
    QPointer<SearchResultsWindow> pane_;
    QMenu* paneMenu_ = nullptr;
    SelectedPosting menuPosting_;
    bool shutDown_ = false;
};

}  // namespace tarvo
