// The search results pane in the real main window against a scripted
// service (workers and posted work run at once): its place under the feed,
// the quick search, its labels and rows, following the main feed's rolling
// toggle, contacts and lists, the rows' double-clicks and menu 219,
// collecting into the favourites on screen, closing, and the desktop
// notice while the window is hidden in the tray.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QtTest>

#include "core/feed/FeedRecord.h"
#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"
#include "gui/feed/InfoDetailDialog.h"
#include "gui/search/SearchController.h"
#include "gui/search/SearchResultsWindow.h"
#include "gui/social/SocialController.h"
#include "gui/widgets/FeedGridView.h"
#include "tests/gui/WindowTestSupport.h"

using namespace tarvo;
using namespace tarvo::testing;

namespace {

// Replies are registered under these prefixes, and each pane request starts with one of them: the
// top page is asked for as this prefix plus the keyword fields, and polls as the second prefix
// plus maxid and the keyword.
const char* const kPaneTop = "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&Code=";
const char* const kPaneNew = "/vendra/client2/GetSearchInfo.jsp?action=GetNewDatas";

// Reads a UTF-8 literal into a QString so Chinese expectations compare directly with label and
// window texts.
QString U(const char* s) { return QString::fromUtf8(s); }

// Builds a reply in the wire form the client decodes for feed pages: the UTF-8 page is turned into
// GBK, URL-encoded, every '%' escape marker is swapped for '@', and the result is Base64-encoded.
std::string FeedReply(const std::string& utf8Page) {
    std::string encoded = UrlEncode(Utf8ToGbk(utf8Page));
    for (char& c : encoded) {
        if (c == '%') c = '@';
    }
    return Base64Encode(encoded);
}

// One posting as a "||"-separated record: id, city, kind, transport, content, contact, phone, QQ
// (55667788, which the QQ command of menu 219 opens), then the poster id twice and the company;
// kind "1" is what the pane shows as 车源.
std::string Record(const std::string& id, const std::string& content, const std::string& poster = "88",
                   const std::string& kind = "0") {
    return id + "||北京||" + kind + "||陆运||" + content + "||王先生 0531-1||021-5550199||55667788||m" + poster +
           "||5||" + poster + "||上海远航||0||2026-12-12 10:05:00";
}

// Keeps every title and message pair in order, so the tray test can count desktop notices and read
// the one it expects.
class RecordingNotifier : public Notifier {
public:
    void Notify(const std::string& title, const std::string& message) override { notes.emplace_back(title, message); }
    std::vector<std::pair<std::string, std::string>> notes;
};

}  // namespace

class SearchResultsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void quickSearchShowsThePaneUnderTheFeed();
    void quickSearchWithNothingChosenAsks();
    void newMatchesFollowTheRollingToggle();
    void rowsFollowTheMainFeedsContactsAndLists();
    void doubleClickOpensTheDetailViewAndRemembersTheRow();
    void menu219ActsOnTheRowItWasOpenedOn();
    void collectingFromThePaneFillsTheFavouritesOnScreen();
    void closingHidesThePaneAndStopsIt();
    void aNewMatchIsAnnouncedWhileTheWindowIsInTheTray();

