// Acting on postings and friends in the real main window against a scripted
// service (workers and posted work run at once): the friends list loaded at
// login and its menu, told apart by record id when names are the same; the
// checks of adding a friend and their order; collecting and uncollecting
// with the outcome shown; closing and deleting own postings; the row menus
// by listing, with their guest rules; the detail view from the grid.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "core/feed/FeedRecord.h"
#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"
#include "gui/feed/InfoDetailDialog.h"
#include "gui/publish/PublishController.h"
#include "gui/social/ChatController.h"
#include "gui/social/ChatDialog.h"
#include "gui/social/SocialController.h"
#include "gui/tools/BrowserDialog.h"
#include "gui/widgets/FeedGridView.h"
#include "gui/widgets/QuestionBox.h"
#include "tests/gui/WindowTestSupport.h"

using namespace tarvo;
using namespace tarvo::testing;

namespace {

// The listing and friends paths are the keys both for registering scripted replies and for
// matching sent requests. The friends path is sent at login with "&UserID=123" appended, as the
// first test checks.
const char* const kFriendsPath = "/vendra/client/GetFrindInfo.asp?action=GetFrindInfo";
const char* const kHomeListing = "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas";
const char* const kOwnListing = "/vendra/client2/GetInfoByID.asp?action=GetTopDatas";
const char* const kFavouritesListing = "/vendra/client2/GetCollectInfo.asp?action=GetTopDatas";
// Two friend records after the "OK" status, each closed by "@@", with fields joined by "||". Going
// by the FriendRow comparisons below, the fields are record id, name, QQ, net phone and member id.
// Both names are the same, so only record ids 11/12 and member ids 501/502 tell the records apart.
const char* const kTwoNamesakes = "OK@@11||个体车主||111||8111||501@@12||个体车主||222||8222||502@@";

// The home listing reply is layered: UTF-8 to GBK, URL-encoded, every '%' turned into '@', then
// Base64. The favourites and own listings in these tests are replied with Base64EncodeText alone.
std::string FeedReply(const std::string& utf8Page) {
    std::string encoded = UrlEncode(Utf8ToGbk(utf8Page));
    // Each escape such as %XY becomes @XY, so the encoded text carries no '%' before Base64 is
    // applied.
    for (char& c : encoded) {
        if (c == '%') c = '@';
    }
    return Base64Encode(encoded);
}

// One feed record with fields joined by "||". The content text contains the id, so rows and the
// detail view differ by id. The poster appears twice: once as "m"+poster, which the detail view
// shows as "会员ID m88", and once bare, which serves as the member id. Defaults give an open posting
// (closed "0") with QQ 55667788.
std::string Record(const std::string& id, const std::string& poster, const std::string& company,
                   const std::string& closed = "0", const std::string& qq = "55667788") {
    return id + "||北京||0||陆运||北京到济南 钢材" + id + "吨||王先生 0531-1||021-5550199||" + qq + "||m" + poster +
           "||5||" + poster + "||" + company + "||" + closed + "||2026-12-12 10:05:00";
}

// The home listing after login: a member's posting, the member's own, the
// service's own, a friend's, one without a company.
std::string HomePage() {
    // The "OK5" status comes before five "@@"-closed records. Poster 123 is the logged-in member
    // seen in every UserID=123 request. Poster 501 is the member id of friend record 11, and
    // poster 0 gets the "人工/坐席" label and no member page.
    return "OK5@@" + Record("901", "88", "上海远航") + "@@" + Record("902", "123", "济南物流") + "@@" +
           Record("903", "0", "人工") + "@@" + Record("904", "501", "个体车主") + "@@" + Record("905", "77", "") + "@@";
}

}  // namespace

// Each test builds its own WindowHarness, so its transport log, launcher log and messages start
// empty. Only questions_ and answer_ live on the test object and are reset by init.
class SocialControllerTest : public QObject {
    Q_OBJECT

private slots:
    // Every confirmation prompt is captured as "title|text" and answered with answer_ instead of
    // blocking on a dialog. Tests set answer_ to false to act as Cancel.
    void init() {
        questions_.clear();
        answer_ = true;
        QuestionBox::SetInterceptor([this](const QString& title, const QString& text) {
            questions_ << title + "|" + text;
            return answer_;
        });
    }
    // The empty interceptor is installed after each test, so the lambda holding this is not called
    // once the test is over.
    void cleanup() { QuestionBox::SetInterceptor({}); }

