/*
 * Wires the main window's search buttons, search menu entries and quick-search handler to the
 * dialogs, and to the results pane this controller creates under the feed. Dialogs get a context
 * whose callbacks read the origin from the main window and route each search back through Submit.
 * Submit stores the request as the current search and asks the pane to show it. Double-clicks and
 * right-clicks on pane rows select the posting, then open the detail view, a contact action or the
 * pane menu, and menu commands act on the posting captured when the menu opened. Shutdown, also
 * run by the destructor, unhooks the handlers, deletes open dialogs and stops the pane, and
 * shutDown_ then turns later calls into no-ops.
 */
#include "gui/search/SearchController.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include "core/app/AppObject.h"
#include "core/publish/PendingPosting.h"
#include "gui/prefs/PrefsController.h"
#include "gui/publish/PublishController.h"
#include "gui/search/RouteSearchDialog.h"
#include "gui/search/SearchDialog.h"
#include "gui/search/SearchResultsWindow.h"
#include "gui/social/ContactActions.h"
#include "gui/social/SocialController.h"
#include "gui/tools/ToolsController.h"

namespace tarvo {

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// The favourites list keeps a kind code; a pane row keeps the kind text.
std::string KindCodeOf(const std::string& kindText) {
    // For example, "货源" gives "0", "车源" gives "1", and any other text, empty included, gives "2".
    if (kindText == "货源") return "0";
    if (kindText == "车源") return "1";
    return "2";
}

}  // namespace

SearchController::SearchController(MainWindow& window) : window_(window) {
    auto* pane = new SearchResultsWindow(window_);
    // pane_ is a QPointer, so it becomes null if the pane is destroyed elsewhere, and the pane_
    // checks below then skip the work.
    pane_ = pane;
    window_.PlaceUnderFeed(pane);
    connect(pane, &SearchResultsWindow::rowDoubleClicked, this, &SearchController::OnPaneDoubleClick);
    connect(pane, &SearchResultsWindow::rowContextMenu, this, &SearchController::OnPaneContextMenu);
    // The menu is built once here and reused for every right-click on a row.
    BuildPaneMenu();

    const QString tip = U(search_text::kDialogTitle);
    // The top-bar buttons and the search menu entries call the same openers, so each click opens
    // one more dialog beside any already open.
    window_.AddTopBarButton(kCmdSearch1Button, QStringLiteral("搜索1"), tip, [this] { OpenSearchDialog(); });
    window_.AddTopBarButton(kCmdSearch2Button, QStringLiteral("搜索2"), tip, [this] { OpenRouteSearchDialog(); });
    window_.AddTopBarButton(kCmdQuickSearchButton, QStringLiteral("快查"), QString(), [this] { window_.QuickSearch(); });
    // The handler captures this. Shutdown clears it so the main window cannot call into this
    // controller after it has shut down.
    window_.SetQuickSearchHandler([this](const std::string& text) { QuickSearch(text); });

    QMenu* menu = window_.FeatureMenu(MainWindow::MenuSlot::Search);
    window_.AddCommand(menu, kCmdSearch1, QStringLiteral("搜索方式一"), [this] { OpenSearchDialog(); });
    window_.AddCommand(menu, kCmdSearch2, QStringLiteral("搜索方式二"), [this] { OpenRouteSearchDialog(); });
    window_.AddCommand(menu, kCmdSearch3, QStringLiteral("搜索方式三"), [this] { OpenMultiAreaDialog(window_); });

    // The member's own postings, once the service took them.
    if (auto* publish = window_.FindFeature<PublishController>()) {
        // Echoing is hooked up only if a publish feature exists when this controller is built; it
        // is not looked up again later.
        publish->Submission().SetAcceptedListener(
            [this](const FeedRecord& record, const PendingPosting& posting) { OnPostingAccepted(record, posting); });
    }
}

SearchController::~SearchController() { Shutdown(); }

void SearchController::Shutdown() {
    // Guarded so that the destructor's call after an explicit Shutdown repeats nothing.
    if (shutDown_) return;
    shutDown_ = true;
    window_.SetQuickSearchHandler({});
    if (auto* publish = window_.FindFeature<PublishController>()) publish->Submission().SetAcceptedListener({});
    // Open dialogs would search through this controller.
    for (SearchDialog* d : window_.findChildren<SearchDialog*>()) delete d;
    // Route dialogs are deleted too; both dialog kinds hold callbacks that capture this
    // controller.
    for (RouteSearchDialog* d : window_.findChildren<RouteSearchDialog*>()) delete d;
    if (pane_) pane_->Shutdown();
}

