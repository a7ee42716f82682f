// The main window against a scripted transport: what the tree, the view
// commands and the toggles ask of the service, what the labels read, and
// what the settings file holds afterwards.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTreeWidget>
#include <QtTest>

#include "core/account/UpdateCheck.h"
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/account/UserProfile.h"
#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/feed/FeedEngine.h"
#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"
#include "core/prefs/SettingsKeys.h"
#include "core/regions/RegionCatalogue.h"
#include "core/store/LocalDatabase.h"
#include "gui/account/LoginDialog.h"
#include "gui/feed/AboutDialog.h"
#include "gui/feed/MainWindow.h"
#include "gui/widgets/FeedGridView.h"
#include "gui/widgets/NoticeBox.h"

using namespace tarvo;

namespace {

// Three different addresses let assertions tell hosts apart. City listings go to the data host,
// while member listings and the online sign go to the service host.
const char* const kServiceHost = "127.0.0.1:9001";
const char* const kDataHost = "127.0.0.1:9002";
const char* const kWebHost = "127.0.0.1:9003";

// Replies by path prefix; every request is recorded. HTML panes fetch on
// threads of their own, hence the lock.
class ScriptedTransport : public Transport {
public:
    // Records every request, then replies with the longest registered prefix of the path. Two
    // different prefixes of the same length cannot both match one path, so the longest match is
    // always unique. A path with no match gets an empty reply.
    std::string Get(const std::string& host, const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back({host, path});
        std::string best;
        std::size_t bestLength = 0;
        for (const auto& [prefix, reply] : replies_) {
            if (path.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLength) {
                best = reply;
                bestLength = prefix.size();
            }
        }
        return best;
    }
    // Every download reports failure with -1.
    int Download(const std::string&, const std::string&) override { return -1; }

    // Registering the same prefix again replaces its earlier reply.
    void Reply(const std::string& pathPrefix, const std::string& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_[pathPrefix] = reply;
    }
    // Only the request log is cleared; scripted replies stay in force.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }
    // Requests whose path contains `fragment`.
    std::vector<std::pair<std::string, std::string>> Matching(const std::string& fragment) {
        // Matching is by substring anywhere in the path, not by prefix, and it copies the matches
        // out while holding the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& r : requests_) {
            if (r.second.find(fragment) != std::string::npos) out.push_back(r);
        }
        return out;
    }
    // Counts listing requests to any host and any page.
    int CountListingRequests() {
        return static_cast<int>(Matching("action=GetTopDatas").size());
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> requests_;
    std::map<std::string, std::string> replies_;
};

class InlineTasks : public TaskRunner {
public:
    void Run(std::function<void()> job) override { job(); }
};

// SleepMs only moves the clock forward, so code that waits returns at once. Time starts at 1000
// ms.
class FakeClock : public Clock {
public:
    std::int64_t NowMs() override { return now_; }
    void SleepMs(std::int64_t ms) override { now_ += ms; }

private:
    std::int64_t now_ = 1000;
};

class RecordingSound : public Sound {
public:
    void Play(const std::string& name) override { played.push_back(name); }
    std::vector<std::string> played;
};

class RecordingLauncher : public Launcher {
public:
    bool OpenUrl(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    bool Run(const std::string& program, const std::string&) override {
        ran.push_back(program);
        return true;
    }
    std::vector<std::string> opened, ran;
};

// A feed reply as the service encodes it: the GBK page URL-encoded with "@"
// for "%", then Base64.
std::string FeedReply(const std::string& utf8Page) {
    // Turns UTF-8 into GBK, URL-encodes it, replaces every '%' with '@', then Base64-encodes the
    // result.
    std::string encoded = UrlEncode(Utf8ToGbk(utf8Page));
    for (char& c : encoded) {
        if (c == '%') c = '@';
    }
    return Base64Encode(encoded);
}

// Joins the fields with "||": id, city, kind, a fixed transport word, content, contact, two empty
// fields, then fixed fillers, a company, "0" and a timestamp. The tests vary only id, kind,
// content and contact.
std::string Record(const std::string& id, const std::string& kind, const std::string& content,
                   const std::string& contact) {
    return id + "||北京||" + kind + "||陆运||" + content + "||" + contact +
           "||||||x||y||77||某公司||0||2026-12-12 10:05:00";
}

// TopPage(2, {r}) gives "OK2@@r@@". The total may be larger than the number of records, and
// countLabelFollowsTheFirstPage shows that the table takes its row count from the total.
std::string TopPage(long total, const std::vector<std::string>& records) {
    std::string page = "OK" + std::to_string(total) + "@@";
    for (const auto& r : records) page += r + "@@";
    return page;
}

// Member 123 has 济宁 in 山东 as home city. The two title texts end up joined in the window title.
UserProfile Member(long id = 123) {
    UserProfile p;
    p.userName = "zhang";
    p.password = "secret";
    p.memberId = id;
    p.telephone = "0537-5550100";
    p.titleText1 = "济宁物流";
    p.titleText2 = "欢迎您";
    p.ownCity = "济宁";
    p.ownProvince = "山东省";
    return p;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void afterLoginTheWindowIsSetUp();
    void titleFallsBackToTheProductName();
    void guestLoginHidesContactsAndWritesNoCredentials();

    void treeHoldsCategoriesThenProvinces();
    void provinceClickChangesNoListing();
    void cityClickRequestsItsListing();
    void categoryItemsRequestTheirListing_data();
    void categoryItemsRequestTheirListing();
    void viewCommandsChooseTheListing_data();
    void viewCommandsChooseTheListing();
    void friendClickListsTheFriendsPostings();
    void longTermCommandsOnlyMoveCaptionAndChecks();
    void viewCommandsNeedLogin();

    void captionLabel_data();
    void captionLabel();
    void countLabelFollowsTheFirstPage();
    void provinceComboRefillsCities();

    void windowNeverSmallerThanMinimum();
    void restoreMovesToTheCornerAtTwoThirds();
    void trayCommandShowsTheWindow();

    void soundToggle_data();
    void soundToggle();
    void arrivalSound_data();
    void arrivalSound();
    void rollingToggle();
    void contactsToggleRebuildsRowsInView();
    void contactsLockedBySetting();

    void quickSearch_data();
    void quickSearch();
    void welcomePageCountsAndBlocksSitePanel();
    void advertisementMode_data();
    void advertisementMode();
    void cancelAutoLoginWritesSetting();
    void manualUpdateOnlyAfterLogin();

    void doubleClickRemembersThePosting();
    void rightClickChoosesTheRowMenu_data();
    void rightClickChoosesTheRowMenu();
    void aboutBoxLinksTheHomeSite();
    void exitSendsSignOffOnlyForMembers_data();
    void exitSendsSignOffOnlyForMembers();
    void missingDatabaseEndsTheProgram();

private:
    std::unique_ptr<MainWindow> MakeWindow();
    void Login(bool guest = false, const UserProfile& profile = Member());
    QTreeWidgetItem* TopItem(const QString& text);
    void ClickItem(QTreeWidgetItem* item);
    std::string Setting(const char* key, const char* def = "");

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedTransport> transport_;
    std::unique_ptr<AppObject> app_;
    InlineTasks tasks_;
    InlineDispatcher dispatcher_;
    FakeClock clock_;
    RecordingSound sound_;
    RecordingLauncher launcher_;
    std::vector<int> quitCodes_;
    QStringList messages_;
    std::unique_ptr<MainWindow> window_;
};

// Every test gets a fresh directory, transport and app object, so neither settings nor database
// carry over between tests. The check page is scripted before the app is built.
void MainWindowTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    transport_ = std::make_unique<ScriptedTransport>();
    transport_->Reply("/vendra/client/checkwebx.htm", "TestOK");
    Deployment d = Deployment::Defaults();
    d.serviceHosts.assign(Deployment::kServiceHostCount, kServiceHost);
    d.dataHosts.assign(Deployment::kDataHostCount, kDataHost);
    d.webSiteHost = kWebHost;
    d.homeSiteHost = kWebHost;
    d.updateHost = kServiceHost;
    app_ = std::make_unique<AppObject>(*transport_, d, dir_->path().toStdString() + "/");
    app_->SetNetworkCheck([] { return true; });
    // The service host is set directly instead of being found by probing.
    app_->SetServiceHost(kServiceHost);
    // MakeWindow needs this database file; missingDatabaseEndsTheProgram shows what happens when
    // it is unreadable.
    QVERIFY(LocalDatabase::EnsureFile(app_->DatabasePath()));
    sound_.played.clear();
    launcher_.opened.clear();
    quitCodes_.clear();
    messages_.clear();
    NoticeBox::SetInterceptor([this](const QString& text) { messages_ << text; });
}

// The window goes first, then the test waits for the global pool. Only after that is the transport
// freed, because a pane still fetching would otherwise call into a destroyed transport.
void MainWindowTest::cleanup() {
    window_.reset();
    // The web panes fetch on the global pool through our transport.
    QThreadPool::globalInstance()->waitForDone();
    app_.reset();
    transport_.reset();
    dir_.reset();
    NoticeBox::SetInterceptor({});
}

// With runLogin false no login dialog appears. Tasks run inline, time is fake, and sound, launcher
// and quit only record what they were asked to do.
std::unique_ptr<MainWindow> MainWindowTest::MakeWindow() {
    MainWindow::Options o;
    o.runLogin = false;
    o.tasks = &tasks_;
    o.dispatcher = &dispatcher_;
    o.clock = &clock_;
    o.sound = &sound_;
    o.launcher = &launcher_;
    o.quit = [this](int code) { quitCodes_.push_back(code); };
    return std::make_unique<MainWindow>(*app_, o);
}

// Reuses a window the test already made, so settings written before that window was built stay in
// effect.
void MainWindowTest::Login(bool guest, const UserProfile& profile) {
    if (!window_) window_ = MakeWindow();
    window_->OnLoginSucceeded(profile, guest);
}

// Returns null when no top item has that text, and callers use the result without checking.
QTreeWidgetItem* MainWindowTest::TopItem(const QString& text) {
    auto* tree = window_->findChild<QTreeWidget*>("tree1015");
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == text) return tree->topLevelItem(i);
    }
    return nullptr;
}

