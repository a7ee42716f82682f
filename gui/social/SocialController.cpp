/*
 * Connects the main window's posting and friend interactions to SocialService requests. The
 * constructor builds the row and friend menus and installs four window hooks. A right-click stores
 * the posting in menuPosting_ or the friend's record id in menuFriend_ before the menu pops up,
 * and each action later runs RunRowCommand or RunFriendCommand on that stored value. Service
 * replies come back as callbacks that update the friends list, the status message or the grid.
 * Shutdown, also run by the destructor, stops the service, clears the hooks so the window no
 * longer calls back here, and deletes an open detail view.
 */
#include "gui/social/SocialController.h"

#include <QMenu>

#include "core/app/AppObject.h"
#include "core/social/ChatText.h"
#include "core/social/Contact.h"
#include "core/social/SocialRequests.h"
#include "gui/feed/InfoDetailDialog.h"
#include "gui/publish/PublishController.h"
#include "gui/social/ChatController.h"
#include "gui/social/ContactActions.h"
#include "gui/tools/ToolsController.h"
#include "gui/widgets/NoticeBox.h"
#include "gui/widgets/QuestionBox.h"

namespace tarvo {

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

ChatPartner PartnerOf(const SelectedPosting& p) { return ChatPartner{p.company, p.qq, p.netPhone, p.poster}; }

}  // namespace

SocialController::SocialController(MainWindow& window)
    : window_(window),
      service_(window.App().GetTransport(), [&app = window.App()] { return app.ServiceHost(); },
               window.GetDispatcher(), window.Tasks()) {
    BuildMenus();
    // A double-click ignores the row index and opens whatever the window reports as selected.
    window_.SetDetailViewHook([this](int) { OpenDetail(window_.Selected()); });
    window_.SetRowMenuHook([this](int row, int menuId, const QPoint& pos) { OnRowMenu(row, menuId, pos); });
    window_.SetFriendsLoadHook([this] { LoadFriends(); });
    window_.SetFriendMenuHook([this](const std::string& recordId, const QPoint& pos) { OnFriendMenu(recordId, pos); });
}

SocialController::~SocialController() { Shutdown(); }

void SocialController::Shutdown() {
    // The flag makes Shutdown run once: the destructor calls it again after an explicit shutdown,
    // and the service and hooks are released only the first time.
    if (shutDown_) return;
    shutDown_ = true;
    service_.Shutdown();
    window_.SetDetailViewHook({});
    window_.SetRowMenuHook({});
    window_.SetFriendsLoadHook({});
    window_.SetFriendMenuHook({});
    // detail_ is a QPointer, so it reads null once the dialog has closed and deleted itself; only
    // a view that is still open is deleted here.
    if (detail_) delete detail_.data();
}

// A member session is a logged-in, non-guest one; most row commands that act for the member
// require it.
bool SocialController::MemberSession() const { return window_.LoggedIn() && !window_.IsGuest(); }

// ---------------------------------------------------------------------------
// Menus

QMenu* SocialController::NewMenu(int id) {
    auto* menu = new QMenu(&window_);
    // Object names such as "menu216" or "act7335" let a menu or action be found by its id.
    menu->setObjectName(QStringLiteral("menu%1").arg(id));
    return menu;
}

void SocialController::AddAction(QMenu* menu, int id, const char* text, std::function<void()> slot) {
    QAction* action = menu->addAction(U(text));
    action->setObjectName(QStringLiteral("act%1").arg(id));
    // The slot is moved into the connection's lambda, so each action owns its callback; the
    // connection uses this controller as context and ends with it.
    connect(action, &QAction::triggered, this, [slot = std::move(slot)] { slot(); });
}

