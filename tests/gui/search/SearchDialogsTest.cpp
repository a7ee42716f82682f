// The two search dialogs in the real main window against a scripted
// service: how they are reached, their lists and messages, the searches
// they hand to the results pane, and the keyword history they share.
#include <QAction>
#include <QCompleter>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include <fstream>
#include <sstream>

#include "core/net/Codecs.h"
#include "core/search/KeywordHistory.h"
#include "gui/prefs/MultiAreaDialog.h"
#include "gui/search/RouteSearchDialog.h"
#include "gui/search/SearchController.h"
#include "gui/search/SearchDialog.h"
#include "gui/search/SearchResultsWindow.h"
#include "gui/widgets/CompletionCombo.h"
#include "tests/gui/WindowTestSupport.h"

using namespace tarvo;
using namespace tarvo::testing;

namespace {

// Path prefix of a results-pane request; the tests append the encoded origin and the remaining
// query parameters to it.
const char* const kPaneTop = "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&Code=";

// Literals in this file are UTF-8, so the Chinese texts are converted before comparison with
// widget text.
QString U(const char* s) { return QString::fromUtf8(s); }

void DoubleClick(QListWidget* list, const QString& text) {
    // On failure QVERIFY2 returns from this helper only; the test is marked failed and the caller
    // carries on.
    const auto found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    // The list's own signal: synthetic double-clicks in quick succession
    // read as triple clicks.
    list->setCurrentItem(found.first());
    emit list->itemDoubleClicked(found.first());
}

void Select(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    // Setting the current item is what makes the dialog react, for example filling the city list
    // when a province is selected.
    list->setCurrentItem(found.first());
}

QStringList Items(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

QStringList Items(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

// The widget a dialog gives the keyboard to (an editable combo through its line edit).
bool HasFocus(QWidget* dialog, QComboBox* combo) {
    // An editable combo passes keyboard focus to its line edit, so either widget counts as
    // focused.
    QWidget* focus = dialog->focusWidget();
    return focus && (focus == combo || focus == combo->lineEdit());
}

std::string FileText(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

class SearchDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void commandsSitInTheTopBarAndTheSearchMenu();
    void nothingOpensBeforeALogin();
    void searchDialogBuildsItsKeywordList();
    void searchDialogMessages();
    void searchDialogSearchesTheOriginWithItsKeywords();
    void routeDialogShowsTheOrigin();
    void routeSearchesBuildTheirRequests();
    void routeSearchMessages();
    void historyIsSharedAndCleared();
    void completionMatchesPrefixesInEitherCase();
    void thirdWayOpensTheMultiAreaDialog();

private:
    // Dereferences the lookup directly, so the window must have a SearchController feature.
    static SearchController& Controller(MainWindow& w) { return *w.FindFeature<SearchController>(); }
    static std::vector<std::pair<std::string, std::string>> PaneRequests(WindowHarness& h) {
        // Each matching transport request is returned as a pair; the tests compare the first
        // member to the data host and the second to the path with its query.
        return h.transport.Matching("action=GetTopDatas&Code=");
    }
};

void SearchDialogsTest::commandsSitInTheTopBarAndTheSearchMenu() {
    WindowHarness h;
    MainWindow& w = h.Login();
    const struct {
        int id;
        const char* text;
    } buttons[] = {{1005, "搜索1"}, {1006, "搜索2"}, {1010, "快查"}};
    for (const auto& b : buttons) {
        auto* button = qobject_cast<QPushButton*>(w.TopBarWidget(b.id));
        QVERIFY(button);
        QCOMPARE(button->text(), U(b.text));
    }
    // Their places: the keyword box, "快查", ..., "停止", "加密", "搜索1", "搜索2".
    auto* bar = static_cast<QHBoxLayout*>(w.findChild<QWidget*>("topBar")->layout());
    const int keyword = bar->indexOf(w.TopBarWidget(1093));
    const int quick = bar->indexOf(w.TopBarWidget(1010));
    const int contacts = bar->indexOf(w.TopBarWidget(1004));
    const int search1 = bar->indexOf(w.TopBarWidget(1005));
    const int search2 = bar->indexOf(w.TopBarWidget(1006));
    // Only relative order is checked, except that "搜索1" and "搜索2" must be adjacent.
    QVERIFY(keyword < quick && quick < contacts && contacts < search1 && search1 + 1 == search2);

    auto* menu = w.findChild<QMenu*>("menuSearch");
    QVERIFY(menu && menu->menuAction()->isVisible());
    QCOMPARE(menu->title(), U("搜索(&F)"));
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    QCOMPARE(texts, (QStringList{U("搜索方式一"), U("搜索方式二"), U("搜索方式三")}));
    QCOMPARE(w.CommandAction(7256)->text(), U("搜索方式一"));
    QCOMPARE(w.CommandAction(32793)->text(), U("搜索方式二"));
    QCOMPARE(w.CommandAction(7316)->text(), U("搜索方式三"));

    // The buttons and the entries open a new dialog each time.
    qobject_cast<QPushButton*>(w.TopBarWidget(1005))->click();
    w.CommandAction(7256)->trigger();
    // One button click plus one menu trigger give two dialogs, so each opening creates a new,
    // non-modal instance rather than raising an old one.
    QCOMPARE(w.findChildren<SearchDialog*>().size(), 2);
    qobject_cast<QPushButton*>(w.TopBarWidget(1006))->click();
    w.CommandAction(32793)->trigger();
    QCOMPARE(w.findChildren<RouteSearchDialog*>().size(), 2);
    for (QDialog* d : w.findChildren<QDialog*>()) {
        if (qobject_cast<SearchDialog*>(d) || qobject_cast<RouteSearchDialog*>(d)) {
            QVERIFY(d->isVisible());
            QVERIFY(!d->isModal());
            // Six characters is the prefix both titles share, since the keyword dialog's title
            // goes on to name the origin.
            QCOMPARE(d->windowTitle().left(6), U("搜索即时信息"));
        }
    }
}

void SearchDialogsTest::nothingOpensBeforeALogin() {
    WindowHarness h;
    // Make builds the window without logging in, unlike Login in the other tests.
    MainWindow& w = h.Make();
    qobject_cast<QPushButton*>(w.TopBarWidget(1005))->click();
    qobject_cast<QPushButton*>(w.TopBarWidget(1006))->click();
    w.CommandAction(7316)->trigger();
    // Before a login both open calls return null and no dialog of either kind exists.
    QVERIFY(!Controller(w).OpenSearchDialog());
    QVERIFY(!Controller(w).OpenRouteSearchDialog());
    QVERIFY(w.findChildren<SearchDialog*>().isEmpty());
    QVERIFY(w.findChildren<RouteSearchDialog*>().isEmpty());
    QVERIFY(w.findChildren<MultiAreaDialog*>().isEmpty());
    qobject_cast<QPushButton*>(w.TopBarWidget(1010))->click();
    // The quick-search button does nothing at all: no message, and the pane stays hidden.
    QVERIFY(h.messages.isEmpty());
    QVERIFY(Controller(w).Pane()->isHidden());
}

void SearchDialogsTest::searchDialogBuildsItsKeywordList() {
    WindowHarness h;
    MainWindow& w = h.Login();
    SearchDialog* d = Controller(w).OpenSearchDialog();
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), U("搜索即时信息：从［济南］出发"));
    auto* provinces = d->findChild<QListWidget*>("list1025");
    auto* cities = d->findChild<QListWidget*>("list1026");
    auto* counties = d->findChild<QListWidget*>("list1027");
    auto* keywords = d->findChild<QListWidget*>("list1029");
    // 31 provinces, from "北京市" at index 0 to "甘肃省" at index 30.
    QCOMPARE(provinces->count(), 31);
    QCOMPARE(provinces->item(0)->text(), U("北京市"));
    QCOMPARE(provinces->item(30)->text(), U("甘肃省"));

    // Double-clicks: a province without "省" whole, one with it cut before it, once.
    DoubleClick(provinces, U("北京市"));
    DoubleClick(provinces, U("河南省"));
    DoubleClick(provinces, U("河南省"));
    QCOMPARE(Items(keywords), (QStringList{U("北京市"), U("河南")}));

    Select(provinces, U("山东省"));
    QCOMPARE(cities->item(0)->text(), U("济南"));
    // Choosing a province fills the cities but leaves the counties empty until a city is chosen.
    QVERIFY(counties->count() == 0);
    Select(cities, U("青岛"));
    QCOMPARE(d->findChild<QLineEdit*>("edit1034")->text(), U("青岛"));
    QVERIFY(Items(counties).contains(U("胶州")));
    // With a city chosen and no county, "添加" adds the city ("青岛"); after a county is selected the
    // same button adds the county ("胶州").
    d->findChild<QPushButton*>("btn1028")->click();  // "添加" the pick
    Select(counties, U("胶州"));
    d->findChild<QPushButton*>("btn1028")->click();
    DoubleClick(counties, U("平度"));
    DoubleClick(cities, U("烟台"));
    QCOMPARE(Items(keywords), (QStringList{U("北京市"), U("河南"), U("青岛"), U("胶州"), U("平度"), U("烟台")}));

    // Every county of the city shown, those already there once.
    Select(cities, U("青岛"));
    d->findChild<QPushButton*>("btn1032")->click();
    // Of 青岛's counties, "胶州" and "平度" are already listed, so the list grows by the county count
    // minus 2.
    QCOMPARE(keywords->count(), 6 + counties->count() - 2);
    // Double-click and "删除" take the selected keyword out; "清空" all.
    DoubleClick(keywords, U("河南"));
    QVERIFY(keywords->findItems(U("河南"), Qt::MatchExactly).isEmpty());
    keywords->setCurrentRow(0);
    // "删除" removes the current row 0 ("北京市"), which makes "青岛" the first keyword.
    d->findChild<QPushButton*>("btn1030")->click();
    QCOMPARE(keywords->item(0)->text(), U("青岛"));
    d->findChild<QPushButton*>("btn1033")->click();
    QCOMPARE(keywords->count(), 0);
    d->findChild<QPushButton*>("btn1009")->click();  // every city of 山东省
    // The province is still 山东省, so after "清空" the keyword list becomes exactly the city list.
    QCOMPARE(Items(keywords), Items(cities));
    QVERIFY(h.messages.isEmpty());
}

void SearchDialogsTest::searchDialogMessages() {
    WindowHarness h;
    MainWindow& w = h.Login();
    SearchDialog* d = Controller(w).OpenSearchDialog();
    // Each of the four buttons is clicked with nothing chosen or typed, and each shows its own
    // message, in click order; the padding spaces are part of the message text.
    d->findChild<QPushButton*>("btn1028")->click();
    d->findChild<QPushButton*>("btn1009")->click();
    d->findChild<QPushButton*>("btn1032")->click();
    d->findChild<QPushButton*>("btn1008")->click();
    QCOMPARE(h.messages, (QStringList{U("      请选择您要添加的城市     "), U("      请选择一个省/直辖市     "),
                                      U("      请选择一个地级市     "), U("      请填写您要添加的附加关键字     ")}));
    // After the last message, focus goes to the extra-keyword field.
    QVERIFY(HasFocus(d, d->findChild<QComboBox*>("combo1093")));
    QCOMPARE(d->findChild<QListWidget*>("list1029")->count(), 0);
}

void SearchDialogsTest::searchDialogSearchesTheOriginWithItsKeywords() {
    WindowHarness h;
    MainWindow& w = h.Login();
    SearchController& c = Controller(w);

    // An empty keyword list still searches.
    SearchDialog* d = c.OpenSearchDialog();
    // The guard turns null once the dialog is deleted, which happens later, so QTRY_VERIFY polls
    // while processing events.
    QPointer<SearchDialog> guard(d);
    d->findChild<QPushButton*>("btn1031")->click();
    QTRY_VERIFY(!guard);  // closed (and gone) after the search
    // With no keywords the search still runs from the member's city with an empty keyword string.
    QCOMPARE(c.CurrentSearch(), (SearchRequest{"济南", ""}));
    QVERIFY(c.Pane()->isVisible());
    QCOMPARE(c.Pane()->Title(), U("在[济南]中搜索即时信息[]"));
    QCOMPARE(PaneRequests(h).size(), size_t(1));
    QCOMPARE(PaneRequests(h)[0].first, std::string(kDataHost));
    QCOMPARE(PaneRequests(h)[0].second, std::string(kPaneTop) + "%BC%C3%C4%CF&KeyWords=&inType=8&InfoType=0");

    // Keywords in list order; an extra keyword is recorded in the history once.
    d = c.OpenSearchDialog();
    guard = d;
    DoubleClick(d->findChild<QListWidget*>("list1025"), U("山东省"));
    auto* extra = d->findChild<CompletionCombo*>("combo1093");
    extra->setEditText(U("钢材"));
    d->findChild<QPushButton*>("btn1008")->click();
    // The second click adds neither a second list entry nor a second history entry.
    d->findChild<QPushButton*>("btn1008")->click();
    QCOMPARE(Items(d->findChild<QListWidget*>("list1029")), (QStringList{U("山东"), U("钢材")}));
    QCOMPARE(Items(d->findChild<QListWidget*>("list1138")), QStringList{U("钢材")});
    // The combo lists the history newest first, with the clear item always last.
    QCOMPARE(Items(extra), (QStringList{U("钢材"), U("清除历史记录...")}));
    QCOMPARE(extra->currentText(), U("钢材"));
    // The keyword is also written to the settings under section "Keywords", key "100".
    QCOMPARE(w.App().Settings().Read("Keywords", "100"), std::string("钢材"));

    // Several watched areas: the search starts from the member's own city.
    w.SetSiteList({"济南", "青岛"});
    d->findChild<QPushButton*>("btn1031")->click();
    QTRY_VERIFY(!guard);
    QCOMPARE(c.CurrentSearch(), (SearchRequest{"济南", "山东,钢材"}));
    QCOMPARE(c.Pane()->Title(), U("在[济南]中搜索即时信息[山东,钢材]"));
}

void SearchDialogsTest::routeDialogShowsTheOrigin() {
    WindowHarness h;
    MainWindow& w = h.Login();
    RouteSearchDialog* d = Controller(w).OpenRouteSearchDialog();
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), U("搜索即时信息"));
    QCOMPARE(d->findChild<QLabel*>("labelHint")->text(), U("提示：如果输入多个关键字,请用逗号分隔,例如:北京,上海,广东"));
    QCOMPARE(d->findChild<QGroupBox*>("group1162")->title(), U("搜索从［济南］出发到其它城市的信息"));
    QCOMPARE(d->findChild<QGroupBox*>("group1163")->title(), U("搜索从其它城市到达［济南］的信息"));
    QCOMPARE(d->findChild<QGroupBox*>("group1164")->title(), U("高级搜索：在其它城市中搜索关键字"));
    QCOMPARE(d->findChild<QLabel*>("label1165")->text(), U("济南\u3000→"));
    QCOMPARE(d->findChild<QLabel*>("label1166")->text(), U("→ 济南"));
    for (const char* name : {"btn1045", "btn1047", "btn1049"}) QVERIFY(d->findChild<QPushButton*>(name)->isHidden());
    const struct {
        const char* province;
        const char* city;
    } pairs[] = {{"combo1093", "combo1094"}, {"combo1095", "combo1096"}, {"combo1097", "combo1098"}};
    for (const auto& p : pairs) {
        auto* province = d->findChild<QComboBox*>(p.province);
        auto* city = d->findChild<QComboBox*>(p.city);
        // 32 provinces, "全国" first and current; the city combo stays empty while "全国" is chosen.
        QCOMPARE(province->count(), 32);
        QCOMPARE(province->currentText(), U("全国"));
        QCOMPARE(province->itemText(1), U("北京"));
        QCOMPARE(city->count(), 0);
        province->setCurrentText(U("山东省"));
        // Picking a province fills its cities and makes the first one current.
        QCOMPARE(city->currentText(), U("济南"));
        province->setCurrentText(U("北京"));
        QCOMPARE(Items(city), QStringList{U("北京市")});
        province->setCurrentText(U("全国"));
        QCOMPARE(city->count(), 0);
    }
}