    void friendsLoadOnceAtLoginAndAreToldApartByRecord();
    void friendsAreNotLoadedForAGuest();
    void addFriend_data();
    void addFriend();
    void addFriendReplies_data();
    void addFriendReplies();
    void collectAndUncollectShowTheirOutcome();
    void ownPostingsMarkedClosedAndDeleted();
    void rowMenusByListingAndTheirGuards();
    void detailViewFromTheGrid();

private:
    // Both replies must be registered before Login, because the home listing and the friends list
    // are fetched during login and workers run at once. A guest login passes Guest() with true.
    MainWindow& LoginWithFeed(WindowHarness& h, bool guest = false) {
        h.transport.Reply(kHomeListing, FeedReply(HomePage()));
        h.transport.Reply(kFriendsPath, Base64EncodeText(kTwoNamesakes));
        return guest ? h.Login(Guest(), true) : h.Login();
    }
    static SocialController* Social(MainWindow& w) { return w.FindFeature<SocialController>(); }
    // Finds the "好友列表" folder by its text among the top-level items of the tree named tree1015, or
    // returns nullptr.
    static QTreeWidgetItem* FriendsFolder(MainWindow& w) {
        auto* tree = w.findChild<QTreeWidget*>("tree1015");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == QStringLiteral("好友列表")) return tree->topLevelItem(i);
        return nullptr;
    }
    static QTreeWidgetItem* TopItem(MainWindow& w, const QString& text) {
        auto* tree = w.findChild<QTreeWidget*>("tree1015");
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == text) return tree->topLevelItem(i);
        return nullptr;
    }
    // The parent is expanded and the item scrolled into view first, so that visualItemRect gives a
    // point inside the viewport. A collapsed or scrolled-off item would yield a rectangle the
    // click misses.
    static QPoint ItemCentre(MainWindow& w, QTreeWidgetItem* item) {
        auto* tree = w.findChild<QTreeWidget*>("tree1015");
        if (item->parent()) item->parent()->setExpanded(true);
        tree->scrollToItem(item);
        return tree->visualItemRect(item).center();
    }
    // The click goes to the viewport at the item's centre, so selection and listing run through
    // the tree's own mouse handling.
    static void ClickItem(MainWindow& w, QTreeWidgetItem* item) {
        const QPoint at = ItemCentre(w, item);
        QTest::mouseClick(w.findChild<QTreeWidget*>("tree1015")->viewport(), Qt::LeftButton, {}, at);
    }
    // A right-click as the desktop delivers it, on a tree item or a grid cell.
    static void RightClick(QWidget* viewport, const QPoint& at) {
        // The context-menu event carries both the local and the global position and is sent
        // synchronously. The tests then expect the menu to be visible as soon as sendEvent
        // returns.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
    }
    // Returns the friend menu only when it is actually showing, so a test can assert that no menu
    // appeared.
    static QMenu* RightClickFriend(MainWindow& w, int index) {
        QTreeWidgetItem* item = FriendsFolder(w)->child(index);
        RightClick(w.findChild<QTreeWidget*>("tree1015")->viewport(), ItemCentre(w, item));
        auto* menu = w.findChild<QMenu*>("menu200");
        return menu && menu->isVisible() ? menu : nullptr;
    }
    // Only the display column pops a menu, hence the default column. Menus 216, 217 and 218 are
    // probed in that order; the tests show they belong to the home feed, the own listing and the
    // favourites respectively.
    static QMenu* RightClickRow(MainWindow& w, int row, int col = kColDisplay) {
        FeedGridView* grid = w.Grid();
        const QModelIndex index = grid->model()->index(row, col);
        grid->scrollTo(index);
        RightClick(grid->viewport(), grid->visualRect(index).center());
        for (int id : {216, 217, 218}) {
            auto* menu = w.findChild<QMenu*>(QStringLiteral("menu%1").arg(id));
            if (menu && menu->isVisible()) return menu;
        }
        return nullptr;
    }
    // The action is looked up by object name "act<command>". The menu is hidden before the action
    // is triggered, as a real choice would close the popup. If the action is missing, QVERIFY2
    // records the failure and returns from Choose only.
    static void Choose(QMenu* menu, int command) {
        QAction* action = menu->findChild<QAction*>(QStringLiteral("act%1").arg(command));
        QVERIFY2(action, qPrintable(QStringLiteral("act%1").arg(command)));
        menu->hide();
        action->trigger();
    }
    // Linear search over the id column. It returns -1 when the id is absent, which tests use to
    // prove a row was removed.
    static int RowOf(MainWindow& w, const std::string& id) {
        for (int r = 0; r < w.Table().RowCount(); ++r)
            if (w.Table().Cell(r, kColId) == id) return r;
        return -1;
    }
    // Builds the SelectedPosting that AddFriend takes, from the grid row holding the given id.
    static SelectedPosting PostingOf(MainWindow& w, const std::string& id) {
        return SelectedPosting::FromRow(w.Table().RowAt(RowOf(w, id)));
    }
    // Scans the top-level widgets for a visible BrowserDialog, since a closed one stays hidden. A
    // nullptr result means no member page was shown.
    static BrowserDialog* OpenBrowser() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<BrowserDialog*>(top); b && b->isVisible()) return b;
        return nullptr;
    }

    // Every prompt asked so far, in order, as "title|text".
    QStringList questions_;
    // The answer given to every prompt; true unless a test sets it.
    bool answer_ = true;
};

