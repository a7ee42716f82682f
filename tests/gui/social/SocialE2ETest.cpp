// Postings and friends through a tarvo-server process, in real main windows
// with their own program directories, service clients, worker threads and
// dispatchers: a posting collected and seen under "收藏的信息", then
// uncollected; two carriers of the same company name ("个体车主") added as
// friends, each friend's postings listed from its own menu, one deleted and
// the other kept; an own posting marked closed and turning "【已成交】" on
// another member's feed after that member's next synchronisation.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/account/LoginService.h"
#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/feed/FeedEngine.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/ServiceClient.h"
#include "core/social/FriendsList.h"
#include "core/social/SocialRequests.h"
#include "core/store/LocalDatabase.h"
#include "gui/feed/MainWindow.h"
#include "gui/social/SocialController.h"
#include "gui/widgets/FeedGridView.h"
#include "gui/widgets/NoticeBox.h"
#include "gui/widgets/QuestionBox.h"
#include "tests/gui/ServerProcess.h"

using namespace tarvo;

namespace {

constexpr int kWaitMs = 20000;
const char* const kCarrier = "个体车主";

class SilentSound : public Sound {
public:
    void Play(const std::string&) override {}
};

class NoLauncher : public Launcher {
public:
    bool OpenUrl(const std::string&) override { return true; }
    bool Run(const std::string&, const std::string&) override { return true; }
};

class NoNotifier : public Notifier {
public:
    void Notify(const std::string&, const std::string&) override {}
};

// One member's client, logged in, in a real main window.
struct Member {
    Member(const std::string& host, const std::string& user, const std::string& password) {
        Deployment d = Deployment::Defaults();
        d.serviceHosts.assign(Deployment::kServiceHostCount, host);
        d.dataHosts.assign(Deployment::kDataHostCount, host);
        d.webSiteHost = d.homeSiteHost = d.updateHost = host;
        app = std::make_unique<AppObject>(client, d, dir.path().toStdString() + "/");
        app->SetNetworkCheck([] { return true; });
        ok = dir.isValid() && app->SelectServiceHost() && LocalDatabase::EnsureFile(app->DatabasePath());
        profile.userName = user;
        profile.password = password;
        LoginService login(client, SystemClock::Instance(), [this] { return app->ServiceHost(); },
                           [this] { return app->WebSiteHost(); });
        ok = ok && login.Login(profile).ok();
        if (!ok) return;
        MainWindow::Options o;
        o.runLogin = false;
        o.sound = &sound;
        o.launcher = &launcher;
        o.notifier = &notifier;
        o.quit = [](int) {};
        window = std::make_unique<MainWindow>(*app, o);
        window->OnLoginSucceeded(profile, false);
    }

    SocialController& Social() { return *window->FindFeature<SocialController>(); }
    std::string Id() const { return std::to_string(profile.memberId); }
    // The friends the service keeps for this member now.
    std::vector<FriendRow> FriendsOnService() {
        return ParseFriendsReply(StatusReplyText(client.Get(app->ServiceHost(), FriendsListPath(profile.memberId))));
    }
    int RowOf(const std::string& id) {
        for (int r = 0; r < window->Table().RowCount(); ++r)
            if (window->Table().Cell(r, kColId) == id) return r;
        return -1;
    }
    bool ListingShown() { return window->Engine().ListingIdle() && window->Table().HasText(0); }

    QTemporaryDir dir;
    ServiceClient client;
    std::unique_ptr<AppObject> app;
    UserProfile profile;
    SilentSound sound;
    NoLauncher launcher;
    NoNotifier notifier;
    std::unique_ptr<MainWindow> window;
    bool ok = false;
};

QTreeWidget* Tree(Member& m) { return m.window->findChild<QTreeWidget*>("tree1015"); }

QTreeWidgetItem* TopItem(Member& m, const QString& text) {
    for (int i = 0; i < Tree(m)->topLevelItemCount(); ++i)
        if (Tree(m)->topLevelItem(i)->text(0) == text) return Tree(m)->topLevelItem(i);
    return nullptr;
}

void ClickItem(Member& m, QTreeWidgetItem* item) {
    if (item->parent()) item->parent()->setExpanded(true);
    Tree(m)->scrollToItem(item);
    QTest::mouseClick(Tree(m)->viewport(), Qt::LeftButton, {}, Tree(m)->visualItemRect(item).center());
}

void RightClick(QWidget* viewport, const QPoint& at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
}

// The tree item of a friend record: its place under "好友列表" is its place
// in the member's friends list.
QTreeWidgetItem* FriendItem(Member& m, const std::string& recordId) {
    QTreeWidgetItem* folder = TopItem(m, QStringLiteral("好友列表"));
    const auto& rows = m.Social().Friends().Rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].recordId == recordId && static_cast<int>(i) < folder->childCount())
            return folder->child(static_cast<int>(i));
    return nullptr;
}

