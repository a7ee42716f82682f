// Two members chat through a tarvo-server process, each in a real main
// window with its own program directory, service client, worker threads and
// dispatcher: one opens a chat and writes, the other's incoming-chat poll
// opens the window that shows the message, they answer each other, and
// sends and polls that overlap on both sides still show and store every
// message exactly once on each side.
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/account/LoginService.h"
#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/feed/FeedEngine.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/ServiceClient.h"
#include "core/social/ChatText.h"
#include "core/store/LocalDatabase.h"
#include "gui/feed/MainWindow.h"
#include "gui/social/ChatController.h"
#include "gui/social/ChatDialog.h"
#include "gui/social/ChatInput.h"
#include "gui/widgets/NoticeBox.h"
#include "tests/gui/ServerProcess.h"

using namespace tarvo;

namespace {

constexpr int kWaitMs = 20000;

class RecordingSound : public Sound {
public:
    void Play(const std::string& name) override { played.push_back(name); }
    std::vector<std::string> played;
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

// One member's client: program directory, service client, application
// object, logged-in profile and main window.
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

    ChatController& Chat() { return *window->FindFeature<ChatController>(); }
    ChatPartner AsPartner() const {
        return ChatPartner{profile.company, profile.qq, profile.netPhone, std::to_string(profile.memberId)};
    }
    std::vector<ChatLine> Log(const Member& other) {
        return window->Database().LastChatLines(profile.memberId, other.profile.memberId);
    }

    QTemporaryDir dir;
    ServiceClient client;
    std::unique_ptr<AppObject> app;
    UserProfile profile;
    RecordingSound sound;
    NoLauncher launcher;
    NoNotifier notifier;
    std::unique_ptr<MainWindow> window;
    bool ok = false;
};

QString Conversation(ChatDialog* d) { return d->findChild<QTextEdit*>("edit1119")->toPlainText(); }

void Write(ChatDialog* d, const QString& text) {
    d->findChild<ChatInput*>("edit1120")->setPlainText(text);
    d->findChild<QPushButton*>("btn1123")->click();
}

bool SendEnabled(ChatDialog* d) { return d->findChild<QPushButton*>("btn1123")->isEnabled(); }

int Occurrences(const std::vector<ChatLine>& log, const std::string& text) {
    int n = 0;
    for (const ChatLine& line : log) n += line.content == text;
    return n;
}

}  // namespace

class ChatE2ETest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void twoMembersChat();

private:
    QTemporaryDir dir_;
    ServerProcess server_;
    std::string host_;
};

void ChatE2ETest::initTestCase() {
    QVERIFY(dir_.isValid());
    host_ = server_.Start(dir_.path(), {"--adv-sign", "1|0"});
    QVERIFY(!host_.empty());
}

void ChatE2ETest::cleanupTestCase() {
    QThreadPool::globalInstance()->waitForDone();
    server_.Stop();
}