void SocialControllerTest::friendsLoadOnceAtLoginAndAreToldApartByRecord() {
    WindowHarness h;
    MainWindow& w = LoginWithFeed(h);
    // Matching yields (host, path) pairs. Exactly one friends request is sent at login, to the
    // service host, carrying the logged-in member's id.
    const auto asked = h.transport.Matching("action=GetFrindInfo");
    QCOMPARE(asked.size(), std::size_t(1));
    QCOMPARE(asked[0].first, std::string(kServiceHost));
    QCOMPARE(asked[0].second, std::string("/vendra/client/GetFrindInfo.asp?action=GetFrindInfo&UserID=123"));
    // Both children show the same text, so only their position, kept in step with the friends list
    // rows, distinguishes them.
    QTreeWidgetItem* folder = FriendsFolder(w);
    QCOMPARE(folder->childCount(), 2);
    QCOMPARE(folder->child(0)->text(0), QStringLiteral("个体车主"));
    QCOMPARE(folder->child(1)->text(0), QStringLiteral("个体车主"));

    // "配货信息" on the second lists the second's postings, not the first's.
    QMenu* menu = RightClickFriend(w, 1);
    // The right-click also has to make the clicked friend the current item.
    QVERIFY(menu);
    QCOMPARE(w.findChild<QTreeWidget*>("tree1015")->currentItem(), folder->child(1));
    // The log is cleared so that only requests from the chosen command are matched.
    h.transport.Clear();
    Choose(menu, SocialController::kCmdFriendPostings);
    auto listing = h.transport.Matching("action=GetTopDatas");
    QCOMPARE(listing.size(), std::size_t(1));
    // Msg_Flag carries 502, the member id of record 12, which is how the second friend's postings
    // differ from the first's. The site list becomes the friend's name.
    QCOMPARE(listing[0].second, std::string(kOwnListing) + "&Msg_Flag=502");
    QCOMPARE(w.SiteList(), std::vector<std::string>{"个体车主"});
    // A left click on the first lists the first's.
    h.transport.Clear();
    // A plain left click on a friend lists that friend's postings, here with member id 501.
    ClickItem(w, folder->child(0));
    listing = h.transport.Matching("action=GetTopDatas");
    QCOMPARE(listing.size(), std::size_t(1));
    QCOMPARE(listing[0].second, std::string(kOwnListing) + "&Msg_Flag=501");

    // "好友资料" of the second: its member page.
    Choose(RightClickFriend(w, 1), SocialController::kCmdFriendPage);
    BrowserDialog* page = OpenBrowser();
    QVERIFY(page);
    QCOMPARE(page->windowTitle(), QStringLiteral("查看会员资料"));
    // The member page address uses the member id 502, not the record id 12.
    QCOMPARE(page->Page().path, std::string("/vendra/manager/showmeminfo.asp?userid=502"));
    page->close();
    // QQ without its check, as the friend menu does.
    Choose(RightClickFriend(w, 1), SocialController::kCmdFriendQq);
    // The QQ link takes 222, the QQ field of record 12, and no guest or poster check stands in the
    // way.
    QCOMPARE(h.launcher.opened.back(), std::string("tencent://message/?uin=222&Site=tarvo.com&Menu=yes"));

    // Deleting the second: asked with its member id, sent with its record
    // id, and the first stays. Cancel first, then a refusal, then OK.
    h.transport.Clear();
    // With Cancel, the prompt names member id 502 and the shared name, and no delete request goes
    // out.
    answer_ = false;
    Choose(RightClickFriend(w, 1), SocialController::kCmdDeleteFriend);
    QCOMPARE(questions_, QStringList{QStringLiteral("提示|确定要删除好友＂502(个体车主)＂吗?")});
    QVERIFY(h.transport.Matching("DelFrindInfo").empty());
    answer_ = true;
    // A "DelError" reply shows the failure message and leaves both tree items in place.
    h.transport.Reply("/vendra/client/GetFrindInfo.asp?action=DelFrindInfo", Base64EncodeText("DelError"));
    Choose(RightClickFriend(w, 1), SocialController::kCmdDeleteFriend);
    QCOMPARE(h.messages, QStringList{QStringLiteral("删除失败,请稍后重试")});
    QCOMPARE(folder->childCount(), 2);
    h.transport.Reply("/vendra/client/GetFrindInfo.asp?action=DelFrindInfo", Base64EncodeText("DelOK"));
    Choose(RightClickFriend(w, 1), SocialController::kCmdDeleteFriend);
    const auto deletes = h.transport.Matching("DelFrindInfo");
    // Two delete requests are logged since the last Clear: the refused one and this one. Both are
    // sent with UserID set to the record id (12), not the member's own id.
    QCOMPARE(deletes.size(), std::size_t(2));
    QCOMPARE(deletes[1].second, std::string("/vendra/client/GetFrindInfo.asp?action=DelFrindInfo&UserID=12"));
    QCOMPARE(folder->childCount(), 1);
    // The friends list rows drop record 12 along with its tree item, leaving record 11 with member
    // 501.
    const auto& rows = Social(w)->Friends().Rows();
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[0].recordId, std::string("11"));
    QCOMPARE(rows[0].memberId, std::string("501"));
    // The one left is the one a click lists.
    h.transport.Clear();
    // After the removal, child 0 still maps to record 11, because tree children and list rows are
    // removed together.
    ClickItem(w, folder->child(0));
    QCOMPARE(h.transport.Matching("action=GetTopDatas")[0].second, std::string(kOwnListing) + "&Msg_Flag=501");
}