SearchResultsWindow* SearchController::Pane() const { return pane_.data(); }

bool SearchController::MemberSession() const { return window_.LoggedIn() && !window_.IsGuest(); }

SearchOriginInputs SearchController::OriginInputs() const {
    SearchOriginInputs in;
    // Sites are joined with bare commas: sites A and B give "A,B", and no sites give an empty
    // string.
    for (const std::string& site : window_.SiteList()) {
        if (!in.areaString.empty()) in.areaString += ',';
        in.areaString += site;
    }
    in.listKind = window_.Engine().Mode();
    in.ownCity = window_.Profile().ownCity;
    return in;
}

// ---------------------------------------------------------------------------
// Dialogs and searches

template <class Dialog>
Dialog* SearchController::OpenDialog() {
    // Before a login or after shutdown no dialog is created and the caller gets null.
    if (shutDown_ || !window_.LoggedIn()) return nullptr;
    SearchDialogContext context;
    context.settings = &window_.App().Settings();
    // The origin is passed as a callback, not a value, so a dialog sees the main window's sites,
    // list mode and own city as they are each time it reads them.
    context.origin = [this] { return OriginInputs(); };
    context.submit = [this](const SearchRequest& request) { Submit(request); };
    // A new one every time; several may be open beside the main window.
    auto* dialog = new Dialog(std::move(context), &window_);
    // Closing deletes the dialog along with its keyword history object, so the next dialog opened
    // reads the history from the settings again.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(false);
    dialog->adjustSize();
    // Centres the adjusted frame on the screen's available area. For example, a 400x300 frame on a
    // 1920x1040 area gets its top-left at (760,370). With no screen the dialog stays where Qt
    // places it.
    if (QScreen* screen = window_.screen()) {
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog->move(frame.topLeft());
    }
    dialog->show();
    return dialog;
}

SearchDialog* SearchController::OpenSearchDialog() { return OpenDialog<SearchDialog>(); }

RouteSearchDialog* SearchController::OpenRouteSearchDialog() { return OpenDialog<RouteSearchDialog>(); }

void SearchController::Submit(const SearchRequest& request) {
    // After shutdown, or once the pane is gone, the search is dropped and current_ keeps the
    // previous search.
    if (shutDown_ || !pane_) return;
    current_ = request;
    pane_->ShowSearch(request);
}

// The origin is left empty, so the request carries only the typed text.
void SearchController::QuickSearch(const std::string& text) { Submit(SearchRequest{"", text}); }

// ---------------------------------------------------------------------------
// The pane's rows

void SearchController::BuildPaneMenu() {
    paneMenu_ = new QMenu(U("搜索大盘信息"), &window_);
    paneMenu_->setObjectName(QStringLiteral("menu%1").arg(kMenuPane));
    const struct {
        int id;
        const char* text;
    } entries[] = {{kCmdView, "查看信息"},   {kCmdCollect, "收藏信息"},  {kCmdAddFriend, "加为好友"},
                   {kCmdChat, "网内聊天"},   {kCmdQq, "ＱＱ聊天"},      {kCmdNetPhone, "网络电话"},
                   {kCmdPosterPage, "发布者资料"}, {kCmdSms, "发送短信"}};
    for (const auto& e : entries) {
        // Separators are added after "查看信息" and before "发布者资料". This gives three groups: view;
        // collect through net phone; poster page and SMS.
        if (e.id == kCmdPosterPage) paneMenu_->addSeparator();
        QAction* action = paneMenu_->addAction(U(e.text));
        action->setObjectName(QStringLiteral("act%1").arg(e.id));
        // The id is copied out so each lambda holds its own command value rather than a reference
        // into the local array.
        const int id = e.id;
        connect(action, &QAction::triggered, this, [this, id] { RunPaneCommand(id); });
        if (e.id == kCmdView) paneMenu_->addSeparator();
    }
}