// The parent is expanded and the item scrolled into view so that it has a valid rectangle. The
// click then goes through the viewport like a real mouse click.
void MainWindowTest::ClickItem(QTreeWidgetItem* item) {
    auto* tree = window_->findChild<QTreeWidget*>("tree1015");
    if (item->parent()) item->parent()->setExpanded(true);
    tree->scrollToItem(item);
    const QRect rect = tree->visualItemRect(item);
    QVERIFY(rect.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
}

// Reads from the setting section; def is returned when the key is absent.
std::string MainWindowTest::Setting(const char* key, const char* def) {
    return app_->Settings().Read(settings::kSectionSetting, key, def);
}

// ---------------------------------------------------------------------------

void MainWindowTest::afterLoginTheWindowIsSetUp() {
    transport_->Reply("/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas",
                      FeedReply(TopPage(2, {Record("901", "0", "钢材", "张三 0537-1")})));
    Login();

    QVERIFY(window_->LoggedIn());
    // The two title texts are joined by an ideographic space (U+3000).
    QCOMPARE(window_->windowTitle(), QStringLiteral("济宁物流　欢迎您"));
    // The first page is the arrival listing of the home city.
    const auto first = transport_->Matching("GetSearchInfo.jsp?action=GetTopDatas");
    QCOMPARE(first.size(), size_t(1));
    QCOMPARE(first[0].first, std::string(kDataHost));
    // The home city appears URL-encoded as the KeyWords value, directly followed by "&".
    QVERIFY(first[0].second.find("KeyWords=" + UrlEncodeText("济宁") + "&") != std::string::npos);
    QCOMPARE(window_->ViewCaption(), QStringLiteral("全部到达信息"));
    QVERIFY(window_->CommandAction(MainWindow::kCmdViewAllArrive)->isChecked());
    QVERIFY(TopItem(QStringLiteral("山东"))->isExpanded());
    QVERIFY(!TopItem(QStringLiteral("北京"))->isExpanded());
    QCOMPARE(window_->SiteList(), std::vector<std::string>{"济宁"});
    // Remembered login, Base64 of the GBK text.
    QCOMPARE(app_->Settings().Read(settings::kSectionUserInfo, settings::kKeyUserName), Base64EncodeText("zhang"));
    QCOMPARE(app_->Settings().Read(settings::kSectionUserInfo, settings::kKeyUserPassword),
             Base64EncodeText("secret"));
    // Online sign at once; timers for the sign and the chat poll.
    const auto sign = transport_->Matching("action=AddOnLineSign&userid=123");
    QCOMPARE(sign.size(), size_t(1));
    QCOMPARE(sign[0].first, std::string(kServiceHost));
    QVERIFY(window_->IsTimerActive(7));
    QVERIFY(window_->IsTimerActive(6));
    QVERIFY(!window_->WelcomeShown());
    QCOMPARE(window_->findChild<QStackedWidget*>("feedStack")->currentIndex(), 0);
}

// Without titleText1 the title starts with the product name and carries the hotline, but still
// ends with titleText2.
void MainWindowTest::titleFallsBackToTheProductName() {
    UserProfile p = Member();
    p.titleText1.clear();
    Login(false, p);
    const QString title = window_->windowTitle();
    QVERIFY2(title.startsWith(QStringLiteral("Tarvo")), qPrintable(title));
    QVERIFY(title.contains(QStringLiteral("总部咨询电话:400-555-0188")));
    QVERIFY(title.endsWith(QStringLiteral("　欢迎您")));
}

// The guest's own city becomes the site list. The contacts button is locked at "解密", the toggle
// command changes nothing and no user name is stored.
void MainWindowTest::guestLoginHidesContactsAndWritesNoCredentials() {
    UserProfile guest;
    guest.ownCity = "北京";
    guest.ownProvince = "北京";
    Login(true, guest);
    auto* button = window_->findChild<QPushButton*>("btn1004");
    QCOMPARE(button->text(), QStringLiteral("解密"));
    QVERIFY(!button->isEnabled());
    QVERIFY(!window_->ContactsShown());
    window_->ToggleContactsCommand();
    QVERIFY(!window_->ContactsShown());
    QCOMPARE(app_->Settings().Read(settings::kSectionUserInfo, settings::kKeyUserName), std::string());
    QCOMPARE(window_->SiteList(), std::vector<std::string>{"北京"});
}

// ---------------------------------------------------------------------------
// Tree and view commands

void MainWindowTest::treeHoldsCategoriesThenProvinces() {
    // The tree is filled when the window is built, so no login is needed here.
    window_ = MakeWindow();
    auto* tree = window_->findChild<QTreeWidget*>("tree1015");
    QVERIFY(tree);
    const QStringList expected = QStringLiteral(
        "我的信息 收藏的信息 最近查看 好友列表 北京 天津 上海 重庆 湖北 山东 江西 河北 江苏 广东 浙江 福建 湖南 "
        "辽宁 吉林 云南 四川 安徽 黑龙江 陕西 海南 河南 山西 内蒙古 广西 贵州 宁夏 青海 新疆 西藏 甘肃")
                                     .split(QLatin1Char(' '));
    QStringList top;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) top << tree->topLevelItem(i)->text(0);
    QCOMPARE(top, expected);
    // Each province holds its cities from the catalogue, in catalogue order.
    for (int i = 4; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* province = tree->topLevelItem(i);
        const auto cities = RegionCatalogue::ChildrenOf(RegionTableId::CityShort, province->text(0).toStdString());
        QVERIFY2(!cities.empty(), qPrintable(province->text(0)));
        QCOMPARE(province->childCount(), int(cities.size()));
        for (int c = 0; c < province->childCount(); ++c)
            QCOMPARE(province->child(c)->text(0), QString::fromStdString(cities[c]));
    }
}