private:
    // Each test reaches the pane, its current search and its menu commands through the main
    // window's SearchController feature.
    static SearchController& Controller(MainWindow& w) { return *w.FindFeature<SearchController>(); }
    // Logs in and searches 钢材 nationwide with the quick search.
    static SearchResultsWindow* QuickSearch(WindowHarness& h, const std::string& page) {
        // The reply must be in place before the click, because the harness runs the search's fetch
        // at once, inside click().
        h.transport.Reply(kPaneTop, FeedReply(page));
        MainWindow& w = *h.window;
        // The top bar's edit1093 carries the keyword and button 1010 starts the quick search; with
        // the box empty and no city chosen the same button only asks for a keyword.
        w.findChild<QLineEdit*>("edit1093")->setText(U("钢材"));
        qobject_cast<QPushButton*>(w.TopBarWidget(1010))->click();
        return Controller(w).Pane();
    }
    // Three matches with the newest id first (903, 902, 901); 902 is a kind-1 posting by member
    // 77, so later checks can tell rows apart by id and kind text.
    static std::string ThreeMatches() {
        return "OK3@@" + Record("903", "济南到上海 钢材30吨") + "@@" + Record("902", "钢材 急走", "77", "1") + "@@" +
               Record("901", "青岛出发 钢材") + "@@";
    }
    // Opens the context menu as a mouse would: scroll the cell into view, send a QContextMenuEvent
    // at its centre to the viewport, then look up menu219 by name; null means no visible menu,
    // which is how the kind-icon column is shown to open none.
    static QMenu* RightClick(SearchResultsWindow* pane, int row, int column = kColDisplay) {
        FeedGridView* grid = pane->Grid();
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        // visualRect is in viewport coordinates, so the global position the event carries is
        // mapped from the viewport, not the grid.
        const QPoint at = grid->visualRect(index).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &event);
        auto* menu = pane->window()->findChild<QMenu*>("menu219");
        return menu && menu->isVisible() ? menu : nullptr;
    }
};

void SearchResultsWindowTest::quickSearchShowsThePaneUnderTheFeed() {
    WindowHarness h;
    MainWindow& w = h.Login();
    SearchResultsWindow* pane = Controller(w).Pane();
    QVERIFY(pane && pane->isHidden());
    // The feed grid and the pane share a vertical splitter, grid at index 0 above pane at index 1;
    // the pane stays hidden until the first search.
    auto* splitter = w.findChild<QSplitter*>("feedSplitter");
    QVERIFY(splitter);
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    QCOMPARE(splitter->handleWidth(), 3);
    QCOMPARE(splitter->indexOf(w.Grid()), 0);
    QCOMPARE(splitter->indexOf(pane), 1);

    QuickSearch(h, ThreeMatches());
    QVERIFY(pane->isVisible());
    QVERIFY(pane->height() > SearchResultsWindow::kHeaderHeight);
    // The empty first field of the request is the nationwide area, which the title shows as [全国].
    QCOMPARE(Controller(w).CurrentSearch(), (SearchRequest{"", "钢材"}));
    const auto requests = h.transport.Matching("action=GetTopDatas&Code=");
    QCOMPARE(requests.size(), size_t(1));
    // Exactly one top-page request: the prefix followed by the URL-encoded keyword, inType=8 and
    // InfoType=0.
    QCOMPARE(requests[0].second, std::string(kPaneTop) + "&KeyWords=%B8%D6%B2%C4&inType=8&InfoType=0");
    QCOMPARE(pane->Title(), U("在[全国]中搜索即时信息[钢材]"));
    QCOMPARE(pane->CountText(), U("共 3 条匹配信息"));
    QCOMPARE(pane->findChild<QLabel*>("lbl1160")->text(), pane->Title());
    FeedTable& t = pane->Table();
    QCOMPARE(t.RowCount(), 3);
    QCOMPARE(t.Cell(0, kColId), std::string("903"));
    // rfind with position 0 is a starts-with check; the keyword in the display text is wrapped in
    // the η…§ marker pair.
    QCOMPARE(t.Cell(0, kColDisplay).rfind("济南到上海 η钢材§30吨", 0), size_t(0));
    QCOMPARE(t.Cell(1, kColKindText), std::string("车源"));
    QVERIFY(pane->TimerActive());
    // Tool tips of the header's buttons.
    const struct {
        int id;
        const char* tip;
    } tips[] = {{1018, "首页"}, {1019, "上页"}, {1020, "下页"}, {1021, "末页"}, {1005, "关闭搜索"}};
    // Header buttons are found by the object name "btn" plus their id.
    for (const auto& tip : tips) QCOMPARE(pane->findChild<QPushButton*>(QStringLiteral("btn%1").arg(tip.id))->toolTip(), U(tip.tip));
    // The main feed keeps its own grid and count.
    QCOMPARE(w.Table().RowCount(), 0);
}