void SocialControllerTest::friendsAreNotLoadedForAGuest() {
    WindowHarness h;
    MainWindow& w = LoginWithFeed(h, true);
    // A guest sends no friends request at all, yet the folder itself still exists, with no
    // children.
    QVERIFY(h.transport.Matching("GetFrindInfo").empty());
    QCOMPARE(FriendsFolder(w)->childCount(), 0);
}

void SocialControllerTest::addFriend_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("question");  // "" when none is asked
    QTest::addColumn<QString>("message");   // "" when none is shown
    QTest::addColumn<bool>("sent");
    QTest::newRow("a member") << "901" << true << "确定要将＂88(上海远航)＂添加为好友吗?" << "" << true;
    QTest::newRow("cancelled") << "901" << false << "确定要将＂88(上海远航)＂添加为好友吗?" << "" << false;
    // 501 is the member id of friend record 11. The duplicate is detected only after the prompt is
    // answered OK, and no request is sent.
    QTest::newRow("already a friend, after OK, no request")
        << "904" << true << "确定要将＂501(个体车主)＂添加为好友吗?"
        << "＂501(个体车主)＂已经添加到好友列表,请不要重复添加!" << false;
    // Poster 77 has an empty company, so the prompt shows "77()" and the add is refused after OK.
    QTest::newRow("no company") << "905" << true << "确定要将＂77()＂添加为好友吗?"
                                << "您要添加好友的公司名称为空,无法添加为好友!" << false;
    // Poster 123 is the logged-in member; the refusal follows the prompt and is skipped entirely
    // on Cancel.
    QTest::newRow("oneself, only after OK") << "902" << true << "确定要将＂123(济南物流)＂添加为好友吗?"
                                            << "您不能添加自己为好友!" << false;
    QTest::newRow("oneself, cancelled: nothing said") << "902" << false
                                                      << "确定要将＂123(济南物流)＂添加为好友吗?" << "" << false;
    // Poster 0 is refused before any prompt is asked, and silently.
    QTest::newRow("the service's own posting: not even asked") << "903" << true << "" << "" << false;
}

void SocialControllerTest::addFriend() {
    QFETCH(QString, id);
    QFETCH(bool, ok);
    QFETCH(QString, question);
    QFETCH(QString, message);
    QFETCH(bool, sent);
    WindowHarness h;
    MainWindow& w = LoginWithFeed(h);
    // The success reply is registered even for rows that send nothing, so a missing request comes
    // from the controller's checks and not from a missing reply.
    h.transport.Reply("/vendra/client/GetFrindInfo.asp?action=AddFrindInfo", Base64EncodeText("AddOK@@1234"));
    answer_ = ok;
    // Every home-listing row opens menu 216.
    QMenu* menu = RightClickRow(w, RowOf(w, id.toStdString()));
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("menu216"));
    Choose(menu, SocialController::kCmdFeedAddFriend);
    // Prompts are captured as title "提示" plus "|" plus text.
    QCOMPARE(questions_, question.isEmpty() ? QStringList() : QStringList{QStringLiteral("提示|") + question});
    QCOMPARE(h.messages, message.isEmpty() ? QStringList() : QStringList{message});
    const auto adds = h.transport.Matching("AddFrindInfo");
    QCOMPARE(adds.size(), std::size_t(sent ? 1 : 0));
    // When nothing is sent, only the two friends loaded at login remain.
    if (!sent) {
        QCOMPARE(FriendsFolder(w)->childCount(), 2);
        return;
    }
    // The add request carries the company in its encoded form, the QQ, the net phone with '-'
    // escaped as %2D, the poster as Msg_Flag and the own id as UserID.
    QCOMPARE(adds[0].second, std::string("/vendra/client/GetFrindInfo.asp?action=AddFrindInfo"
                                         "&Msg_Company=%C9%CF%BA%A3%D4%B6%BA%BD&Msg_QQ=55667788"
                                         "&Msg_NetPhone=021%2D5550199&Msg_Flag=88&UserID=123"));
    // "AddOK" + separator + 1234: a friend whose record is 1234, at the end.
    const auto& rows = Social(w)->Friends().Rows();
    QCOMPARE(rows.size(), std::size_t(3));
    // FriendRow fields are record id, name, QQ, net phone and member id. The new friend is
    // appended last, with the record id taken from the reply.
    QCOMPARE(rows[2], (FriendRow{"1234", "上海远航", "55667788", "021-5550199", "88"}));
    QCOMPARE(FriendsFolder(w)->childCount(), 3);
    QCOMPARE(FriendsFolder(w)->child(2)->text(0), QStringLiteral("上海远航"));
    // A second add of the same poster is a duplicate now.
    Choose(RightClickRow(w, RowOf(w, "901")), SocialController::kCmdFeedAddFriend);
    QCOMPARE(h.messages.last(), QStringLiteral("＂88(上海远航)＂已经添加到好友列表,请不要重复添加!"));
    // The duplicate is caught against the updated list, so the request count stays at one.
    QCOMPARE(h.transport.Matching("AddFrindInfo").size(), std::size_t(1));
}