// A province click only opens the branch: no listing is requested and the site list stays at the
// home city.
void MainWindowTest::provinceClickChangesNoListing() {
    Login();
    transport_->Clear();
    QTreeWidgetItem* province = TopItem(QStringLiteral("河南"));
    QVERIFY(province && province->childCount() > 0);
    ClickItem(province);
    QCOMPARE(transport_->CountListingRequests(), 0);
    QCOMPARE(window_->SiteList(), std::vector<std::string>{"济宁"});
}

void MainWindowTest::cityClickRequestsItsListing() {
    Login();
    transport_->Clear();
    QTreeWidgetItem* province = TopItem(QStringLiteral("河南"));
    QTreeWidgetItem* city = nullptr;
    for (int i = 0; i < province->childCount(); ++i) {
        if (province->child(i)->text(0) == QStringLiteral("郑州")) city = province->child(i);
    }
    QVERIFY(city);
    ClickItem(city);
    const auto listing = transport_->Matching("action=GetTopDatas");
    QCOMPARE(listing.size(), size_t(1));
    QCOMPARE(listing[0].second, "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&KeyWords=" +
                                    UrlEncodeText("郑州") + "&inType=8&Code=&InfoType=0");
    QCOMPARE(window_->SiteList(), std::vector<std::string>{"郑州"});
    QCOMPARE(window_->findChild<QLabel*>("lbl1024")->text(), QStringLiteral("◆ 郑州(0371)"));
}

// mode is the engine mode after the click. Own postings send the member id as Msg_Flag, and
// favourites wrap it as "B123E". Recently viewed and the empty friends folder send nothing.
void MainWindowTest::categoryItemsRequestTheirListing_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("path");  // empty: nothing is requested
    QTest::addColumn<int>("mode");
    QTest::newRow("own postings") << QStringLiteral("我的信息")
                                  << "/vendra/client2/GetInfoByID.asp?action=GetTopDatas&Msg_Flag=123" << 2;
    QTest::newRow("favourites") << QStringLiteral("收藏的信息")
                                << "/vendra/client2/GetCollectInfo.asp?action=GetTopDatas&Msg_Flag=B123E" << 3;
    QTest::newRow("recently viewed") << QStringLiteral("最近查看") << QString() << 8;
    QTest::newRow("empty friends folder") << QStringLiteral("好友列表") << QString() << 1;
}