void SearchResultsWindowTest::quickSearchWithNothingChosenAsks() {
    WindowHarness h;
    MainWindow& w = h.Login();
    qobject_cast<QPushButton*>(w.TopBarWidget(1010))->click();
    // With neither keyword nor city, the click shows the notice and leaves the pane hidden.
    QCOMPARE(h.messages, QStringList{U("请选择或填写关键字后查询!")});
    QVERIFY(Controller(w).Pane()->isHidden());
    // A city chosen in the top bar is searched for when the box is empty.
    auto* province = w.findChild<QComboBox*>("combo1148");
    province->setCurrentText(U("山东"));
    // setCurrentText does not emit activated, which Qt fires only on user choice, so the
    // province's activation is sent by hand before the city combo is set.
    emit province->activated(province->currentIndex());
    w.findChild<QComboBox*>("combo1149")->setCurrentText(U("青岛"));
    qobject_cast<QPushButton*>(w.TopBarWidget(1010))->click();
    QCOMPARE(Controller(w).CurrentSearch(), (SearchRequest{"", "青岛"}));
}

void SearchResultsWindowTest::newMatchesFollowTheRollingToggle() {
    WindowHarness h;
    MainWindow& w = h.Login();
    SearchResultsWindow* pane = QuickSearch(h, ThreeMatches());
    h.transport.Reply(kPaneNew, FeedReply("OK@@" + Record("904", "新到钢材") + "@@"));
    // The poll is run directly instead of waiting for the timer; it asks with maxid=903, the
    // highest id shown, puts 904 in row 0 and raises the count from 3 to 4.
    pane->Engine().OnTimer();
    QCOMPARE(pane->Table().Cell(0, kColId), std::string("904"));
    QCOMPARE(pane->CountText(), U("共 4 条匹配信息"));
    const auto polls = h.transport.Matching("action=GetNewDatas&maxid=903&Code=&KeyWords=%B8%D6%B2%C4");
    QCOMPARE(polls.size(), size_t(1));

    // The main feed's rolling toggle also stops and restarts the pane's timer.
    w.ToggleRolling();
    QVERIFY(!pane->TimerActive());
    w.ToggleRolling();
    QVERIFY(pane->TimerActive());
}

void SearchResultsWindowTest::rowsFollowTheMainFeedsContactsAndLists() {
    WindowHarness h;
    MainWindow& w = h.Login();
    SearchResultsWindow* pane = QuickSearch(h, ThreeMatches());
    FeedTable& t = pane->Table();
    QVERIFY(t.Cell(0, kColDisplay).find("0531-1") != std::string::npos);

    // Hiding contacts in the main window replaces the phone in the pane's rows with 双击查看电话 as
    // well, while the keyword marking stays.
    w.ToggleContactsButton();
    QVERIFY(!w.ContactsShown());
    QVERIFY(t.Cell(0, kColDisplay).find("双击查看电话") != std::string::npos);
    QVERIFY(t.Cell(2, kColDisplay).find("双击查看电话") != std::string::npos);
    QVERIFY(t.Cell(0, kColDisplay).find("η钢材§") != std::string::npos);

    // The main feed's synchronisation finds 902 deleted and 901 closed.
    w.Table().AppendDeleted("902");
    w.Table().AppendClosed("901");
    w.Engine().RefreshVisibleRows();
    QCOMPARE(t.Cell(1, kColDisplay), std::string("Ξ该条信息已被删除!§"));
    QCOMPARE(t.Cell(2, kColDisplay).rfind("Ξ【已成交】§", 0), size_t(0));
    QCOMPARE(t.Cell(2, kColClosed), std::string("1"));

    // A new list look reaches the pane's grid too.
    QVERIFY(w.WriteSetting("BackColortarvocom", "255"));
    w.ReapplyListLook();
    QCOMPARE(pane->Grid()->Look().background, QColor(255, 0, 0));
}