void SocialControllerTest::addFriendReplies_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("friends");
    // A plain "Error" reply is reported as a network failure.
    QTest::newRow("network") << "Error" << "添加失败,请检查网络是否正常连接后重试!" << 2;
    // "AddOK" without a record id after the separator counts as a failure, and nothing is added.
    QTest::newRow("no record") << "AddOK@@" << "添加失败,请稍后重试!" << 2;
    QTest::newRow("anything else: silence") << "AddError" << "" << 2;
    QTest::newRow("no answer: silence") << "" << "" << 2;
    QTest::newRow("added") << "AddOK@@77" << "" << 3;
}

void SocialControllerTest::addFriendReplies() {
    QFETCH(QString, reply);
    QFETCH(QString, message);
    QFETCH(int, friends);
    WindowHarness h;
    MainWindow& w = LoginWithFeed(h);
    // An empty reply leaves the path without a scripted answer, standing for a service that does
    // not answer.
    if (!reply.isEmpty())
        h.transport.Reply("/vendra/client/GetFrindInfo.asp?action=AddFrindInfo", Base64EncodeText(reply.toStdString()));
    // AddFriend is called directly, without a menu. Its prompt is answered yes because init reset
    // answer_, so the request is always sent and only reply handling differs between rows.
    Social(w)->AddFriend(PostingOf(w, "901"), &w);
    QCOMPARE(h.transport.Matching("AddFrindInfo").size(), std::size_t(1));
    QCOMPARE(h.messages, message.isEmpty() ? QStringList() : QStringList{message});
    // The list and the tree must grow together, or not at all.
    QCOMPARE(static_cast<int>(Social(w)->Friends().Rows().size()), friends);
    QCOMPARE(FriendsFolder(w)->childCount(), friends);
}

void SocialControllerTest::collectAndUncollectShowTheirOutcome() {
    WindowHarness h;
    MainWindow& w = LoginWithFeed(h);
    const char* collect = "/vendra/client/GetCollectInfo.asp?action=SetCollectSign";
    // "SetOK" shows the collected message.
    h.transport.Reply(collect, Base64EncodeText("SetOK"));
    Choose(RightClickRow(w, RowOf(w, "901")), SocialController::kCmdCollect);
    auto sent = h.transport.Matching("SetCollectSign");
    QCOMPARE(sent.size(), std::size_t(1));
    QCOMPARE(sent[0].second, std::string(collect) + "&InfoID=901&Msg_Flag=B123E");
    QCOMPARE(h.messages, QStringList{QStringLiteral("已成功添加到收藏")});
    // "SetError" is shown as "already collected" rather than as a failure.
    h.transport.Reply(collect, Base64EncodeText("SetError"));
    Choose(RightClickRow(w, RowOf(w, "901")), SocialController::kCmdCollect);
    QCOMPARE(h.messages.last(), QStringLiteral("此信息已经收藏"));
    // An empty body yields the generic failure message; another open row, 904, is used for this
    // case.
    h.transport.Reply(collect, "");
    Choose(RightClickRow(w, RowOf(w, "904")), SocialController::kCmdCollect);
    QCOMPARE(h.messages.last(), QStringLiteral("收藏失败,请稍后再试"));

    // The favourites list: menu 218; "取消收藏" removes the row whatever
    // the service says.
    h.transport.Reply(kFavouritesListing, Base64EncodeText("OK2@@" + Record("901", "88", "上海远航") + "@@" +
                                                           Record("904", "501", "个体车主") + "@@"));
    // Clicking the "收藏的信息" folder fetches the favourites listing, replied above with two rows.
    ClickItem(w, TopItem(w, QStringLiteral("收藏的信息")));
    QCOMPARE(w.Table().RowCount(), 2);
    // Messages are cleared so the next check sees only the uncollect outcome.
    h.messages.clear();
    QMenu* menu = RightClickRow(w, 0);
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("menu218"));
    Choose(menu, SocialController::kCmdUncollect);  // no answer from the service
    QCOMPARE(h.transport.Matching("CancelCollectSign")[0].second,
             std::string("/vendra/client/GetCollectInfo.asp?action=CancelCollectSign&InfoID=901&Msg_Flag=B123E"));
    // The row is removed before the reply is judged, and the count label follows the new row
    // count.
    QCOMPARE(w.Table().RowCount(), 1);
    QCOMPARE(w.Table().Cell(0, kColId), std::string("904"));
    QCOMPARE(w.findChild<QLabel*>("lbl1025")->text(), QStringLiteral("共 1 条信息"));
    // With no answer, the failure message is shown even though the row is already gone.
    QCOMPARE(h.messages, QStringList{QStringLiteral("操作失败,请稍后再试")});
    // "SetCancelOK" is reported as success and removes the remaining row.
    h.transport.Reply("/vendra/client/GetCollectInfo.asp?action=CancelCollectSign", Base64EncodeText("SetCancelOK"));
    Choose(RightClickRow(w, 0), SocialController::kCmdUncollect);
    QCOMPARE(w.Table().RowCount(), 0);
    QCOMPARE(h.messages.last(), QStringLiteral("已成功取消收藏"));
}