void MainWindowTest::categoryItemsRequestTheirListing() {
    QFETCH(QString, item);
    QFETCH(QString, path);
    QFETCH(int, mode);
    Login();
    transport_->Clear();
    ClickItem(TopItem(item));
    const auto listing = transport_->Matching("action=GetTopDatas");
    if (path.isEmpty()) {
        QCOMPARE(listing.size(), size_t(0));
    } else {
        QCOMPARE(listing.size(), size_t(1));
        QCOMPARE(listing[0].first, std::string(kServiceHost));
        QCOMPARE(QString::fromStdString(listing[0].second), path);
    }
    QCOMPARE(window_->Engine().Mode(), mode);
}

// checked is the view action that should carry the mark. The menu-bar command 32781 marks 7297,
// while consolidation (32918) marks none. In cityPath, %1 stands for the encoded city: departures
// use GetInfo.jsp with Code, arrivals use GetSearchInfo.jsp with KeyWords.
void MainWindowTest::viewCommandsChooseTheListing_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("checked");  // 0: no check mark
    QTest::addColumn<QString>("cityPath");
    QTest::newRow("all departures") << 7295 << QStringLiteral("全部出发信息") << 7295
                                    << "/vendra/client2/GetInfo.jsp?action=GetTopDatas&Code=%1&inType=8&InfoType=0";
    QTest::newRow("departing vehicles, menu bar") << 32781 << QStringLiteral(">>出发车源") << 7297
                                                  << "/vendra/client2/GetInfo.jsp?action=GetTopDatas&Code=%1&inType=1&InfoType=0";
    QTest::newRow("arriving cargo") << 7299 << QStringLiteral("<<到达货源") << 7299
                                    << "/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas&KeyWords=%1&inType=0&Code=&InfoType=0";
    QTest::newRow("consolidation") << 32918 << QStringLiteral("拼箱信息") << 0
                                   << "/vendra/client2/GetInfo.jsp?action=GetTopDatas&Code=%1&inType=8&InfoType=1";
}

void MainWindowTest::viewCommandsChooseTheListing() {
    QFETCH(int, command);
    QFETCH(QString, caption);
    QFETCH(int, checked);
    QFETCH(QString, cityPath);
    Login();
    transport_->Clear();
    window_->CommandAction(command)->trigger();
    QCOMPARE(window_->ViewCaption(), caption);
    // Exactly one of the six view actions, or none when checked is 0, may be marked.
    for (int id : {7295, 7296, 7297, 7298, 7299, 7300}) {
        QCOMPARE(window_->CommandAction(id)->isChecked(), id == checked);
    }
    // The command itself fetches the listing of the current site list ...
    const std::string home = QString(cityPath).arg(QString::fromStdString(UrlEncodeText("济宁"))).toStdString();
    auto listing = transport_->Matching("action=GetTopDatas");
    QCOMPARE(listing.size(), size_t(1));
    QCOMPARE(listing[0].second, home);
    // ... and a city clicked afterwards keeps the kind of listing.
    transport_->Clear();
    QTreeWidgetItem* province = TopItem(QStringLiteral("湖北"));
    // The first city of 湖北 is used whatever its name, and the expected path is built from its
    // text.
    ClickItem(province->child(0));
    const std::string city = province->child(0)->text(0).toStdString();
    listing = transport_->Matching("action=GetTopDatas");
    QCOMPARE(listing.size(), size_t(1));
    QCOMPARE(listing[0].second, QString(cityPath).arg(QString::fromStdString(UrlEncodeText(city))).toStdString());
}

void MainWindowTest::friendClickListsTheFriendsPostings() {
    Login();
    // Two friends of one name: each click lists its own friend's postings.
    window_->SetFriends({{"11", "个体车主", "456"}, {"12", "个体车主", "789"}});
    QTreeWidgetItem* folder = TopItem(QStringLiteral("好友列表"));
    QCOMPARE(folder->childCount(), 2);
    // Clicking the second friend first shows the lookup is not just the first item with that name.
    for (int i : {1, 0}) {
        transport_->Clear();
        ClickItem(folder->child(i));
        const auto listing = transport_->Matching("action=GetTopDatas");
        QCOMPARE(listing.size(), size_t(1));
        QCOMPARE(listing[0].second, std::string("/vendra/client2/GetInfoByID.asp?action=GetTopDatas&Msg_Flag=") +
                                        (i == 1 ? "789" : "456"));
        QCOMPARE(window_->Engine().Mode(), 2);
        // The site list takes the friend's name, and the mode is the same one used for own
        // postings.
        QCOMPARE(window_->SiteList(), std::vector<std::string>{"个体车主"});
    }
    // The folder itself lists nothing.
    transport_->Clear();
    ClickItem(folder);
    QCOMPARE(transport_->CountListingRequests(), 0);
}

// The two long-term commands only swap the caption and their own marks. They request nothing and
// leave the view actions alone.
void MainWindowTest::longTermCommandsOnlyMoveCaptionAndChecks() {
    Login();
    transport_->Clear();
    window_->CommandAction(MainWindow::kCmdLongDepart)->trigger();
    QCOMPARE(window_->ViewCaption(), QStringLiteral("长期出发信息"));
    QVERIFY(window_->CommandAction(MainWindow::kCmdLongDepart)->isChecked());
    QVERIFY(!window_->CommandAction(MainWindow::kCmdLongArrive)->isChecked());
    window_->CommandAction(MainWindow::kCmdLongArrive)->trigger();
    QCOMPARE(window_->ViewCaption(), QStringLiteral("长期到达信息"));
    QVERIFY(!window_->CommandAction(MainWindow::kCmdLongDepart)->isChecked());
    QVERIFY(window_->CommandAction(MainWindow::kCmdLongArrive)->isChecked());
    QCOMPARE(transport_->CountListingRequests(), 0);
    // The view check marks are left as they were.
    QVERIFY(window_->CommandAction(MainWindow::kCmdViewAllArrive)->isChecked());
}

void MainWindowTest::viewCommandsNeedLogin() {
    // Without a login the view commands do nothing.
    window_ = MakeWindow();
    window_->CommandAction(MainWindow::kCmdViewAllDepart)->trigger();
    // The caption stays empty because the command returned before doing anything.
    QCOMPARE(window_->ViewCaption(), QString());
    QCOMPARE(transport_->CountListingRequests(), 0);
}