void SearchDialogsTest::routeSearchesBuildTheirRequests() {
    WindowHarness h;
    MainWindow& w = h.Login();
    SearchController& c = Controller(w);

    // Departure: to 青岛 with 钢材; then with neither.
    RouteSearchDialog* d = c.OpenRouteSearchDialog();
    d->findChild<QComboBox*>("combo1093")->setCurrentText(U("山东省"));
    d->findChild<QComboBox*>("combo1094")->setCurrentText(U("青岛"));
    d->findChild<QComboBox*>("combo1119")->setEditText(U("钢材"));
    d->findChild<QPushButton*>("btn1005")->click();
    // A departure search keeps the member's city as origin; the chosen city and the typed keyword
    // together form a comma list.
    QCOMPARE(c.CurrentSearch(), (SearchRequest{"济南", "青岛,钢材"}));
    QCOMPARE(PaneRequests(h).back().second,
             std::string(kPaneTop) + "%BC%C3%C4%CF&KeyWords=%C7%E0%B5%BA%2C%B8%D6%B2%C4&inType=8&InfoType=0");
    // A fresh dialog is opened before each search; with no city or keyword the departure search
    // has an empty keyword string.
    d = c.OpenRouteSearchDialog();
    d->findChild<QPushButton*>("btn1005")->click();
    QCOMPARE(c.CurrentSearch(), (SearchRequest{"济南", ""}));

    // Arrival at the watched areas, which stay a comma list.
    w.SetSiteList({"济南", "青岛"});
    d = c.OpenRouteSearchDialog();
    QCOMPARE(d->findChild<QGroupBox*>("group1163")->title(), U("搜索从其它城市到达［济南］的信息"));
    d->findChild<QComboBox*>("combo1095")->setCurrentText(U("上海"));
    d->findChild<QComboBox*>("combo1120")->setEditText(U("煤炭"));
    d->findChild<QPushButton*>("btn1006")->click();
    // An arrival search uses the chosen start city as origin ("上海" gives "上海市") and puts the
    // watched areas before the keyword.
    QCOMPARE(c.CurrentSearch(), (SearchRequest{"上海市", "济南,青岛,煤炭"}));

    // Advanced, nationwide.
    d = c.OpenRouteSearchDialog();
    d->findChild<QComboBox*>("combo1121")->setEditText(U("大米"));
    d->findChild<QPushButton*>("btn1050")->click();
    QCOMPARE(c.CurrentSearch(), (SearchRequest{"全国", "大米"}));
    QCOMPARE(c.Pane()->Title(), U("在[全国]中搜索即时信息[大米]"));
    // Advanced in a province without a keyword.
    d = c.OpenRouteSearchDialog();
    d->findChild<QComboBox*>("combo1097")->setCurrentText(U("河南省"));
    d->findChild<QPushButton*>("btn1050")->click();
    // Advanced search in a province with no city chosen uses that province's first city, 郑州, as
    // origin; an empty keyword adds nothing to the history.
    QCOMPARE(c.CurrentSearch(), (SearchRequest{"郑州", ""}));

    // Each keyword searched for is in the history, oldest first.
    QCOMPARE(KeywordHistory(w.App().Settings()).Load(), (std::vector<std::string>{"钢材", "煤炭", "大米"}));
    QVERIFY(h.messages.isEmpty());
}