// Right-clicks the friend's tree item and chooses `command` from menu 200.
bool FriendCommand(Member& m, const std::string& recordId, int command) {
    QTreeWidgetItem* item = FriendItem(m, recordId);
    if (!item) return false;
    item->parent()->setExpanded(true);
    Tree(m)->scrollToItem(item);
    RightClick(Tree(m)->viewport(), Tree(m)->visualItemRect(item).center());
    QMenu* menu = m.window->findChild<QMenu*>("menu200");
    if (!menu || !menu->isVisible()) return false;
    menu->hide();
    menu->findChild<QAction*>(QStringLiteral("act%1").arg(command))->trigger();
    return true;
}

// Right-clicks the grid row of posting `id` and chooses `command` from the
// row menu that opens (`menuId`).
bool RowCommand(Member& m, const std::string& id, int menuId, int command) {
    const int row = m.RowOf(id);
    if (row < 0) return false;
    FeedGridView* grid = m.window->Grid();
    const QModelIndex index = grid->model()->index(row, kColDisplay);
    grid->scrollTo(index);
    RightClick(grid->viewport(), grid->visualRect(index).center());
    QMenu* menu = m.window->findChild<QMenu*>(QStringLiteral("menu%1").arg(menuId));
    if (!menu || !menu->isVisible()) return false;
    menu->hide();
    menu->findChild<QAction*>(QStringLiteral("act%1").arg(command))->trigger();
    return true;
}

}  // namespace

class SocialE2ETest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void collectAndUncollect();
    void twoFriendsOfOneName();
    void closedOwnPostingReachesAnotherMember();

private:
    QTemporaryDir dir_;
    ServerProcess server_;
    std::string host_;
    QStringList messages_;
    QStringList questions_;
};

void SocialE2ETest::initTestCase() {
    QVERIFY(dir_.isValid());
    host_ = server_.Start(dir_.path(), {"--adv-sign", "1|0"});
    QVERIFY(!host_.empty());
}

void SocialE2ETest::cleanupTestCase() {
    QThreadPool::globalInstance()->waitForDone();
    server_.Stop();
}

void SocialE2ETest::init() {
    messages_.clear();
    questions_.clear();
    NoticeBox::SetInterceptor([this](const QString& text) { messages_ << text; });
    QuestionBox::SetInterceptor([this](const QString&, const QString& text) {
        questions_ << text;
        return true;
    });
}

void SocialE2ETest::cleanup() {
    NoticeBox::SetInterceptor({});
    QuestionBox::SetInterceptor({});
}

void SocialE2ETest::collectAndUncollect() {
    Member a(host_, "demo", "demo123");
    QVERIFY(a.ok);
    QTRY_VERIFY_WITH_TIMEOUT(a.ListingShown(), kWaitMs);

    // A posting of the home listing that is open and not among the
    // favourites yet.
    ClickItem(a, TopItem(a, QStringLiteral("收藏的信息")));
    QTRY_VERIFY_WITH_TIMEOUT(a.ListingShown(), kWaitMs);
    std::set<std::string> favourites;
    for (int r = 0; r < a.window->Table().RowCount(); ++r) favourites.insert(a.window->Table().Cell(r, kColId));
    QVERIFY(!favourites.empty());  // the demo member keeps two
    QTreeWidgetItem* jinan = nullptr;
    QTreeWidgetItem* shandong = TopItem(a, QStringLiteral("山东"));
    for (int i = 0; i < shandong->childCount(); ++i)
        if (shandong->child(i)->text(0) == QStringLiteral("济南")) jinan = shandong->child(i);
    QVERIFY(jinan);
    ClickItem(a, jinan);
    QTRY_VERIFY_WITH_TIMEOUT(a.ListingShown(), kWaitMs);
    std::string chosen;
    for (int r = 0; r < a.window->Table().RowCount() && chosen.empty(); ++r) {
        const FeedRow* row = a.window->Table().RowAt(r);
        if (row && (*row)[kColClosed] != "1" && !favourites.count((*row)[kColId]) &&
            (*row)[kColDisplay].find("已被删除") == std::string::npos)
            chosen = (*row)[kColId];
    }
    QVERIFY(!chosen.empty());

    QVERIFY(RowCommand(a, chosen, SocialController::kMenuFeed, SocialController::kCmdCollect));
    QTRY_COMPARE_WITH_TIMEOUT(messages_, QStringList{QStringLiteral("已成功添加到收藏")}, kWaitMs);
    // A second time: already there.
    QVERIFY(RowCommand(a, chosen, SocialController::kMenuFeed, SocialController::kCmdCollect));
    QTRY_COMPARE_WITH_TIMEOUT(messages_.size(), 2, kWaitMs);
    QCOMPARE(messages_.last(), QStringLiteral("此信息已经收藏"));

    ClickItem(a, TopItem(a, QStringLiteral("收藏的信息")));
    QTRY_VERIFY_WITH_TIMEOUT(a.ListingShown() && a.RowOf(chosen) >= 0, kWaitMs);
    const int before = a.window->Table().RowCount();
    QCOMPARE(before, static_cast<int>(favourites.size()) + 1);

    // "取消收藏" from menu 218: the row goes at once, the service agrees.
    QVERIFY(RowCommand(a, chosen, SocialController::kMenuFavourites, SocialController::kCmdUncollect));
    QCOMPARE(a.RowOf(chosen), -1);
    QCOMPARE(a.window->Table().RowCount(), before - 1);
    QTRY_COMPARE_WITH_TIMEOUT(messages_.size(), 3, kWaitMs);
    QCOMPARE(messages_.last(), QStringLiteral("已成功取消收藏"));
    // Listed again from the service: not there.
    ClickItem(a, TopItem(a, QStringLiteral("收藏的信息")));
    QTRY_VERIFY_WITH_TIMEOUT(a.ListingShown(), kWaitMs);
    QCOMPARE(a.RowOf(chosen), -1);
    QCOMPARE(a.window->Table().RowCount(), before - 1);
}

