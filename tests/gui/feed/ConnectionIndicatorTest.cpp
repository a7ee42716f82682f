// The connection state above the feed: it appears when the feed's requests
// fail and goes away with the first one that succeeds; a listing chosen
// during an outage says "连接失败" instead of claiming an empty market. No
// message box in either case.
#include <QLabel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/account/UserProfile.h"
#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/feed/FeedEngine.h"
#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"
#include "core/store/LocalDatabase.h"
#include "gui/feed/ConnectionIndicator.h"
#include "gui/feed/MainWindow.h"
#include "gui/widgets/NoticeBox.h"

using namespace tarvo;

namespace {

// Every host slot and the service host use this address. OutageTransport ignores the host
// argument, so nothing is ever contacted there.
const char* const kHost = "127.0.0.1:9001";

// Replies by path prefix; while `down`, every request fails as an
// unreachable service does: an empty reply.
class OutageTransport : public Transport {
public:
    // Returns the reply of the longest registered prefix of the path: a path starting with the
    // GetTopDatas prefix gets that reply. A path that matches no prefix gets an empty reply, the
    // same as an outage.
    std::string Get(const std::string&, const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (down) return {};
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
    int Download(const std::string&, const std::string&) override { return -1; }
    // Replaces the reply for a prefix; it takes the same mutex as Get.
    void Reply(const std::string& prefix, const std::string& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_[prefix] = reply;
    }
    // Atomic so that the test can flip it while requests read it.
    std::atomic<bool> down{false};

private:
    std::mutex mutex_;
    std::map<std::string, std::string> replies_;
};

// Runs each job at once on the caller. So when a Tick returns, its requests and their effects are
// done, and assertions can follow directly.
class InlineTasks : public TaskRunner {
public:
    void Run(std::function<void()> job) override { job(); }
};

// SleepMs moves the fake time forward instead of waiting, so any pause the engine takes costs
// nothing; time starts at 1000 ms.
class FakeClock : public Clock {
public:
    std::int64_t NowMs() override { return now_; }
    void SleepMs(std::int64_t ms) override { now_ += ms; }

private:
    std::int64_t now_ = 1000;
};

class SilentSound : public Sound {
public:
    void Play(const std::string&) override {}
};

// Reports success without opening or running anything.
class NullLauncher : public Launcher {
public:
    bool OpenUrl(const std::string&) override { return true; }
    bool Run(const std::string&, const std::string&) override { return true; }
};

// Encodes a page the way the engine reads it: UTF-8 to GBK, URL-encoding, each '%' turned into
// '@', then Base64. An escape such as %D6 travels as @D6 inside the Base64 text.
std::string FeedReply(const std::string& utf8Page) {
    std::string encoded = UrlEncode(Utf8ToGbk(utf8Page));
    for (char& c : encoded) {
        if (c == '%') c = '@';
    }
    return Base64Encode(encoded);
}

// One record as fields separated by "||". The id comes first, which is what the table's id column
// shows, and is repeated in the goods text.
std::string Record(const std::string& id) {
    return id + "||北京||0||陆运||钢材 " + id + "||张三||||||x||y||77||某公司||0||2026-12-12 10:05:00";
}

}  // namespace

class ConnectionIndicatorTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void indicatorFollowsThePolls();
    void listingDuringAnOutageSaysItFailed();

private:
    // Null when the window has no label of that name, which init checks.
    QLabel* Indicator() { return window_->findChild<QLabel*>(QStringLiteral("lblConnection")); }
    QString Count() { return window_->findChild<QLabel*>(QStringLiteral("lbl1025"))->text(); }
    // Calls the engine's handler for the new-page timer directly, one poll per call, instead of
    // waiting for a real timer.
    void Tick() { window_->Engine().OnTimer(FeedEngine::kNewPageTimer); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<OutageTransport> transport_;
    std::unique_ptr<AppObject> app_;
    InlineTasks tasks_;
    InlineDispatcher dispatcher_;
    FakeClock clock_;
    SilentSound sound_;
    NullLauncher launcher_;
    QStringList messages_;
    std::unique_ptr<MainWindow> window_;
};

void ConnectionIndicatorTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    transport_ = std::make_unique<OutageTransport>();
    // "OK2" followed by two records gives the count 2 that init expects. The new-data reply has a
    // header and no records.
    transport_->Reply("/vendra/client/checkwebx.htm", "TestOK");
    transport_->Reply("/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas",
                      FeedReply("OK2@@" + Record("902") + "@@" + Record("901") + "@@"));
    transport_->Reply("/vendra/client2/GetSearchInfo.jsp?action=GetNewDatas", FeedReply("OK@@"));
    Deployment d = Deployment::Defaults();
    d.serviceHosts.assign(Deployment::kServiceHostCount, kHost);
    d.dataHosts.assign(Deployment::kDataHostCount, kHost);
    d.webSiteHost = d.homeSiteHost = d.updateHost = kHost;
    app_ = std::make_unique<AppObject>(*transport_, d, dir_->path().toStdString() + "/");
    app_->SetNetworkCheck([] { return true; });
    // The service host is set directly, so no host selection runs.
    app_->SetServiceHost(kHost);
    QVERIFY(LocalDatabase::EnsureFile(app_->DatabasePath()));
    messages_.clear();
    NoticeBox::SetInterceptor([this](const QString& text) { messages_ << text; });