void SocialControllerTest::ownPostingsMarkedClosedAndDeleted() {
    WindowHarness h;
    MainWindow& w = LoginWithFeed(h);
    LocalDatabase& db = w.Database();
    // Local history entries for 801 and 802 let the test see whether closing and deleting touch
    // the local database.
    QVERIFY(db.SavePosting("济南", "0", "0", "济南到北京 钢材801吨", "济南", "801"));
    QVERIFY(db.SavePosting("济南", "0", "0", "济南到北京 钢材802吨", "济南", "802"));
    // In the own listing, 801 is open and 802 is already closed (flag "1").
    h.transport.Reply(kOwnListing, Base64EncodeText("OK2@@" + Record("801", "123", "济南物流") + "@@" +
                                                    Record("802", "123", "济南物流", "1") + "@@"));
    ClickItem(w, TopItem(w, QStringLiteral("我的信息")));
    QCOMPARE(w.Table().RowCount(), 2);
    // Reads a posting's history success field as "0" when empty, or "gone" when the posting has no
    // entry.
    auto history = [&db](const std::string& id) {
        for (const HistoryEntry& e : db.ReadHistory())
            if (e.infoId == id) return e.success.empty() ? std::string("0") : e.success;
        return std::string("gone");
    };
    // Both postings are being resent; a deal closed or a posting taken back
    // leaves the resend list.
    ResendList& resends = w.FindFeature<PublishController>()->Resends();
    // 801 and 803 enter the resend list; 803 is never listed, so it shows that only the acted-on
    // posting leaves. SetPending is called before each AppendAccepted, which must report Appended.
    for (const char* id : {"801", "803"}) {
        ResendEntry accepted;
        accepted.postingId = id;
        accepted.content = std::string("济南到北京 钢材") + id + "吨";
        resends.SetPending(5, 3);
        QCOMPARE(resends.AppendAccepted(accepted), ResendList::AppendResult::Appended);
    }
    // Posting ids of the resend list, in order.
    auto resent = [&resends] {
        QStringList ids;
        for (const ResendEntry& e : resends.Entries()) ids << QString::fromStdString(e.postingId);
        return ids;
    };

    // Already closed: nothing at all.
    QMenu* menu = RightClickRow(w, RowOf(w, "802"));
    QVERIFY(menu);
    // Rows of the own listing open menu 217.
    QCOMPARE(menu->objectName(), QStringLiteral("menu217"));
    h.transport.Clear();
    Choose(menu, SocialController::kCmdMarkClosed);
    // No request for an already closed row, and its history stays "0".
    QVERIFY(h.transport.Matching("SetSuccessInfoSign").empty());
    QCOMPARE(history("802"), std::string("0"));

    // Open: closed locally, on the service, in the closed list and the text.
    Choose(RightClickRow(w, RowOf(w, "801")), SocialController::kCmdMarkClosed);
    const auto closed = h.transport.Matching("SetSuccessInfoSign");
    QCOMPARE(closed.size(), std::size_t(1));
    // The close request carries the posting id as thisid and the own member id as Msg_Flag.
    QCOMPARE(closed[0].second, std::string("/vendra/client/SetInfo.asp?action=SetSuccessInfoSign&thisid=801&Msg_Flag=123"));
    QCOMPARE(history("801"), std::string("1"));
    const int row = RowOf(w, "801");
    QCOMPARE(w.Table().Cell(row, kColClosed), std::string("1"));
    // PlainText strips the display markup; the closed mark must lead the text.
    QVERIFY(PlainText(w.Table().Cell(row, kColDisplay)).rfind("【已成交】", 0) == 0);
    QVERIFY(IsListed(w.Table().ClosedList(), "801"));
    // Closing removed 801 from the resend list while 803 stays.
    QCOMPARE(resent(), QStringList{QStringLiteral("803")});
    // A second time: the row says closed now.
    Choose(RightClickRow(w, row), SocialController::kCmdMarkClosed);
    // The second attempt reads the updated closed flag of the row and sends nothing.
    QCOMPARE(h.transport.Matching("SetSuccessInfoSign").size(), std::size_t(1));

    // Deleting takes it out of the resend list too (given an entry again).
    {
        // 801 is appended again, so that its removal by the delete command can be seen.
        ResendEntry again;
        again.postingId = "801";
        again.content = "济南到北京 钢材801吨 再发";
        resends.SetPending(5, 3);
        QCOMPARE(resends.AppendAccepted(again), ResendList::AppendResult::Appended);
    }
    // Deleting with the service down (no answer): gone from the grid and
    // the history all the same.
    Choose(RightClickRow(w, RowOf(w, "801")), SocialController::kCmdDeletePosting);
    // Exactly one delete request, built like the close request.
    const auto deleted = h.transport.Matching("SetDelInfoSign");
    QCOMPARE(deleted.size(), std::size_t(1));
    QCOMPARE(deleted[0].second, std::string("/vendra/client/SetInfo.asp?action=SetDelInfoSign&thisid=801&Msg_Flag=123"));
    QCOMPARE(RowOf(w, "801"), -1);
    QCOMPARE(w.Table().RowCount(), 1);
    QCOMPARE(w.findChild<QLabel*>("lbl1025")->text(), QStringLiteral("共 1 条信息"));
    // History loses 801 entirely, while 802's entry is untouched.
    QCOMPARE(history("801"), std::string("gone"));
    QCOMPARE(history("802"), std::string("0"));
    QCOMPARE(resent(), QStringList{QStringLiteral("803")});
    // A delete that gets no answer shows no message at all.
    QVERIFY(h.messages.isEmpty());

    // "我的资料": the member's own page.
    Choose(RightClickRow(w, 0), SocialController::kCmdOwnPage);
    // The only row left is 802, an own posting, so the page opened is the own member page with
    // userid 123.
    QVERIFY(OpenBrowser());
    QCOMPARE(OpenBrowser()->Page().path, std::string("/vendra/manager/showmeminfo.asp?userid=123"));
    OpenBrowser()->close();
}