void ChatE2ETest::twoMembersChat() {
    QStringList messages;
    NoticeBox::SetInterceptor([&](const QString& text) { messages << text; });
    {
        Member a(host_, "demo", "demo123");
        Member b(host_, "zhangwei", "zhang123");
        QVERIFY(a.ok && b.ok);
        const std::string keyOfA = ChatKey(a.AsPartner());
        const std::string keyOfB = ChatKey(b.AsPartner());

        // Both sign online at login, on workers: wait until the service knows
        // B is online, or A's window would open with B offline and only look
        // again half a minute later.
        QTRY_VERIFY_WITH_TIMEOUT(
            ParseOnlineStatus(StatusReplyText(a.client.Get(
                host_, FormatPath(endpoints::kGetOnLineSign, std::to_string(b.profile.memberId).c_str())))) == 1,
            kWaitMs);

        // A opens a chat with B and writes.
        a.Chat().OpenChat(b.AsPartner());
        ChatDialog* atA = a.Chat().FindChat(keyOfB);
        QVERIFY(atA);
        QTRY_VERIFY_WITH_TIMEOUT(SendEnabled(atA), kWaitMs);
        Write(atA, QStringLiteral("你好，车还在吗？"));

        // B's incoming-chat poll (what each tick of timer 6 runs; the send
        // may still be on its way) opens the window, whose own first poll
        // brings the message.
        QVERIFY(!b.Chat().FindChat(keyOfA));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                b.window->Engine().OnTimer(FeedEngine::kChatTimer);
                return b.Chat().FindChat(keyOfA) != nullptr;
            }(),
            kWaitMs);
        ChatDialog* atB = b.Chat().FindChat(keyOfA);
        QCOMPARE(atB->windowTitle(), QStringLiteral("与 %1 聊天中").arg(QString::fromStdString(a.profile.company)));
        QTRY_VERIFY_WITH_TIMEOUT(Conversation(atB).contains(QStringLiteral("你好，车还在吗？")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(SendEnabled(atB), kWaitMs);

        // B answers on two lines; A's next poll shows them as two lines.
        Write(atB, QStringLiteral("在的\n明天装车"));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                atA->Session().PollMessages();
                return Conversation(atA).contains(QStringLiteral("在的\n明天装车"));
            }(),
            kWaitMs);

        // Both write while both poll, three times over.
        std::vector<std::string> fromA = {"你好，车还在吗？"}, fromB = {"在的<br>明天装车"};
        for (int round = 1; round <= 3; ++round) {
            const QString toB = QStringLiteral("A%1：几点到？").arg(round);
            const QString toA = QStringLiteral("B%1：下午三点").arg(round);
            atA->Session().PollMessages();
            atB->Session().PollMessages();
            Write(atA, toB);
            Write(atB, toA);
            atA->Session().PollMessages();
            atB->Session().PollMessages();
            fromA.push_back(toB.toStdString());
            fromB.push_back(toA.toStdString());
        }
        auto everythingArrived = [&] {
            atA->Session().PollMessages();
            atB->Session().PollMessages();
            for (const auto& t : fromB) {
                if (!Conversation(atA).contains(QString::fromStdString(t).replace("<br>", "\n"))) return false;
            }
            for (const auto& t : fromA) {
                if (!Conversation(atB).contains(QString::fromStdString(t).replace("<br>", "\n"))) return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(everythingArrived(), kWaitMs);
        // Let any poll still out come back before counting.
        QTRY_VERIFY_WITH_TIMEOUT(atA->Session().PollReady() && atB->Session().PollReady(), kWaitMs);
        atA->Session().PollMessages();
        atB->Session().PollMessages();
        QTRY_VERIFY_WITH_TIMEOUT(atA->Session().PollReady() && atB->Session().PollReady(), kWaitMs);
        QTest::qWait(300);  // what the last polls posted is shown

        // Every message once on screen and once in the log, on both sides.
        const auto logA = a.Log(b);
        const auto logB = b.Log(a);
        QCOMPARE(logA.size(), fromA.size() + fromB.size());
        QCOMPARE(logB.size(), fromA.size() + fromB.size());
        for (const auto& t : fromA) {
            const QString shown = QString::fromStdString(t).replace("<br>", "\n");
            QCOMPARE(Conversation(atA).count(shown), 1);
            QCOMPARE(Conversation(atB).count(shown), 1);
            QCOMPARE(Occurrences(logA, t), 1);
            QCOMPARE(Occurrences(logB, t), 1);
        }
        for (const auto& t : fromB) {
            const QString shown = QString::fromStdString(t).replace("<br>", "\n");
            QCOMPARE(Conversation(atA).count(shown), 1);
            QCOMPARE(Conversation(atB).count(shown), 1);
            QCOMPARE(Occurrences(logA, t), 1);
            QCOMPARE(Occurrences(logB, t), 1);
        }
        // Who sent what, as each side stored it.
        for (const auto* log : {&logA, &logB}) {
            for (const ChatLine& line : *log) {
                const bool byA = std::find(fromA.begin(), fromA.end(), line.content) != fromA.end();
                QCOMPARE(line.sendUserId, std::int64_t(byA ? a.profile.memberId : b.profile.memberId));
                QCOMPARE(line.recvUserId, std::int64_t(byA ? b.profile.memberId : a.profile.memberId));
            }
        }
        // The incoming poll's window came with the message sound.
        QVERIFY(!b.sound.played.empty() && b.sound.played.front() == "QQMSG");
        // Nothing was refused or failed.
        QVERIFY2(!Conversation(atA).contains(QStringLiteral("没有发送成功")), qPrintable(Conversation(atA)));
        QVERIFY2(!Conversation(atB).contains(QStringLiteral("没有发送成功")), qPrintable(Conversation(atB)));
    }
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
    NoticeBox::SetInterceptor({});
}

QTEST_MAIN(ChatE2ETest)
#include "ChatE2ETest.moc"