// ---------------------------------------------------------------------------
// Labels

void MainWindowTest::captionLabel_data() {
    QTest::addColumn<QStringList>("sites");
    QTest::addColumn<QString>("caption");
    // No sites gives the nationwide caption. One place gets "◆" plus its area code when it has
    // one. Several places are joined by a middle dot with no marker.
    QTest::newRow("empty") << QStringList{} << QStringLiteral("全国信息");
    QTest::newRow("city with code") << QStringList{QStringLiteral("北京")} << QStringLiteral("◆ 北京(010)");
    QTest::newRow("place without code") << QStringList{QStringLiteral("我的信息")} << QStringLiteral("◆ 我的信息");
    QTest::newRow("several") << QStringList{QStringLiteral("北京"), QStringLiteral("上海"), QStringLiteral("济宁")}
                             << QStringLiteral("北京·上海·济宁");
}

void MainWindowTest::captionLabel() {
    QFETCH(QStringList, sites);
    QFETCH(QString, caption);
    window_ = MakeWindow();
    std::vector<std::string> list;
    for (const auto& s : sites) list.push_back(s.toStdString());
    window_->SetSiteList(list);
    QCOMPARE(window_->findChild<QLabel*>("lbl1024")->text(), caption);
}

void MainWindowTest::countLabelFollowsTheFirstPage() {
    transport_->Reply("/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas",
                      FeedReply(TopPage(1234, {Record("901", "0", "钢材", "张三")})));
    Login();
    QCOMPARE(window_->findChild<QLabel*>("lbl1025")->text(), QStringLiteral("共 1234 条信息"));
    // The table is sized to the total of 1234 even though only one record arrived.
    QCOMPARE(window_->Table().RowCount(), 1234);
}

void MainWindowTest::provinceComboRefillsCities() {
    window_ = MakeWindow();
    auto* provinces = window_->findChild<QComboBox*>("combo1148");
    auto* cities = window_->findChild<QComboBox*>("combo1149");
    const auto tree = RegionCatalogue::ProvinceList(ProvinceListId::MainTree);
    // One placeholder plus the main-tree list; since 甘肃 sits at index 31, that list holds 31
    // provinces.
    QCOMPARE(provinces->count(), int(tree.size()) + 1);
    QCOMPARE(provinces->itemText(0), QStringLiteral("选择省"));
    QCOMPARE(provinces->itemText(1), QStringLiteral("北京"));
    QCOMPARE(provinces->itemText(31), QStringLiteral("甘肃"));
    QCOMPARE(cities->currentText(), QStringLiteral("选择市"));

    const int shandong = provinces->findText(QStringLiteral("山东"));
    QVERIFY(shandong > 0);
    provinces->setCurrentIndex(shandong);
    // setCurrentIndex does not emit activated, so the signal is sent by hand to make the window
    // refill the cities.
    emit provinces->activated(shandong);
    const auto expected = RegionCatalogue::ChildrenOf(RegionTableId::CityShort, "山东");
    QCOMPARE(cities->count(), int(expected.size()) + 1);
    QCOMPARE(cities->itemText(0), QStringLiteral("选择市"));
    // 济宁 is the first city the catalogue lists for 山东.
    QCOMPARE(cities->itemText(1), QStringLiteral("济宁"));
    QCOMPARE(cities->currentIndex(), 0);

    // Going back to the province placeholder leaves only the city placeholder.
    provinces->setCurrentIndex(0);
    emit provinces->activated(0);
    QCOMPARE(cities->count(), 1);
}

// ---------------------------------------------------------------------------
// Window

void MainWindowTest::windowNeverSmallerThanMinimum() {
    window_ = MakeWindow();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->resize(300, 200);
    // Events are processed so the resize, and any clamp the window applies, has taken effect
    // before the size is read.
    QCoreApplication::processEvents();
    QVERIFY(window_->width() >= MainWindow::kMinClientWidth);
    QVERIFY(window_->height() >= MainWindow::kMinClientHeight);
    window_->resize(800, 600);
    QCoreApplication::processEvents();
    QCOMPARE(window_->size(), QSize(800, 600));
}

// Restoring from maximized sets the size to two thirds of the available area, but never below the
// minimum, and moves the window to the area's top-left corner. For example, an area of 1920×1040
// gives 1280×693, since 2/3 of 1040 is cut down to 693.
void MainWindowTest::restoreMovesToTheCornerAtTwoThirds() {
    window_ = MakeWindow();
    window_->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->showNormal();
    const QRect area = window_->screen()->availableGeometry();
    const QSize expected(std::max(MainWindow::kMinClientWidth, area.width() * 2 / 3),
                         std::max(MainWindow::kMinClientHeight, area.height() * 2 / 3));
    // QTRY waits, because the restore geometry may arrive only after further events.
    QTRY_COMPARE(window_->size(), expected);
    QCOMPARE(window_->pos(), area.topLeft());
    // Only the first resize after the restore is taken over.
    window_->resize(700, 500);
    QCoreApplication::processEvents();
    QCOMPARE(window_->size(), QSize(700, 500));
}

// A new window starts hidden. The tray command shows it maximized, and the tray exit hides it and
// quits once with code 0.
void MainWindowTest::trayCommandShowsTheWindow() {
    window_ = MakeWindow();
    QVERIFY(!window_->isVisible());
    window_->CommandAction(MainWindow::kCmdTrayShow)->trigger();
    QVERIFY(window_->isVisible());
    QVERIFY(window_->isMaximized());
    window_->CommandAction(MainWindow::kCmdTrayExit)->trigger();
    QVERIFY(!window_->isVisible());
    QCOMPARE(quitCodes_, std::vector<int>{0});
}

// ---------------------------------------------------------------------------
// Toggles

void MainWindowTest::soundToggle_data() {
    // "<absent>" both skips the write in soundToggle and serves as the read default, so each row
    // checks exactly what the toggle stored.
    QTest::addColumn<QString>("before");  // "<absent>" for no key
    QTest::addColumn<QString>("after");
    QTest::newRow("off") << "0" << "1";
    QTest::newRow("on") << "1" << "0";
    // The toggle changes only "0" and "1"; any other text is kept, while a missing key is treated
    // as "0" and becomes "1".
    QTest::newRow("other text kept") << "yes" << "yes";
    QTest::newRow("absent counts as off") << "<absent>" << "1";
}