void SocialE2ETest::twoFriendsOfOneName() {
    Member a(host_, "demo", "demo123");
    QVERIFY(a.ok);
    // The friends the demo member has are in the tree after login.
    const std::vector<FriendRow> initial = a.FriendsOnService();
    QVERIFY(!initial.empty());
    QTRY_COMPARE_WITH_TIMEOUT(TopItem(a, QStringLiteral("好友列表"))->childCount(), static_cast<int>(initial.size()),
                              kWaitMs);
    QCOMPARE(a.Social().Friends().Rows(), initial);

    // Two carriers named "个体车主" who are not friends yet, from the
    // departure listings of a few cities at a time.
    std::set<std::string> known;
    for (const FriendRow& f : initial) known.insert(f.memberId);
    known.insert(a.Id());
    std::vector<SelectedPosting> carriers;
    const std::vector<std::vector<std::string>> groups = {
        {"北京", "上海", "广州", "郑州"}, {"武汉", "西安", "成都", "沈阳"}, {"天津", "重庆", "南京", "杭州"},
        {"长沙", "合肥", "石家庄", "太原"}, {"济南", "青岛", "哈尔滨", "长春"}};
    a.window->CommandAction(MainWindow::kCmdViewAllDepart)->trigger();
    for (const auto& group : groups) {
        if (carriers.size() == 2) break;
        a.window->SetSiteList(group);
        a.window->SelectTreeItem(group[0]);
        QTRY_VERIFY_WITH_TIMEOUT(a.ListingShown(), kWaitMs);
        for (int r = 0; r < a.window->Table().RowCount() && carriers.size() < 2; ++r) {
            const FeedRow* row = a.window->Table().RowAt(r);
            if (!row || (*row)[kColCompany] != kCarrier || !CanAddFriend((*row)[kColPoster]) ||
                known.count((*row)[kColPoster]))
                continue;
            known.insert((*row)[kColPoster]);
            carriers.push_back(SelectedPosting::FromRow(*row));
        }
    }
    QCOMPARE(carriers.size(), std::size_t(2));

    // Both added (as from the detail view or a row menu): each gets a record
    // of its own and a tree item at the end.
    std::vector<std::string> records;
    for (const SelectedPosting& c : carriers) {
        const std::size_t had = a.Social().Friends().Rows().size();
        a.Social().AddFriend(c, a.window.get());
        QTRY_COMPARE_WITH_TIMEOUT(a.Social().Friends().Rows().size(), had + 1, kWaitMs);
        const FriendRow& added = a.Social().Friends().Rows().back();
        QCOMPARE(added.memberId, c.poster);
        QCOMPARE(added.name, std::string(kCarrier));
        QVERIFY(!added.recordId.empty());
        records.push_back(added.recordId);
        QTreeWidgetItem* item = FriendItem(a, added.recordId);
        QVERIFY(item);
        QCOMPARE(item->text(0), QString::fromUtf8(kCarrier));
    }
    QCOMPARE(questions_.size(), 2);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    // Adding one of them again is refused without a request.
    a.Social().AddFriend(carriers[0], a.window.get());
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_[0].contains(QStringLiteral("已经添加到好友列表")));

    // "配货信息" on each lists that friend's postings and nobody else's.
    for (std::size_t i = 0; i < 2; ++i) {
        QVERIFY(FriendCommand(a, records[i], SocialController::kCmdFriendPostings));
        QTRY_VERIFY_WITH_TIMEOUT(a.ListingShown() && a.window->Engine().MemberFlag() == carriers[i].poster, kWaitMs);
        QVERIFY(a.RowOf(carriers[i].id) >= 0);
        for (int r = 0; r < a.window->Table().RowCount(); ++r)
            if (const FeedRow* row = a.window->Table().RowAt(r)) QCOMPARE((*row)[kColPoster], carriers[i].poster);
        QCOMPARE(a.window->SiteList(), std::vector<std::string>{kCarrier});
    }

    // Deleting the second leaves the first, here and on the service.
    QVERIFY(FriendCommand(a, records[1], SocialController::kCmdDeleteFriend));
    QCOMPARE(questions_.last(), QStringLiteral("确定要删除好友＂%1(个体车主)＂吗?").arg(QString::fromStdString(carriers[1].poster)));
    QTRY_VERIFY_WITH_TIMEOUT(!FriendItem(a, records[1]), kWaitMs);
    QVERIFY(FriendItem(a, records[0]));
    auto onService = a.FriendsOnService();
    auto hasRecord = [&](const std::string& record) {
        return std::any_of(onService.begin(), onService.end(), [&](const FriendRow& f) { return f.recordId == record; });
    };
    QVERIFY(hasRecord(records[0]));
    QVERIFY(!hasRecord(records[1]));
    QCOMPARE(onService.size(), initial.size() + 1);
    // ... and the one left still lists its own postings.
    QVERIFY(FriendCommand(a, records[0], SocialController::kCmdFriendPostings));
    QTRY_VERIFY_WITH_TIMEOUT(a.ListingShown() && a.window->Engine().MemberFlag() == carriers[0].poster, kWaitMs);
    QVERIFY(a.RowOf(carriers[0].id) >= 0);

    // Then the first.
    QVERIFY(FriendCommand(a, records[0], SocialController::kCmdDeleteFriend));
    QTRY_VERIFY_WITH_TIMEOUT(!FriendItem(a, records[0]), kWaitMs);
    onService = a.FriendsOnService();
    QCOMPARE(onService, initial);
    QCOMPARE(a.Social().Friends().Rows(), initial);
    QCOMPARE(messages_.size(), 1);
}