void SocialControllerTest::rowMenusByListingAndTheirGuards() {
    {
        WindowHarness h;
        MainWindow& w = LoginWithFeed(h);
        // Only the display column of a filled row pops a menu.
        QVERIFY(!RightClickRow(w, 0, kColKindIcon));
        QMenu* menu = RightClickRow(w, RowOf(w, "901"));
        QVERIFY(menu);
        QCOMPARE(menu->objectName(), QStringLiteral("menu216"));
        QStringList texts;
        // Separators are skipped so the check covers the item texts and their order.
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text();
        QCOMPARE(texts, (QStringList{"查看信息", "收藏信息", "加为好友", "网内聊天", "ＱＱ聊天", "网络电话",
                                     "发布者资料", "发送短信"}));
        // The right-click stores the clicked row's posting for the command that follows.
        QCOMPARE(Social(w)->MenuPosting().id, std::string("901"));
        Choose(menu, SocialController::kCmdFeedPosterPage);
        QVERIFY(OpenBrowser());
        QCOMPARE(OpenBrowser()->Page().path, std::string("/vendra/manager/showmeminfo.asp?userid=88"));
        OpenBrowser()->close();
        // Each command needs a fresh right-click, because Choose hides the menu.
        Choose(RightClickRow(w, RowOf(w, "901")), SocialController::kCmdFeedQq);
        Choose(RightClickRow(w, RowOf(w, "901")), SocialController::kCmdSms);
        // The member page went to the in-app browser, so the launcher logged only the QQ and SMS
        // links.
        QCOMPARE(h.launcher.opened.size(), std::size_t(2));
        QCOMPARE(h.launcher.opened[0], std::string("tencent://message/?uin=55667788&Site=tarvo.com&Menu=yes"));
        // The QQ link uses the posting's QQ field, and the SMS link carries userid=zhang.
        QVERIFY(h.launcher.opened[1].find("/client/smssend2.php?userid=zhang&content=") != std::string::npos);
        // The service's own posting has no member page.
        Choose(RightClickRow(w, RowOf(w, "903")), SocialController::kCmdFeedPosterPage);
        QVERIFY(!OpenBrowser());
        // The chat command opens the chat window through the chat feature.
        h.transport.Reply("/vendra/client/ChatInfo.asp?action=GetOnLineSign", Base64EncodeText("1"));
        Choose(RightClickRow(w, RowOf(w, "901")), SocialController::kCmdFeedChat);
        QCOMPARE(w.FindFeature<ChatController>()->OpenChats().size(), std::size_t(1));
        QCOMPARE(w.FindFeature<ChatController>()->OpenChats()[0]->Partner().memberId, std::string("88"));
        // The chat window's member-page button: the browser dialog too.
        QTest::mouseClick(w.FindFeature<ChatController>()->OpenChats()[0]->findChild<QPushButton*>("btn1010"),
                          Qt::LeftButton);
        QVERIFY(OpenBrowser());
        QCOMPARE(OpenBrowser()->Page().path, std::string("/vendra/manager/showmeminfo.asp?userid=88"));
        OpenBrowser()->close();
        QCOMPARE(h.launcher.opened.size(), std::size_t(2));  // nothing went to the system browser
    }
    {
        // A guest: the guarded commands do nothing, the member page says why.
        WindowHarness h;
        MainWindow& w = LoginWithFeed(h, true);
        // Each guarded command is chosen in turn from a fresh right-click on row 901.
        for (int command : {SocialController::kCmdFeedAddFriend, SocialController::kCmdFeedChat,
                            SocialController::kCmdFeedQq, SocialController::kCmdFeedNetPhone, SocialController::kCmdSms})
            Choose(RightClickRow(w, RowOf(w, "901")), command);
        // No prompt, no launch, no friend request and no message means every guarded command did
        // nothing.
        QVERIFY(questions_.isEmpty());
        QVERIFY(h.launcher.opened.empty());
        QVERIFY(h.launcher.ran.empty());
        QVERIFY(h.transport.Matching("GetFrindInfo").empty());
        QVERIFY(h.messages.isEmpty());
        // Unlike the others, the member page command tells the guest why it was refused.
        Choose(RightClickRow(w, RowOf(w, "901")), SocialController::kCmdFeedPosterPage);
        QCOMPARE(h.messages, QStringList{QStringLiteral("对不起，您暂时没有权限查看会员资料.")});
        QVERIFY(!OpenBrowser());
    }
}