void MainWindowTest::soundToggle() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    if (before != "<absent>") app_->Settings().Write(settings::kSectionSetting, settings::kKeySound2, before.toStdString());
    window_ = MakeWindow();
    window_->CommandAction(MainWindow::kCmdSound)->trigger();
    QCOMPARE(QString::fromStdString(Setting(settings::kKeySound2, "<absent>")), after);
}

void MainWindowTest::arrivalSound_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("played");
    // Only a setting of exactly "1" plays anything. Kind "0" plays STOCK, kind "1" plays CAR, and
    // kind "2" plays nothing.
    QTest::newRow("cargo") << "1" << "0" << "STOCK";
    QTest::newRow("vehicle") << "1" << "1" << "CAR";
    QTest::newRow("generic") << "1" << "2" << "";
    QTest::newRow("sound off") << "0" << "0" << "";
    QTest::newRow("other text is off") << "yes" << "1" << "";
}

void MainWindowTest::arrivalSound() {
    QFETCH(QString, setting);
    QFETCH(QString, kind);
    QFETCH(QString, played);
    app_->Settings().Write(settings::kSectionSetting, settings::kKeySound2, setting.toStdString());
    window_ = MakeWindow();
    window_->PlayArrivalSound(kind.toStdString());
    if (played.isEmpty()) {
        QVERIFY(sound_.played.empty());
    } else {
        QCOMPARE(sound_.played, std::vector<std::string>{played.toStdString()});
    }
}

void MainWindowTest::rollingToggle() {
    window_ = MakeWindow();
    auto* button = window_->findChild<QPushButton*>("btn1003");
    QCOMPARE(button->text(), QStringLiteral("停止"));
    QCOMPARE(button->toolTip(), QStringLiteral("切换是否下载并滚动信息"));
    // Before login the rolling button does nothing.
    button->click();  // before login: nothing
    QCOMPARE(button->text(), QStringLiteral("停止"));

    Login();
    button->click();
    QCOMPARE(button->text(), QStringLiteral("滚动"));
    QVERIFY(!window_->Rolling());
    // Stopping the rolling also stops timer 0, and the menu command restarts both.
    QVERIFY(!window_->IsTimerActive(0));
    window_->CommandAction(MainWindow::kCmdRolling)->trigger();
    QCOMPARE(button->text(), QStringLiteral("停止"));
    QVERIFY(window_->Rolling());
    QVERIFY(window_->IsTimerActive(0));
}

void MainWindowTest::contactsToggleRebuildsRowsInView() {
    // Both records come with phone numbers glued to the names, so the check below can look for the
    // digits on their own.
    transport_->Reply("/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas",
                      FeedReply(TopPage(2, {Record("901", "0", "钢材", "张三13900000000"),
                                            Record("902", "1", "车辆", "李四13800000000")})));
    Login();
    auto* button = window_->findChild<QPushButton*>("btn1004");
    QCOMPARE(button->toolTip(), QStringLiteral("切换是否不显示电话及用户名"));
    QCOMPARE(button->text(), QStringLiteral("加密"));
    QVERIFY(window_->Table().Cell(0, kColDisplay).find("13900000000") != std::string::npos);

    button->click();
    QCOMPARE(button->text(), QStringLiteral("解密"));
    QVERIFY(!window_->ContactsShown());
    for (int row = 0; row < 2; ++row) {
        const std::string text = window_->Table().Cell(row, kColDisplay);
        QVERIFY(!text.empty());
        // Only a prefix of each number is searched, so even a partly hidden number fails the
        // check.
        QVERIFY2(text.find("1390000") == std::string::npos && text.find("1380000") == std::string::npos,
                 text.c_str());
    }

    window_->CommandAction(MainWindow::kCmdContacts)->trigger();
    QCOMPARE(button->text(), QStringLiteral("加密"));
    QVERIFY(window_->Table().Cell(1, kColDisplay).find("13800000000") != std::string::npos);
}

void MainWindowTest::contactsLockedBySetting() {
    // With this setting the contacts stay hidden: the button is disabled, and neither the button
    // handler nor the menu command shows them.
    app_->Settings().Write(settings::kSectionSetting, settings::kKeyPwd, "1");
    Login();
    auto* button = window_->findChild<QPushButton*>("btn1004");
    QCOMPARE(button->text(), QStringLiteral("解密"));
    QVERIFY(!button->isEnabled());
    QVERIFY(!window_->ContactsShown());
    window_->ToggleContactsButton();
    QVERIFY(!window_->ContactsShown());
    window_->CommandAction(MainWindow::kCmdContacts)->trigger();
    QVERIFY(!window_->ContactsShown());
    QCOMPARE(button->text(), QStringLiteral("解密"));
}

// ---------------------------------------------------------------------------
// Other commands

void MainWindowTest::quickSearch_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("province");  // empty: placeholder
    QTest::addColumn<QString>("city");      // empty: placeholder
    QTest::addColumn<QString>("searched");  // empty: the hint is shown
    // The keyword wins over the city and the city over the province. With nothing chosen, the hint
    // notice appears and the handler never runs.
    QTest::newRow("nothing chosen") << "" << "" << "" << "";
    QTest::newRow("keyword first") << "钢材" << "山东" << "济宁" << "钢材";
    QTest::newRow("city next") << "" << "山东" << "济宁" << "济宁";
    QTest::newRow("province last") << "" << "山东" << "" << "山东";
}

void MainWindowTest::quickSearch() {
    QFETCH(QString, keyword);
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(QString, searched);
    Login();
    std::vector<std::string> handled;
    window_->SetQuickSearchHandler([&](const std::string& text) { handled.push_back(text); });
    window_->findChild<QLineEdit*>("edit1093")->setText(keyword);
    auto* provinces = window_->findChild<QComboBox*>("combo1148");
    auto* cities = window_->findChild<QComboBox*>("combo1149");
    if (!province.isEmpty()) {
        provinces->setCurrentIndex(provinces->findText(province));
        // activated is emitted so that the city combo is filled before a city is picked.
        emit provinces->activated(provinces->currentIndex());
    }
    if (!city.isEmpty()) cities->setCurrentIndex(cities->findText(city));
    window_->QuickSearch();
    if (searched.isEmpty()) {
        QCOMPARE(messages_, QStringList{QStringLiteral("请选择或填写关键字后查询!")});
        QVERIFY(handled.empty());
    } else {
        QVERIFY(messages_.isEmpty());
        QCOMPARE(handled, std::vector<std::string>{searched.toStdString()});
    }
}