void SocialE2ETest::closedOwnPostingReachesAnotherMember() {
    Member a(host_, "demo", "demo123");
    QVERIFY(a.ok);
    // The demo member publishes a load for 上海.
    const std::string text = "济南到上海 钢卷30吨 求13米平板车 今天装货";
    const std::string added = StatusReplyText(a.client.Get(
        a.app->ServiceHost(),
        FormatPath(endpoints::kAddInfo, UrlEncodeText("济南").c_str(), "0", "0", UrlEncodeText(text).c_str(),
                   UrlEncodeText("0531-55501234").c_str(), a.Id().c_str(), UrlEncodeText(a.profile.company).c_str(),
                   UrlEncodeText("济南").c_str(), "", "", "demo", 1, 1, "")));
    QCOMPARE(added, std::string("AddOK"));

    // zhangwei in 上海 sees it in his arrival listing, still open.
    Member b(host_, "zhangwei", "zhang123");
    QVERIFY(b.ok);
    std::string id;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (!b.ListingShown()) return false;
            for (int r = 0; r < b.window->Table().RowCount(); ++r)
                if (b.window->Table().Cell(r, kColContent) == text) id = b.window->Table().Cell(r, kColId);
            return !id.empty();
        }(),
        kWaitMs);
    QCOMPARE(b.window->Table().Cell(b.RowOf(id), kColClosed), std::string("0"));
    QVERIFY(PlainText(b.window->Table().Cell(b.RowOf(id), kColDisplay)).find("【已成交】") == std::string::npos);

    // The demo member closes it from "我的信息".
    ClickItem(a, TopItem(a, QStringLiteral("我的信息")));
    QTRY_VERIFY_WITH_TIMEOUT(a.ListingShown() && a.RowOf(id) >= 0, kWaitMs);
    QVERIFY(RowCommand(a, id, SocialController::kMenuOwn, SocialController::kCmdMarkClosed));
    QVERIFY(PlainText(a.window->Table().Cell(a.RowOf(id), kColDisplay)).rfind("【已成交】", 0) == 0);

    // The next synchronisation on zhangwei's side marks it there too.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            b.window->Engine().OnTimer(FeedEngine::kSyncTimer);
            const int row = b.RowOf(id);
            return row >= 0 && PlainText(b.window->Table().Cell(row, kColDisplay)).rfind("【已成交】", 0) == 0;
        }(),
        kWaitMs);
    QCOMPARE(b.window->Table().Cell(b.RowOf(id), kColClosed), std::string("1"));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
}

QTEST_MAIN(SocialE2ETest)
#include "SocialE2ETest.moc"