void SearchDialogsTest::routeSearchMessages() {
    WindowHarness h;
    MainWindow& w = h.Login();
    RouteSearchDialog* d = Controller(w).OpenRouteSearchDialog();
    d->findChild<QComboBox*>("combo1120")->setEditText(U("煤炭"));
    d->findChild<QPushButton*>("btn1006")->click();
    // An arrival search with a keyword but no start city shows a message and focuses the city
    // combo of that group.
    QCOMPARE(h.messages, QStringList{U("请选择起点城市")});
    QVERIFY(HasFocus(d, d->findChild<QComboBox*>("combo1096")));
    d->findChild<QPushButton*>("btn1050")->click();
    QCOMPARE(h.messages.last(), U("请填写您要搜索的关键字"));
    // An advanced search without a keyword shows its own message and focuses the advanced keyword
    // field.
    QVERIFY(HasFocus(d, d->findChild<QComboBox*>("combo1121")));
    // Nothing searched, nothing recorded, the dialog stays.
    QVERIFY(PaneRequests(h).empty());
    QVERIFY(KeywordHistory(w.App().Settings()).Load().empty());
    QVERIFY(d->isVisible());
}

void SearchDialogsTest::historyIsSharedAndCleared() {
    WindowHarness h;
    MainWindow& w = h.Login();
    for (const char* k : {"钢材", "煤炭"}) QVERIFY(KeywordHistory(w.App().Settings()).Add(k));

    RouteSearchDialog* route = Controller(w).OpenRouteSearchDialog();
    SearchDialog* plain = Controller(w).OpenSearchDialog();
    // Two stored keywords load newest first into every keyword combo, with the clear item last.
    const QStringList loaded{U("煤炭"), U("钢材"), U("清除历史记录...")};
    for (const char* name : {"combo1119", "combo1120", "combo1121"}) QCOMPARE(Items(route->findChild<QComboBox*>(name)), loaded);
    QCOMPARE(Items(plain->findChild<QComboBox*>("combo1093")), loaded);

    // A keyword searched for shows in all three fields, newest first, as
    // their text. The dialog is still there until its events are processed.
    route->findChild<CompletionCombo*>("combo1119")->setEditText(U("化肥"));
    route->findChild<QPushButton*>("btn1005")->click();
    // After the search every route field shows the new keyword first and as its current text,
    // before any events are processed.
    const QStringList grown{U("化肥"), U("煤炭"), U("钢材"), U("清除历史记录...")};
    for (const char* name : {"combo1119", "combo1120", "combo1121"}) {
        QCOMPARE(Items(route->findChild<QComboBox*>(name)), grown);
        QCOMPARE(route->findChild<QComboBox*>(name)->currentText(), U("化肥"));
    }
    QCOMPARE(KeywordHistory(w.App().Settings()).Load(), (std::vector<std::string>{"钢材", "煤炭", "化肥"}));

    // Clearing from any field: no section left, every field holds the clear item alone.
    RouteSearchDialog* fresh = Controller(w).OpenRouteSearchDialog();
    for (const char* name : {"combo1119", "combo1120", "combo1121"}) QCOMPARE(Items(fresh->findChild<QComboBox*>(name)), grown);
    auto* advanced = fresh->findChild<CompletionCombo*>("combo1121");
    // Activating the last item, the clear entry, clears the shared history.
    emit advanced->activated(advanced->count() - 1);
    for (const char* name : {"combo1119", "combo1120", "combo1121"}) {
        QCOMPARE(Items(fresh->findChild<QComboBox*>(name)), QStringList{U("清除历史记录...")});
    }
    QCOMPARE(advanced->currentText(), QString());
    QCOMPARE(fresh->findChild<QListWidget*>("list1138")->count(), 0);
    // Clearing removes the whole "Keywords" section from the settings file, not just its values.
    QVERIFY(FileText(w.App().Settings().Path()).find("Keywords") == std::string::npos);
    // A dialog open meanwhile keeps its own copy until it is opened again.
    QCOMPARE(Items(plain->findChild<QComboBox*>("combo1093")), loaded);
}