void SocialController::BuildMenus() {
    struct Entry {
        int id;
        const char* text;
    };
    // Menu 216 (region feeds) and 218 (favourites) share their commands but
    // for the second one; 217 is the member's own postings.
    const Entry feed[] = {{kCmdFeedView, "查看信息"},     {kCmdCollect, "收藏信息"},
                          {kCmdFeedAddFriend, "加为好友"}, {kCmdFeedChat, "网内聊天"},
                          {kCmdFeedQq, "ＱＱ聊天"},        {kCmdFeedNetPhone, "网络电话"},
                          {kCmdFeedPosterPage, "发布者资料"}, {kCmdSms, "发送短信"}};
    const Entry favourites[] = {{kCmdFavView, "查看信息"},     {kCmdUncollect, "取消收藏"},
                                {kCmdFavAddFriend, "加为好友"}, {kCmdFavChat, "网内聊天"},
                                {kCmdFavQq, "ＱＱ聊天"},        {kCmdFavNetPhone, "网络电话"},
                                {kCmdFavPosterPage, "发布者资料"}, {kCmdSms, "发送短信"}};
    const Entry own[] = {{kCmdOwnView, "查看信息"},
                         {kCmdMarkClosed, "设为成交"},
                         {kCmdDeletePosting, "删除信息"},
                         {kCmdOwnPage, "我的资料"},
                         {kCmdSms, "发送短信"}};
    auto fill = [this](QMenu* menu, const auto& entries) {
        for (const Entry& e : entries) {
            // The view first, the member's pages and the SMS page apart.
            if (e.id == kCmdFeedPosterPage || e.id == kCmdFavPosterPage || e.id == kCmdOwnPage ||
                (e.id == kCmdSms && menu->actions().size() > 1)) {
                // Checking the last action keeps two separators from stacking. The feed menu comes
                // out as view | five commands | "发布者资料" | "发送短信", and the own menu as view |
                // "设为成交", "删除信息" | "我的资料" | "发送短信".
                if (!menu->actions().last()->isSeparator()) menu->addSeparator();
            }
            const int id = e.id;
            // Only the command id is captured; the posting is read from menuPosting_ when the
            // action fires.
            AddAction(menu, id, e.text, [this, id] { RunRowCommand(id); });
            if (id == kCmdFeedView || id == kCmdFavView || id == kCmdOwnView) menu->addSeparator();
        }
    };
    rowMenus_[kMenuFeed] = NewMenu(kMenuFeed);
    fill(rowMenus_[kMenuFeed], feed);
    rowMenus_[kMenuFavourites] = NewMenu(kMenuFavourites);
    fill(rowMenus_[kMenuFavourites], favourites);
    rowMenus_[kMenuOwn] = NewMenu(kMenuOwn);
    fill(rowMenus_[kMenuOwn], own);

    friendMenu_ = NewMenu(kMenuFriend);
    const Entry friends[] = {{kCmdFriendPostings, "配货信息"}, {kCmdDeleteFriend, "删除好友"},
                             {kCmdFriendPage, "好友资料"},     {kCmdFriendChat, "网内聊天"},
                             {kCmdFriendQq, "ＱＱ聊天"},       {kCmdFriendNetPhone, "网络电话"}};
    for (const Entry& e : friends) {
        const int id = e.id;
        // menuFriend_ is read when the action fires, so it is the record id stored when this menu
        // was last opened.
        AddAction(friendMenu_, id, e.text, [this, id] { RunFriendCommand(id, menuFriend_); });
    }
}

// An unknown id gives null, which OnRowMenu treats as no menu to show.
QMenu* SocialController::RowMenu(int menuId) const {
    auto it = rowMenus_.find(menuId);
    return it == rowMenus_.end() ? nullptr : it->second;
}

void SocialController::OnRowMenu(int, int menuId, const QPoint& globalPos) {
    QMenu* menu = RowMenu(menuId);
    // After Shutdown no menu opens. The row index is unused because the posting comes from the
    // window's selection.
    if (!menu || shutDown_) return;
    // The commands act on the posting as it was when the menu opened: the
    // grid may roll on while the menu is up.
    menuPosting_ = window_.Selected();
    menu->popup(globalPos);
}