void SearchResultsWindowTest::doubleClickOpensTheDetailViewAndRemembersTheRow() {
    WindowHarness h;
    MainWindow& w = h.Login();
    SearchResultsWindow* pane = QuickSearch(h, ThreeMatches());
    FeedGridView* grid = pane->Grid();
    const QModelIndex index = grid->model()->index(1, kColDisplay);
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    // A single click comes first so the viewport gets the press and release a real double-click
    // begins with.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    InfoDetailDialog* d = w.FindFeature<SocialController>()->OpenDetailDialog();
    QVERIFY(d && d->isVisible());
    // Double-clicking a pane row makes it the main window's selection, adds it to the engine's
    // recently viewed list and opens the social feature's detail dialog.
    QCOMPARE(w.Selected().id, std::string("902"));
    QCOMPARE(w.Selected().kindText, std::string("车源"));
    QCOMPARE(w.Engine().RecentlyViewed().back().id, std::string("902"));
    d->close();
}

void SearchResultsWindowTest::menu219ActsOnTheRowItWasOpenedOn() {
    WindowHarness h;
    MainWindow& w = h.Login();
    SearchResultsWindow* pane = QuickSearch(h, ThreeMatches());
    // Row 2 holds 901; the right-click sets both the controller's MenuPosting and the window's
    // selection, and counts as viewing the posting.
    QMenu* menu = RightClick(pane, 2);
    QVERIFY(menu);
    QCOMPARE(menu->title(), U("搜索大盘信息"));
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    QCOMPARE(texts, (QStringList{U("查看信息"), U("收藏信息"), U("加为好友"), U("网内聊天"), U("ＱＱ聊天"), U("网络电话"),
                                 U("发布者资料"), U("发送短信")}));
    QCOMPARE(Controller(w).MenuPosting().id, std::string("901"));
    QCOMPARE(w.Selected().id, std::string("901"));
    QCOMPARE(w.Engine().RecentlyViewed().back().id, std::string("901"));
    menu->hide();

    // The pane rolls on while the menu is up; its commands keep the row it was opened on.
    h.transport.Reply(kPaneNew, FeedReply("OK@@" + Record("904", "新到钢材") + "@@"));
    // The poll puts 904 in row 0 and moves 901 down, yet the actions, found by object name on the
    // menu, still run on MenuPosting.
    pane->Engine().OnTimer();
    menu->findChild<QAction*>("act7334")->trigger();
    InfoDetailDialog* d = w.FindFeature<SocialController>()->OpenDetailDialog();
    QVERIFY(d);
    d->close();
    menu->findChild<QAction*>("act7338")->trigger();  // QQ
    QCOMPARE(h.launcher.opened.size(), size_t(1));
    QVERIFY(h.launcher.opened[0].find("55667788") != std::string::npos);

    // Only the text column opens it.
    QVERIFY(!RightClick(pane, 0, kColKindIcon));
    QCOMPARE(Controller(w).MenuPosting().id, std::string("901"));
}