    MainWindow::Options o;
    o.runLogin = false;
    o.tasks = &tasks_;
    o.dispatcher = &dispatcher_;
    o.clock = &clock_;
    o.sound = &sound_;
    o.launcher = &launcher_;
    o.quit = [](int) {};
    window_ = std::make_unique<MainWindow>(*app_, o);
    UserProfile member;
    member.userName = "zhang";
    member.memberId = 123;
    member.ownCity = "济宁";
    member.ownProvince = "山东省";
    // Logging in a member makes the window load its first listing; with inline tasks that listing
    // is complete when this call returns.
    window_->OnLoginSucceeded(member, false);
    QVERIFY(Indicator());
    QVERIFY(Indicator()->isHidden());
    QCOMPARE(Count(), QStringLiteral("共 2 条信息"));
}

// The window goes first and the pool is drained. Then the app goes, then the transport it was
// built on, which must outlive it. The interceptor is removed last.
void ConnectionIndicatorTest::cleanup() {
    window_.reset();
    QThreadPool::globalInstance()->waitForDone();
    app_.reset();
    transport_.reset();
    dir_.reset();
    NoticeBox::SetInterceptor({});
}

void ConnectionIndicatorTest::indicatorFollowsThePolls() {
    window_->show();
    Tick();
    QVERIFY(Indicator()->isHidden());

    // While down, every poll fails. The indicator appears, but the table and count keep the last
    // good listing.
    transport_->down = true;
    Tick();
    QVERIFY(Indicator()->isVisible());
    QCOMPARE(Indicator()->text(), QStringLiteral("连接中断，正在重试…"));
    // What was shown stays: the rows and their count.
    QCOMPARE(Count(), QStringLiteral("共 2 条信息"));
    QCOMPARE(window_->Table().RowCount(), 2);
    Tick();
    QVERIFY(Indicator()->isVisible());

    // One successful poll hides the indicator; no notice was shown at any point.
    transport_->down = false;
    Tick();
    QVERIFY(Indicator()->isHidden());
    QVERIFY(messages_.isEmpty());
}

void ConnectionIndicatorTest::listingDuringAnOutageSaysItFailed() {
    window_->show();
    // The listing for the chosen item is requested during the outage, so the count label reports
    // the failure instead of a zero count.
    transport_->down = true;
    window_->SelectTreeItem("郑州");
    QCOMPARE(Count(), QStringLiteral("连接失败"));
    QVERIFY(Count() != QStringLiteral("共 0 条信息"));
    QVERIFY(Indicator()->isVisible());
    QCOMPARE(window_->Table().RowCount(), 0);

    // The next tick asks for the listing again; with the service back it
    // comes with its count, and the indicator goes.
    transport_->down = false;
    // The count comes from the header, not the records: "OK57" with a single record gives 57 while
    // the table holds one row.
    transport_->Reply("/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas",
                      FeedReply("OK57@@" + Record("905") + "@@"));
    Tick();
    QCOMPARE(Count(), QStringLiteral("共 57 条信息"));
    QVERIFY(Indicator()->isHidden());
    QCOMPARE(window_->Table().Cell(0, kColId), std::string("905"));

    // A listing that is really empty says so.
    transport_->Reply("/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas", FeedReply("OK0@@"));
    // "OK0" with no records is a real empty listing: the count shows 0 and the indicator stays
    // hidden.
    window_->SelectTreeItem("洛阳");
    QCOMPARE(Count(), QStringLiteral("共 0 条信息"));
    QVERIFY(Indicator()->isHidden());
    QVERIFY(messages_.isEmpty());
}

QTEST_MAIN(ConnectionIndicatorTest)
#include "ConnectionIndicatorTest.moc"