void MainWindowTest::welcomePageCountsAndBlocksSitePanel() {
    // The welcome counter goes from 41 to 42 each time the page is shown.
    app_->Settings().Write(settings::kSectionSetting, settings::kKeyWelNum, "41");
    Login();
    window_->CommandAction(MainWindow::kCmdWelcome)->trigger();
    QVERIFY(window_->WelcomeShown());
    QCOMPARE(Setting(settings::kKeyWelNum), std::string("42"));
    // The site panel stays while the welcome page is up.
    window_->ToggleSitePanel();
    QVERIFY(!window_->SitePanelCollapsed());
    // Any listing fetch brings the feed back.
    window_->CommandAction(MainWindow::kCmdViewAllDepart)->trigger();
    QVERIFY(!window_->WelcomeShown());
    // Once the feed is back, btn1009 collapses the site panel, shows "<<" and hides rightPanel.
    window_->findChild<QPushButton*>("btn1009")->click();
    QVERIFY(window_->SitePanelCollapsed());
    QCOMPARE(window_->findChild<QPushButton*>("btn1009")->text(), QStringLiteral("<<"));
    QVERIFY(window_->findChild<QWidget*>("rightPanel")->isHidden());
}

void MainWindowTest::advertisementMode_data() {
    // In these rows the mode is the third character of the reply when the reply starts with '0' or
    // '1' and is long enough. "Error", an empty reply, a leading '2' and a one-character reply
    // leave it unset.
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("mode");  // empty: unset
    QTest::newRow("mode 2") << "1,2" << "2";
    QTest::newRow("mode 0 after 0") << "0|0xyz" << "0";
    QTest::newRow("error") << "Error" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("wrong first character") << "212" << "";
    QTest::newRow("too short") << "1" << "";
}

void MainWindowTest::advertisementMode() {
    QFETCH(QString, reply);
    QFETCH(QString, mode);
    transport_->Reply("/client/getadvsign.php", reply.toStdString());
    Login();
    QCOMPARE(QString::fromStdString(window_->AdvertMode()), mode);
    // The top advert starts open exactly when a mode is set, and btn1011 flips both its glyph and
    // the open state.
    QCOMPARE(window_->TopAdvertOpen(), !mode.isEmpty());
    auto* button = window_->findChild<QPushButton*>("btn1011");
    QCOMPARE(button->text(), mode.isEmpty() ? QStringLiteral("︾") : QStringLiteral("︽"));
    button->click();
    QCOMPARE(button->text(), mode.isEmpty() ? QStringLiteral("︽") : QStringLiteral("︾"));
    QCOMPARE(window_->TopAdvertOpen(), mode.isEmpty());
}

void MainWindowTest::cancelAutoLoginWritesSetting() {
    // Both copies of the flag go off, the one the login dialog reads first of all.
    app_->Settings().Write(settings::kSectionSetting, settings::kKeyAutoLogin, "1");
    app_->Settings().Write(settings::kSectionUserInfo, settings::kKeyUserAutoLogin, "1");
    LoginDialog::Services services;
    services.settings = &app_->Settings();
    UserProfile typed;
    {
        LoginDialog before(services, typed);
        // With auto-login on, the login dialog starts its countdown.
        QVERIFY(before.CountdownTimer()->isActive());
    }
    window_ = MakeWindow();
    window_->CommandAction(MainWindow::kCmdCancelAutoLogin)->trigger();
    // Both copies of the flag are set to "0".
    QCOMPARE(Setting(settings::kKeyAutoLogin), std::string("0"));
    QCOMPARE(app_->Settings().Read(settings::kSectionUserInfo, settings::kKeyUserAutoLogin), std::string("0"));
    QCOMPARE(messages_, QStringList{QStringLiteral("已取消自动登录,下次启动程序时请手动登录。")});
    // The next start's login dialog waits for the member.
    LoginDialog after(services, typed);
    QVERIFY(!after.CountdownTimer()->isActive());
    // With auto-login off, the dialog shows its plain title instead of a countdown.
    QCOMPARE(after.windowTitle(), QStringLiteral("Tarvo用户登录"));
}

void MainWindowTest::manualUpdateOnlyAfterLogin() {
    transport_->Reply("/vendra/client/UpdateVersion.asp?action=Hand",
                      Base64EncodeText("Version#1.42.0.1#http://127.0.0.1:9001/vendra/software/tarvo#"));
    window_ = MakeWindow();
    QAction* update = window_->CommandAction(MainWindow::kCmdManualUpdate);
    QVERIFY(update);
    QCOMPARE(update->text(), QStringLiteral("手工升级"));
    update->trigger();
    // Before login the command sends no update request.
    QVERIFY(transport_->Matching("UpdateVersion.asp").empty());

    Login();
    messages_.clear();
    update->trigger();
    QCOMPARE(transport_->Matching("action=Hand").size(), size_t(1));
    // The scripted reply yields the up-to-date notice.
    QCOMPARE(messages_, QStringList{QString::fromUtf8(UpdateCheck::kMsgUpToDate)});
}