void SearchDialogsTest::completionMatchesPrefixesInEitherCase() {
    WindowHarness h;
    MainWindow& w = h.Login();
    // Three Latin keywords differing in case plus two Chinese ones, to test matching by prefix and
    // case.
    for (const char* k : {"Steel", "steam", "Stone", "钢材", "无缝钢管"}) QVERIFY(KeywordHistory(w.App().Settings()).Add(k));
    SearchDialog* d = Controller(w).OpenSearchDialog();
    QCompleter* popup = d->findChild<CompletionCombo*>("combo1093")->Popup();
    const struct {
        const char* prefix;
        int matches;
    } cases[] = {{"ST", 3}, {"ste", 2}, {"STEE", 1}, {"钢", 1}, {"管", 0}, {"x", 0}};
    for (const auto& c : cases) {
        popup->setCompletionPrefix(U(c.prefix));
        QCOMPARE(popup->completionCount(), c.matches);
    }
    // The clear item is never offered as a completion.
    popup->setCompletionPrefix(U("清"));
    QCOMPARE(popup->completionCount(), 0);
}

void SearchDialogsTest::thirdWayOpensTheMultiAreaDialog() {
    WindowHarness h;
    MainWindow& w = h.Login();
    // Command 7316 opens the MultiAreaDialog and neither of the two search dialogs.
    w.CommandAction(7316)->trigger();
    auto* dialog = w.findChild<MultiAreaDialog*>();
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(w.findChildren<SearchDialog*>().isEmpty());
    QVERIFY(w.findChildren<RouteSearchDialog*>().isEmpty());
}

QTEST_MAIN(SearchDialogsTest)
#include "SearchDialogsTest.moc"