void SocialController::RunRowCommand(int command) {
    // Taken by value, so the command keeps its posting even if menuPosting_ is replaced before the
    // command finishes.
    const SelectedPosting posting = menuPosting_;
    QWidget* parent = &window_;
    // View, collect, the poster page, delete and SMS skip the member-session check here.
    // PosterPage does its own login and guest check instead.
    switch (command) {
        case kCmdFeedView:
        case kCmdFavView:
        case kCmdOwnView: OpenDetail(posting); return;
        case kCmdCollect: Collect(posting); return;
        case kCmdUncollect:
            if (MemberSession()) Uncollect(posting);
            return;
        case kCmdFeedAddFriend:
        case kCmdFavAddFriend:
            if (MemberSession()) AddFriend(posting, parent);
            return;
        case kCmdFeedChat:
        case kCmdFavChat:
            if (MemberSession()) OpenChatWith(posting);
            return;
        case kCmdFeedQq:
        case kCmdFavQq:
            if (MemberSession()) QqChat(window_, parent, posting.qq, true);
            return;
        case kCmdFeedNetPhone:
        case kCmdFavNetPhone:
            if (MemberSession()) NetPhoneCall(window_, parent, posting.netPhone);
            return;
        case kCmdFeedPosterPage:
        case kCmdFavPosterPage: PosterPage(posting, true, parent); return;
        case kCmdMarkClosed:
            if (MemberSession()) MarkClosed(posting);
            return;
        case kCmdDeletePosting: DeleteOwnPosting(posting); return;
        case kCmdOwnPage:
            // The own page uses the logged-in member's id from the profile, not the posting's
            // poster.
            if (MemberSession()) MemberPage(window_, std::to_string(window_.Profile().memberId));
            return;
        case kCmdSms: OpenSmsPage(window_, posting); return;
        default: return;
    }
}

// ---------------------------------------------------------------------------
// Postings

InfoDetailDialog* SocialController::OpenDetail(const SelectedPosting& posting) {
    if (shutDown_ || posting.Empty()) return nullptr;
    if (detail_) delete detail_.data();  // one view at a time; a second open replaces it
    // Each callback captures the posting by value, so the view acts on the posting it was opened
    // for after the grid's selection moves. The callbacks also capture this, and Shutdown deletes
    // the view before the controller goes.
    InfoDetailDialog::Context context{
        window_.Tasks(),
        window_.GetDispatcher(),
        [this, posting] { Collect(posting); },
        [this, posting](QWidget* parent) { AddFriend(posting, parent); },
        [this, posting] { OpenChatWith(posting); },
        [this, posting](QWidget* parent) { QqChat(window_, parent, posting.qq, true); },
        [this, posting](QWidget* parent) { NetPhoneCall(window_, parent, posting.netPhone); },
        [this, posting] { OpenSmsPage(window_, posting); },
        [this, posting] { MemberPage(window_, posting.poster); },
    };
    auto* dialog = new InfoDetailDialog(posting, window_.IsGuest(), std::move(context), &window_);
    // With WA_DeleteOnClose the dialog frees itself when closed, after which detail_ reads null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Modal for the member, without a nested event loop for the caller.
    dialog->setWindowModality(Qt::ApplicationModal);
    detail_ = dialog;
    dialog->show();
    // The returned pointer is only valid while the view stays open, because the dialog deletes
    // itself on close.
    return dialog;
}

void SocialController::Collect(const SelectedPosting& posting, std::function<void(bool)> collected) {
    // A posting without an id sends no request and never calls `collected`.
    if (posting.id.empty()) return;
    service_.Collect(posting.id, window_.Profile().memberId,
                     [this, collected = std::move(collected)](FavouriteOutcome outcome) {
                         window_.ShowMessage(U(outcome.message));
                         // The message is shown whether or not `collected` was given; ok is what
                         // the service reported.
                         if (collected) collected(outcome.ok);
                     });
}

void SocialController::Uncollect(const SelectedPosting& posting) {
    if (posting.id.empty()) return;
    // The row goes whatever the service answers.
    window_.Engine().RemovePosting(posting.id);
    service_.Uncollect(posting.id, window_.Profile().memberId, [this](FavouriteOutcome outcome) {
        window_.ShowMessage(U(outcome.message));
    });
}