SelectedPosting SearchController::SelectRow(int row) {
    // Writes the main window's shared selection first and then adds it to the recently-viewed
    // list. The returned value is a copy taken after both steps.
    window_.Selected() = SelectedPosting::FromRow(pane_->Table().RowAt(row));
    window_.Engine().AddRecentlyViewed(window_.Selected().ToRecord());
    return window_.Selected();
}

void SearchController::OnPaneDoubleClick(int row, int column) {
    if (shutDown_ || !pane_) return;
    FeedTable& table = pane_->Table();
    // The icon and display columns select the row even when it has no text, but open the detail
    // view only when it has text.
    if (column == kColKindIcon || column == kColDisplay) {
        const SelectedPosting posting = SelectRow(row);
        if (!table.HasText(row)) return;
        if (auto* social = window_.FindFeature<SocialController>()) social->OpenDetail(posting);
        return;
    }
    // A double-click in any other column does nothing.
    if (column != kColChatIcon && column != kColQqIcon && column != kColNetPhoneIcon) return;
    // The contact columns read the row itself and need a member.
    if (!MemberSession() || !table.HasText(row)) return;
    // The contact columns read the row without going through SelectRow, so the main window's
    // selection and recently-viewed list stay as they were.
    const SelectedPosting posting = SelectedPosting::FromRow(table.RowAt(row));
    if (column == kColChatIcon) {
        if (auto* social = window_.FindFeature<SocialController>()) social->OpenChatWith(posting);
    } else if (column == kColQqIcon) {
        QqChat(window_, &window_, posting.qq, true);
    } else {
        // Only the net-phone column can reach this branch, after the checks above.
        NetPhoneCall(window_, &window_, posting.netPhone);
    }
}

void SearchController::OnPaneContextMenu(int row, int column, const QPoint& globalPos) {
    // Only the display column opens the menu. A right-click on a display cell still changes the
    // selection when the row has no text, but no menu appears.
    if (shutDown_ || !pane_ || column != kColDisplay) return;
    const SelectedPosting posting = SelectRow(row);
    if (!pane_->Table().HasText(row)) return;
    // The commands act on the posting as it was when the menu opened: the
    // pane may roll on while the menu is up.
    menuPosting_ = posting;
    paneMenu_->popup(globalPos);
}

void SearchController::RunPaneCommand(int command) {
    // Copied, so changes to menuPosting_ while the command runs do not change the posting it acts
    // on.
    const SelectedPosting posting = menuPosting_;
    auto* social = window_.FindFeature<SocialController>();
    if (shutDown_ || !social || posting.Empty()) return;
    QWidget* parent = &window_;
    // View, collect and SMS need no member session; the remaining commands are checked against one
    // below.
    switch (command) {
        case kCmdView: social->OpenDetail(posting); return;
        case kCmdCollect: CollectFromPane(posting); return;
        case kCmdSms: OpenSmsPage(window_, posting); return;
        default: break;
    }
    if (!MemberSession()) return;
    switch (command) {
        case kCmdAddFriend: social->AddFriend(posting, parent); return;
        case kCmdChat: social->OpenChatWith(posting); return;
        case kCmdQq: QqChat(window_, parent, posting.qq, true); return;
        case kCmdNetPhone: NetPhoneCall(window_, parent, posting.netPhone); return;
        case kCmdPosterPage: social->PosterPage(posting, false, parent); return;
        default: return;
    }
}

void SearchController::CollectFromPane(const SelectedPosting& posting) {
    auto* social = window_.FindFeature<SocialController>();
    if (!social) return;
    // The posting is captured by value so it stays valid whenever the callback runs.
    social->Collect(posting, [this, posting](bool collected) {
        // Favourites on screen take the new one at once.
        if (!collected || shutDown_ || window_.Engine().Mode() != FeedEngine::kModeFavourites) return;
        FeedRecord record = posting.ToRecord();
        // Favourites rows carry a kind code rather than the kind text, so a "车源" posting is listed
        // with kind "1".
        record.kind = KindCodeOf(posting.kindText);
        window_.Engine().AddToListing(record);
    });
}

void SearchController::OnPostingAccepted(const FeedRecord& record, const PendingPosting& posting) {
    if (shutDown_ || !pane_) return;
    // Only the own city, start city, content and signature of the pending posting go into the
    // echo.
    pane_->Engine().EchoOwnPosting(record,
                                   EchoPosting{posting.ownCity, posting.startCity, posting.content, posting.signature});
}

}  // namespace tarvo