void SearchResultsWindowTest::collectingFromThePaneFillsTheFavouritesOnScreen() {
    WindowHarness h;
    MainWindow& w = h.Login();
    SearchResultsWindow* pane = QuickSearch(h, ThreeMatches());
    // The Base64 text "SetOK" is the service's acceptance of a collect; "SetError" further down is
    // the refusal, shown as 此信息已经收藏.
    h.transport.Reply("/vendra/client/GetCollectInfo.asp?action=SetCollectSign", Base64EncodeText("SetOK"));

    // With the region listing on screen only the outcome is shown.
    QVERIFY(RightClick(pane, 1));
    // kCmdCollect runs the collect command on the row chosen by the last right-click, here 902,
    // sent with InfoID=902 and the Msg_Flag value.
    Controller(w).RunPaneCommand(SearchController::kCmdCollect);
    QCOMPARE(h.messages, QStringList{U("已成功添加到收藏")});
    QCOMPARE(w.Table().RowCount(), 0);
    QCOMPARE(h.transport.Matching("SetCollectSign&InfoID=902&Msg_Flag=B123E").size(), size_t(1));

    // With the favourites on screen the posting joins them at once.
    w.SetSiteList({"收藏的信息"});
    w.SelectTreeItem("收藏的信息");
    QCOMPARE(w.Engine().Mode(), 3);
    QVERIFY(RightClick(pane, 1));
    Controller(w).RunPaneCommand(SearchController::kCmdCollect);
    QCOMPARE(w.Table().RowCount(), 1);
    QCOMPARE(w.Table().Cell(0, kColId), std::string("902"));
    QCOMPARE(w.Table().Cell(0, kColKindText), std::string("车源"));
    QCOMPARE(w.findChild<QLabel*>("lbl1025")->text(), U("共 1 条信息"));

    // Refused by the service: nothing joins.
    h.transport.Reply("/vendra/client/GetCollectInfo.asp?action=SetCollectSign", Base64EncodeText("SetError"));
    QVERIFY(RightClick(pane, 0));
    Controller(w).RunPaneCommand(SearchController::kCmdCollect);
    QCOMPARE(h.messages.last(), U("此信息已经收藏"));
    QCOMPARE(w.Table().RowCount(), 1);
}

void SearchResultsWindowTest::closingHidesThePaneAndStopsIt() {
    WindowHarness h;
    MainWindow& w = h.Login();
    SearchResultsWindow* pane = QuickSearch(h, ThreeMatches());
    QVERIFY(pane->TimerActive());
    // btn1005 hides the pane and stops its timer; toggling rolling off and on afterwards does not
    // restart polls for the closed search.
    pane->findChild<QPushButton*>("btn1005")->click();
    QVERIFY(pane->isHidden());
    QVERIFY(!pane->TimerActive());
    // Rolling again does not bring polls back for a closed search.
    w.ToggleRolling();
    w.ToggleRolling();
    // Earlier requests are dropped so only a poll sent after closing would be counted.
    h.transport.Clear();
    pane->Engine().OnTimer();
    QVERIFY(h.transport.Matching("GetNewDatas&maxid=").empty());
    // The next search brings it back.
    QuickSearch(h, ThreeMatches());
    QVERIFY(pane->isVisible());
}

void SearchResultsWindowTest::aNewMatchIsAnnouncedWhileTheWindowIsInTheTray() {
    WindowHarness h;
    RecordingNotifier notifier;
    h.notifier = &notifier;
    MainWindow& w = h.Login();
    SearchResultsWindow* pane = QuickSearch(h, ThreeMatches());

    h.transport.Reply(kPaneNew, FeedReply("OK@@" + Record("904", "新到钢材 20吨") + "@@"));
    // The first poll with the window shown raises no notice; after hide(), the next new match
    // gives one notice titled 搜索即时信息 whose message starts with that match's content.
    pane->Engine().OnTimer();
    QVERIFY(notifier.notes.empty());  // the window is in front

    w.hide();
    h.transport.Reply(kPaneNew, FeedReply("OK@@" + Record("905", "又到钢材 30吨") + "@@"));
    pane->Engine().OnTimer();
    QCOMPARE(notifier.notes.size(), size_t(1));
    QCOMPARE(notifier.notes[0].first, std::string("搜索即时信息"));
    QCOMPARE(notifier.notes[0].second.rfind("又到钢材 30吨", 0), size_t(0));
}

QTEST_MAIN(SearchResultsWindowTest)
#include "SearchResultsWindowTest.moc"