void SocialController::AddFriend(const SelectedPosting& posting, QWidget* parent) {
    // The session check is repeated here because the detail view calls AddFriend directly, not
    // through RunRowCommand.
    if (!MemberSession() || !CanAddFriend(posting.poster)) return;
    if (!QuestionBox::Ask(parent, U(kQuestionTitle), Q(AddFriendQuestion(posting.poster, posting.company)))) return;
    const long ownId = window_.Profile().memberId;
    // The check runs only after the member has confirmed, against the friends list held here. Any
    // result other than kSend ends with its refusal text in a notice.
    const AddFriendCheck check = CheckAddFriend(posting.poster, posting.company, ownId, friends_);
    if (check != AddFriendCheck::kSend) {
        NoticeBox::Show(parent, Q(AddFriendRefusal(check, posting.poster, posting.company)));
        return;
    }
    // The record id stays empty until a kAdded reply fills it in from the service.
    FriendRow candidate{"", posting.company, posting.qq, posting.netPhone, posting.poster};
    // The answer may come after the view that asked has closed: it is shown
    // over the main window.
    service_.AddFriend(candidate, ownId, [this, candidate](AddFriendReply reply) {
        switch (reply.kind) {
            case AddFriendReply::Kind::kNetworkError: window_.ShowMessage(U(kAddFriendNetworkMessage)); return;
            case AddFriendReply::Kind::kNoRecord: window_.ShowMessage(U(kAddFriendNoRecordMessage)); return;
            // kOther shows nothing.
            case AddFriendReply::Kind::kOther: return;
            case AddFriendReply::Kind::kAdded: {
                FriendRow row = candidate;
                row.recordId = reply.recordId;
                // The list is redrawn only when Append reports that the row went in.
                if (friends_.Append(std::move(row))) ShowFriends();
                return;
            }
        }
    });
}

void SocialController::OpenChatWith(const SelectedPosting& posting) {
    // If the window has no ChatController feature, nothing happens.
    if (auto* chat = window_.FindFeature<ChatController>()) chat->OpenChat(PartnerOf(posting));
}

void SocialController::PosterPage(const SelectedPosting& posting, bool guestMessage, QWidget* parent) {
    // When logged out nothing is shown, even with guestMessage.
    if (!window_.LoggedIn()) return;
    if (window_.IsGuest()) {
        if (guestMessage) NoticeBox::Show(parent, U(kNoMemberPageRightMessage));
        return;
    }
    MemberPage(window_, posting.poster);
}

void SocialController::MarkClosed(const SelectedPosting& posting) {
    if (posting.id.empty()) return;
    FeedTable& table = window_.Table();
    // The flag of the row as the grid holds it now, else as the menu saw it.
    bool alreadyClosed = posting.closed == "1";
    std::vector<int> rows;
    // Every grid row with this id is collected for the rebuild, and the closed flag of the last
    // match overrides the menu's copy.
    for (int row = 0; row < table.RowCount(); ++row) {
        const FeedRow* cells = table.RowAt(row);
        if (!cells || (*cells)[kColId] != posting.id) continue;
        rows.push_back(row);
        alreadyClosed = (*cells)[kColClosed] == "1";
    }
    // An already closed posting changes nothing. For example, if the menu saw closed "0" but the
    // grid row now holds "1", the method stops here.
    if (alreadyClosed) return;
    // Database, resend list and then the request. No callback is passed, so the local changes do
    // not wait for the service's answer.
    window_.Database().MarkClosed(posting.id);
    StopResending(posting.id);
    service_.MarkClosed(posting.id, window_.Profile().memberId);
    // IsListed keeps a second copy of the id out of the closed list.
    if (!IsListed(table.ClosedList(), posting.id)) table.AppendClosed(posting.id);
    // Column 13 follows the closed list, and the text takes the closed mark.
    for (int row : rows) table.RebuildRowText(row);
    // The visible rows are refreshed and redrawn so that rows already on screen show the rebuilt
    // text.
    window_.Engine().RefreshVisibleRows();
    window_.Redraw();
}

