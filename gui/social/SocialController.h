#pragma once
// Acting on a posting and on friends in the main window: the detail view on
// a double-click, the row menus of the feed grid (216 region feeds, 217 own
// postings, 218 favourites), the friends list under "好友列表" with its menu
// 200, and the commands behind them: collect and uncollect, add and delete
// a friend, mark an own posting closed or delete it, chat, QQ, net phone,
// member pages and the SMS page. Requests run on workers (SocialService);
// their outcomes come back to the window here.
//
// The entry points that take a posting (OpenDetail, Collect, AddFriend,
// OpenChatWith, ...) are also what a search pane calls for its rows.
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/feed/SelectedPosting.h"
#include "core/social/FriendsList.h"
#include "core/social/SocialService.h"
#include "gui/feed/InfoDetailDialog.h"
#include "gui/feed/MainWindow.h"

class QMenu;

namespace tarvo {

class SocialController : public QObject, public Feature {
    Q_OBJECT
public:
    // Row menus and their commands.
    static constexpr int kMenuFeed = 216;
    static constexpr int kMenuOwn = 217;
    static constexpr int kMenuFavourites = 218;
    static constexpr int kMenuFriend = 200;
    enum Command : int {
        kCmdFriendPostings = 7328, kCmdDeleteFriend = 7329, kCmdFriendPage = 7330,
        kCmdFriendChat = 7331, kCmdFriendQq = 7332, kCmdFriendNetPhone = 7333,
        kCmdFeedView = 7334, kCmdCollect = 7335, kCmdFeedAddFriend = 7336, kCmdFeedChat = 7337,
        kCmdFeedQq = 7338, kCmdFeedNetPhone = 7339,
        kCmdOwnView = 7340, kCmdMarkClosed = 7341, kCmdDeletePosting = 7342,
        kCmdFavView = 7343, kCmdUncollect = 7344, kCmdFavAddFriend = 7345, kCmdFavChat = 7346,
        kCmdFavQq = 7347, kCmdFavNetPhone = 7348,
        kCmdFeedPosterPage = 7349, kCmdFavPosterPage = 7350, kCmdOwnPage = 7351,
        kCmdSms = 7376,
    };

    explicit SocialController(MainWindow& window);
    ~SocialController() override;
    void Shutdown() override;

    // ---- Postings ---------------------------------------------------------
    // "查看信息" for the posting (nothing for a posting without display text).
    InfoDetailDialog* OpenDetail(const SelectedPosting& posting);
    InfoDetailDialog* OpenDetailDialog() const { return detail_.data(); }
    // The outcome is shown; `collected`, when given, hears whether the
    // service added the favourite ("SetOK").
    void Collect(const SelectedPosting& posting, std::function<void(bool)> collected = {});
    void Uncollect(const SelectedPosting& posting);
    // `parent` carries the question and the messages.
    void AddFriend(const SelectedPosting& posting, QWidget* parent);
    void OpenChatWith(const SelectedPosting& posting);
    // The poster's member page; in a guest session the refusal instead
    // (`guestMessage`), or nothing.
    void PosterPage(const SelectedPosting& posting, bool guestMessage, QWidget* parent);
    void MarkClosed(const SelectedPosting& posting);
    void StopResending(const std::string& postingId);
    void DeleteOwnPosting(const SelectedPosting& posting);

    // ---- Friends ------------------------------------------------------------
    const FriendsList& Friends() const { return friends_; }
    void LoadFriends();
    void DeleteFriend(const std::string& recordId);
    // The friend's menu command `command` (7328..7333) on the friend record.
    void RunFriendCommand(int command, const std::string& recordId);

    // The menus, for the window's right-clicks (and tests).
    QMenu* RowMenu(int menuId) const;
    QMenu* FriendMenu() const { return friendMenu_; }
    // The posting the open row menu acts on.
    const SelectedPosting& MenuPosting() const { return menuPosting_; }

private:
    bool MemberSession() const;
    void BuildMenus();
    QMenu* NewMenu(int id);
    void AddAction(QMenu* menu, int id, const char* text, std::function<void()> slot);
    void OnRowMenu(int row, int menuId, const QPoint& globalPos);
    void OnFriendMenu(const std::string& recordId, const QPoint& globalPos);
    void ShowFriends();
    void RunRowCommand(int command);

    MainWindow& window_;
    SocialService service_;
    FriendsList friends_;
    std::map<int, QMenu*> rowMenus_;
    QMenu* friendMenu_ = nullptr;
    SelectedPosting menuPosting_;
    std::string menuFriend_;  // record id of the friend the menu was opened on
    QPointer<InfoDetailDialog> detail_;
    bool shutDown_ = false;
};

}  // namespace tarvo