void MainWindowTest::doubleClickRemembersThePosting() {
    transport_->Reply("/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas",
                      FeedReply(TopPage(3, {Record("901", "0", "钢材", "张三"), Record("902", "1", "车辆", "李四")})));
    Login();
    // A double click on the display text selects row 1 and remembers it as recently viewed.
    window_->OnRowDoubleClicked(1, kColDisplay);
    QCOMPARE(window_->Selected().id, std::string("902"));
    QCOMPARE(window_->Engine().RecentlyViewed().size(), size_t(1));
    // Icon columns of chat, QQ and net phone do not count as opening the row.
    window_->OnRowDoubleClicked(0, kColChatIcon);
    QCOMPARE(window_->Selected().id, std::string("902"));
    // A row not delivered yet is not remembered as viewed.
    window_->OnRowDoubleClicked(2, kColKindIcon);
    QCOMPARE(window_->Engine().RecentlyViewed().size(), size_t(1));
    // Opening a row of the recently-viewed listing does not add it again.
    window_->OnRowDoubleClicked(0, kColKindIcon);
    QCOMPARE(window_->Engine().RecentlyViewed().size(), size_t(2));
    window_->SelectTreeItem("最近查看");
    QCOMPARE(window_->Engine().Mode(), 8);
    // The recently viewed listing (mode 8) holds the two opened rows.
    QCOMPARE(window_->Table().RowCount(), 2);
    window_->OnRowDoubleClicked(0, kColDisplay);
    QCOMPARE(window_->Engine().RecentlyViewed().size(), size_t(2));
}

void MainWindowTest::rightClickChoosesTheRowMenu_data() {
    QTest::addColumn<QString>("category");  // empty: a city listing
    QTest::addColumn<int>("menu");
    // 216 is the row menu of a city listing, 217 that of own postings and 218 that of favourites.
    QTest::newRow("city") << QString() << 216;
    QTest::newRow("own postings") << QStringLiteral("我的信息") << 217;
    QTest::newRow("favourites") << QStringLiteral("收藏的信息") << 218;
}

void MainWindowTest::rightClickChoosesTheRowMenu() {
    QFETCH(QString, category);
    QFETCH(int, menu);
    const std::string page = TopPage(2, {Record("901", "0", "钢材", "张三")});
    transport_->Reply("/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas", FeedReply(page));
    // Own postings and favourites come as status replies.
    transport_->Reply("/vendra/client2/GetInfoByID.asp?action=GetTopDatas", Base64EncodeText(page));
    transport_->Reply("/vendra/client2/GetCollectInfo.asp?action=GetTopDatas", Base64EncodeText(page));
    Login();
    if (!category.isEmpty()) ClickItem(TopItem(category));
    std::vector<std::pair<int, int>> menus;
    window_->SetRowMenuHook([&](int row, int id, const QPoint&) { menus.push_back({row, id}); });
    // Only the display text of a delivered row opens a menu.
    window_->OnRowContextMenu(0, kColChatIcon, QPoint());
    // Row 1 has not been delivered: the total is 2 but only one record came.
    window_->OnRowContextMenu(1, kColDisplay, QPoint());
    QVERIFY(menus.empty());
    QVERIFY(window_->Selected().Empty());
    window_->OnRowContextMenu(0, kColDisplay, QPoint());
    QCOMPARE(menus, (std::vector<std::pair<int, int>>{{0, menu}}));
    // Opening the menu also selects the row and adds it to recently viewed.
    QCOMPARE(window_->Selected().id, std::string("901"));
    QCOMPARE(window_->Engine().RecentlyViewed().size(), size_t(1));
}

void MainWindowTest::aboutBoxLinksTheHomeSite() {
    window_ = MakeWindow();
    AboutDialog about(*app_, launcher_, window_.get());
    bool phone = false;
    for (auto* label : about.findChildren<QLabel*>()) {
        // The dialog must carry a label with exactly this phone text.
        if (label->text() == QStringLiteral("联系电话：400-555-0188　010-5550-0142")) phone = true;
    }
    QVERIFY(phone);
    auto* link = about.findChild<QLabel*>("lbl1167");
    QVERIFY(link && link->text().contains(QString::fromLatin1(kWebHost)));
    // Activating the "home" link hands HomeAddress, built on the web host, to the launcher.
    emit link->linkActivated(QStringLiteral("home"));
    QCOMPARE(launcher_.opened, std::vector<std::string>{about.HomeAddress().toStdString()});
    QVERIFY(about.HomeAddress().startsWith(QStringLiteral("http://127.0.0.1:9003")));
}

void MainWindowTest::exitSendsSignOffOnlyForMembers_data() {
    QTest::addColumn<bool>("login");
    QTest::addColumn<bool>("guest");
    QTest::addColumn<int>("signOffs");
    // Only a logged-in member sends the sign-off; a guest or a window never logged in sends none,
    // yet each one quits with code 0.
    QTest::newRow("member") << true << false << 1;
    QTest::newRow("guest") << true << true << 0;
    QTest::newRow("not logged in") << false << false << 0;
}

void MainWindowTest::exitSendsSignOffOnlyForMembers() {
    QFETCH(bool, login);
    QFETCH(bool, guest);
    QFETCH(int, signOffs);
    window_ = MakeWindow();
    if (login) Login(guest);
    window_->CommandAction(MainWindow::kCmdExit)->trigger();
    const auto off = transport_->Matching("/vendra/client/ChatInfo.asp?action=SetOffLineSign&userid=");
    QCOMPARE(int(off.size()), signOffs);
    if (signOffs) QCOMPARE(off[0].second, std::string("/vendra/client/ChatInfo.asp?action=SetOffLineSign&userid=123"));
    QCOMPARE(quitCodes_, std::vector<int>{0});
    QVERIFY(!window_->isVisible());
    // Exit also stops timer 7.
    QVERIFY(!window_->IsTimerActive(7));
    // A second way out does not sign off twice.
    window_->close();
    // Closing the window after the exit does not record a second quit.
    QCOMPARE(quitCodes_, std::vector<int>{0});
}

void MainWindowTest::missingDatabaseEndsTheProgram() {
    {
        QFile f(QString::fromStdString(app_->DatabasePath()));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is overwritten with plain text so that it exists but cannot be opened as a
        // database.
        f.write("this is not a database file, just some text that is long enough to be read");
    }
    window_ = MakeWindow();
    QVERIFY(!window_->Started());
    QCOMPARE(messages_, QStringList{QStringLiteral("文件丢失,连接本地信息资料库失败,\n\n请重新下载客户端或联系管理员!")});
    // The window reports the failure, removes the unreadable file and quits with code 0 without
    // starting.
    QVERIFY(!QFile::exists(QString::fromStdString(app_->DatabasePath())));
    QCOMPARE(quitCodes_, std::vector<int>{0});
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