void SocialController::StopResending(const std::string& postingId) {
    // A deal that is closed or a posting taken back must not be published
    // again by the next resend.
    if (auto* publish = window_.FindFeature<PublishController>()) publish->Resends().RemoveEntry(postingId);
}

void SocialController::DeleteOwnPosting(const SelectedPosting& posting) {
    if (posting.id.empty()) return;
    // Locally first: the row and the history entry go even when the service
    // cannot be reached.
    window_.Database().DeleteByServiceId(posting.id);
    StopResending(posting.id);
    window_.Engine().RemovePosting(posting.id);
    // No callback is passed: nothing is shown, whatever the service answers.
    service_.DeletePosting(posting.id, window_.Profile().memberId);
}

// ---------------------------------------------------------------------------
// Friends

void SocialController::LoadFriends() {
    if (!MemberSession()) return;
    // Guests and logged-out sessions never load friends.
    service_.LoadFriends(window_.Profile().memberId, [this](std::vector<FriendRow> rows) {
        // A friend added while the list was on its way stays.
        FriendsList loaded;
        loaded.Replace(std::move(rows));
        // The service's rows come first, then each row held before the answer arrived, added
        // through Append.
        for (const FriendRow& added : friends_.Rows()) loaded.Append(added);
        friends_ = std::move(loaded);
        ShowFriends();
    });
}

void SocialController::ShowFriends() {
    std::vector<MainWindow::FriendItem> items;
    items.reserve(friends_.Rows().size());
    // Only the record id, name and member id reach the window; QQ and net-phone numbers stay here
    // for the commands.
    for (const FriendRow& f : friends_.Rows()) items.push_back({f.recordId, f.name, f.memberId});
    window_.SetFriends(items);
}

void SocialController::OnFriendMenu(const std::string& recordId, const QPoint& globalPos) {
    // A record no longer in the list opens no menu, for example one deleted while the window still
    // shows it.
    if (shutDown_ || !friends_.FindRecord(recordId)) return;
    menuFriend_ = recordId;
    friendMenu_->popup(globalPos);
}

void SocialController::DeleteFriend(const std::string& recordId) {
    const std::optional<FriendRow> found = friends_.FindRecord(recordId);
    if (!found) return;
    if (!QuestionBox::Ask(&window_, U(kQuestionTitle), Q(DeleteFriendQuestion(found->memberId, found->name)))) return;
    // The row is removed only after the service confirms; a refusal keeps the row and shows the
    // failure message.
    service_.DeleteFriend(found->recordId, [this, recordId](bool deleted) {
        if (!deleted) {
            window_.ShowMessage(U(kDeleteFriendFailedMessage));
            return;
        }
        // The captured id is looked up again, so a list reloaded in the meantime is searched
        // afresh.
        if (friends_.RemoveRecord(recordId)) ShowFriends();
    });
}

void SocialController::RunFriendCommand(int command, const std::string& recordId) {
    // Every friend command needs a member session. The lookup by record id means a friend removed
    // after the menu opened does nothing.
    if (!MemberSession()) return;
    const std::optional<FriendRow> f = friends_.FindRecord(recordId);
    if (!f) return;
    switch (command) {
        case kCmdFriendPostings: window_.ListFriendPostings(f->name, f->memberId); return;
        case kCmdDeleteFriend: DeleteFriend(f->recordId); return;
        case kCmdFriendPage: MemberPage(window_, f->memberId); return;
        case kCmdFriendChat:
            if (auto* chat = window_.FindFeature<ChatController>())
                chat->OpenChat(ChatPartner{f->name, f->qq, f->netPhone, f->memberId});
            return;
        // The main window carries the messages for friend commands, since the menu has no other
        // parent.
        case kCmdFriendQq: QqChat(window_, &window_, f->qq, false); return;
        case kCmdFriendNetPhone: NetPhoneCall(window_, &window_, f->netPhone); return;
        default: return;
    }
}

}  // namespace tarvo