void SocialControllerTest::detailViewFromTheGrid() {
    WindowHarness h;
    MainWindow& w = LoginWithFeed(h);
    FeedGridView* grid = w.Grid();
    // A single click comes before the double click, as a real mouse sends them, so the row is
    // selected when the double click arrives.
    auto doubleClick = [grid](int row, int col) {
        const QModelIndex index = grid->model()->index(row, col);
        grid->scrollTo(index);
        const QPoint at = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(RowOf(w, "901"), kColDisplay);
    // OpenDetailDialog returns the detail view the controller currently has open, or nullptr.
    InfoDetailDialog* d = Social(w)->OpenDetailDialog();
    QVERIFY(d);
    QVERIFY(d->isVisible());
    // The detail view is modal.
    QVERIFY(d->isModal());
    QCOMPARE(d->Posting().id, std::string("901"));
    // The content is shown after a "货源:" prefix.
    QCOMPARE(d->findChild<QTextEdit*>("edit1153")->toPlainText(), QStringLiteral("货源:北京到济南 钢材901吨"));
    // The label shows the "m"+poster field of the record.
    QCOMPARE(d->findChild<QLabel*>("lbl1157")->text(), QStringLiteral("会员ID m88"));
    QCOMPARE(d->CreditIcon(), 232);
    // Opening it remembered the posting as viewed.
    QCOMPARE(w.Engine().RecentlyViewed().back().id, std::string("901"));

    // "收藏" collects and closes it; the outcome is shown over the window.
    h.transport.Reply("/vendra/client/GetCollectInfo.asp?action=SetCollectSign", Base64EncodeText("SetOK"));
    // QPointer turns null once the dialog is destroyed. QTRY_VERIFY waits for that, since the
    // deletion may only happen when the event loop runs.
    QPointer<InfoDetailDialog> guard(d);
    QTest::mouseClick(d->findChild<QPushButton*>("btn1006"), Qt::LeftButton);
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(h.transport.Matching("SetCollectSign")[0].second,
             std::string("/vendra/client/GetCollectInfo.asp?action=SetCollectSign&InfoID=901&Msg_Flag=B123E"));
    QCOMPARE(h.messages, QStringList{QStringLiteral("已成功添加到收藏")});

    // The kind icon opens it too, and "加为好友" in it asks first.
    doubleClick(RowOf(w, "903"), kColKindIcon);
    d = Social(w)->OpenDetailDialog();
    QVERIFY(d);
    // The service's own posting shows "人工/坐席" instead of a member id, and its add-friend button is
    // disabled.
    QCOMPARE(d->findChild<QLabel*>("lbl1157")->text(), QStringLiteral("人工/坐席"));
    QVERIFY(!d->findChild<QPushButton*>("btn1010")->isEnabled());
    d->close();
    doubleClick(RowOf(w, "901"), kColKindIcon);
    d = Social(w)->OpenDetailDialog();
    // The reply is registered before the button is pressed, so the added record id is 55.
    h.transport.Reply("/vendra/client/GetFrindInfo.asp?action=AddFrindInfo", Base64EncodeText("AddOK@@55"));
    QTest::mouseClick(d->findChild<QPushButton*>("btn1010"), Qt::LeftButton);
    QCOMPARE(questions_, QStringList{QStringLiteral("提示|确定要将＂88(上海远航)＂添加为好友吗?")});
    // The prompt was answered yes through answer_, and the new friend is appended last.
    QCOMPARE(Social(w)->Friends().Rows().back().recordId, std::string("55"));
    // "查看信息" of the row menu opens the same view.
    d->close();
    // The view command opens the detail view for the right-clicked row, here 904.
    Choose(RightClickRow(w, RowOf(w, "904")), SocialController::kCmdFeedView);
    QVERIFY(Social(w)->OpenDetailDialog());
    QCOMPARE(Social(w)->OpenDetailDialog()->Posting().id, std::string("904"));
}

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot with init and
// cleanup around it.
QTEST_MAIN(SocialControllerTest)
#include "SocialControllerTest.moc"
