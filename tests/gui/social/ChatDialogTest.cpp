// Member chat in the real main window against a scripted service (jobs and
// posted work run at once): opening a chat from the grid's chat column and
// its refusals, one window per partner, the sending rules typed into the
// real input field, line breaks on the wire and on screen, the online
// states, the history panel, QQ, net phone and member page, the font
// choice, and the incoming-chat poll of timer 6 with its sound and its
// notification while the main window is hidden.
#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/feed/FeedEngine.h"
#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"
#include "core/social/ChatText.h"
#include "core/social/Contact.h"
#include "core/store/LocalDatabase.h"
#include "gui/feed/MainWindow.h"
#include "gui/social/ChatController.h"
#include "gui/social/ChatDialog.h"
#include "gui/social/ChatHistoryPanel.h"
#include "gui/social/ChatInput.h"
#include "gui/tools/BrowserDialog.h"
#include "gui/widgets/FeedGridView.h"
#include "gui/widgets/NoticeBox.h"

using namespace tarvo;

namespace {

// Hosts of the deployment: service requests and member pages go to 9001, feed data to 9002, and
// download pages to 9003.
const char* const kServiceHost = "127.0.0.1:9001";
const char* const kDataHost = "127.0.0.1:9002";
const char* const kWebHost = "127.0.0.1:9003";
// The logged-in member's id; it appears as recvid=123 and SendUserID=123 in chat requests.
constexpr long kOwnId = 123;
// Prefix of every chat request; Chat() appends the action name to it.
const char* const kChatScript = "/vendra/client/ChatInfo.asp?action=";

// Replies by path prefix (the longest wins), kept until replaced; every
// request is recorded. The web panes fetch on threads of their own.
class ScriptedTransport : public Transport {
public:
    // Records each request, then returns the reply whose prefix is the longest one that starts the
    // path, or an empty string when none does; for example
    // ".../ChatInfo.asp?action=GetOnLineSign&userid=88" matches the GetOnLineSign entry and not
    // GetMsgInfo.
    std::string Get(const std::string& host, const std::string& path) override {
        // The same mutex guards Reply and Paths, so replies and the request log can change while a
        // fetch is running on another thread.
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
    // Downloads always fail with -1.
    int Download(const std::string&, const std::string&) override { return -1; }

    // A prefix keeps its reply until replaced; later requests that start with it all get the same
    // answer.
    void Reply(const std::string& prefix, const std::string& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_[prefix] = reply;
    }
    // A status reply (Base64 of the GBK text) to a chat action.
    void Chat(const std::string& action, const std::string& utf8) { Reply(kChatScript + action, Base64EncodeText(utf8)); }
    // Every recorded path containing the fragment, in request order; the host is ignored.
    std::vector<std::string> Paths(const std::string& fragment) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> out;
        for (const auto& r : requests_) {
            if (r.second.find(fragment) != std::string::npos) out.push_back(r.second);
        }
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> requests_;
    std::map<std::string, std::string> replies_;
};

// Runs each job on the calling thread, so work handed to tasks has finished when the call that
// started it returns.
class InlineTasks : public TaskRunner {
public:
    void Run(std::function<void()> job) override { job(); }
};

// Time starts at 1000 ms and SleepMs only moves it forward, so code that sleeps returns at once.
class FakeClock : public Clock {
public:
    std::int64_t NowMs() override { return now_; }
    void SleepMs(std::int64_t ms) override { now_ += ms; }

private:
    std::int64_t now_ = 1000;
};

class RecordingSound : public Sound {
public:
    // Sound names are kept in play order; chat arrivals are checked as "QQMSG".
    void Play(const std::string& name) override { played.push_back(name); }
    std::vector<std::string> played;
};

// Keeps opened addresses and run commands as "program argument" strings, and reports success so
// callers take their success path.
class RecordingLauncher : public Launcher {
public:
    bool OpenUrl(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    bool Run(const std::string& program, const std::string& argument) override {
        ran.push_back(program + " " + argument);
        return true;
    }
    std::vector<std::string> opened, ran;
};

class RecordingNotifier : public Notifier {
public:
    // Each notice is stored as "title|message" so a single string comparison checks both.
    void Notify(const std::string& title, const std::string& message) override {
        notes.push_back(title + "|" + message);
    }
    std::vector<std::string> notes;
};

// Same wire encoding as the feed pages: GBK, URL-encoded with '@' for '%', then Base64.
std::string FeedReply(const std::string& utf8Page) {
    std::string encoded = UrlEncode(Utf8ToGbk(utf8Page));
    for (char& c : encoded) {
        if (c == '%') c = '@';
    }
    return Base64Encode(encoded);
}

// A posting of member `poster` with the company's QQ and net phone.
std::string Posting(const std::string& id, const std::string& poster, const std::string& company,
                    const std::string& qq, const std::string& netPhone) {
    // Net phone and QQ fill the seventh and eighth fields and the poster id the eleventh, which
    // the chat, QQ and net-phone columns read.
    return id + "||北京||0||陆运||北京到济南 钢材20吨||王先生 0531-1||" + netPhone + "||" + qq + "||x||y||" + poster +
           "||" + company + "||0||2026-12-12 10:05:00";
}

// The logged-in member, id 123; its company name heads the member's own lines in the conversation
// and history.
UserProfile Member() {
    UserProfile p;
    p.userName = "demo";
    p.password = "demo123";
    p.memberId = kOwnId;
    p.company = "济南通达物流有限公司";
    p.telephone = "0531-5550100";
    p.ownCity = "济南";
    p.ownProvince = "山东省";
    return p;
}

// Company, QQ, net phone and member id "88", the same as posting 901's poster, so row 0 of the
// feed opens this partner.
const ChatPartner kPartner{"上海远航货运代理", "55667788", "021-5550199", "88"};

// Types each character as a key press carrying its text (QTest's own typing
// takes Latin-1 only).
void Type(QWidget* widget, const QString& text) {
    // Each character goes as its own press and release with key code 0 and the character as text,
    // the way an input method delivers it.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

QString Repeat(const QString& piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace

class ChatDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chatColumnOpensTheChatWindow();
    void chatColumnRefusals_data();
    void chatColumnRefusals();
    void secondWindowForTheSamePartnerClosesItself();
    void offlinePartnerIsShownAndHisWaitingMessageToo();
    void statusRepliesMoveBetweenTheStates();
    void hundredCharactersAreSentAndMoreAreRefused();
    void twoLinesTravelAsBrAndShowAsTwoLines();
    void keysWithCtrlAreSwallowedAndAltOneSends();
    void historyPanelShowsTheLastTenNewestFirstAndFollows();
    void qqAndNetPhoneButtons();
    void memberPageFromLabelAndButton();
    void fontChoiceBecomesTheInputFormat();
    void incomingPollOpensAWindowPerSender();
    void hiddenMainWindowNotifies();
    void closingForgetsTheWindow();

private:
    // A guest logs in with an empty UserProfile and the guest flag.
    void Login(bool guest = false);
    ChatController* Controller() { return window_->FindFeature<ChatController>(); }
    // Sets the online-status reply first, because opening a window asks the partner's status; "1"
    // means online.
    ChatDialog* Open(const ChatPartner& partner = kPartner, const char* status = "1");
    void DoubleClick(int row, int col);
    static QString Conversation(ChatDialog* d) { return d->findChild<QTextEdit*>("edit1119")->toPlainText(); }
    static ChatInput* Input(ChatDialog* d) { return d->findChild<ChatInput*>("edit1120"); }
    static QPushButton* Button(ChatDialog* d, const char* name) { return d->findChild<QPushButton*>(name); }
    // Buttons and labels carry their picture id in the "bitmap" property.
    static int Picture(QWidget* w) { return w->property("bitmap").toInt(); }
    // Chat lines between the member and the partner (88 by default) read back from the local
    // database.
    std::vector<ChatLine> Stored(long partner = 88) { return window_->Database().LastChatLines(kOwnId, partner); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScriptedTransport> transport_;
    std::unique_ptr<AppObject> app_;
    InlineTasks tasks_;
    InlineDispatcher dispatcher_;
    FakeClock clock_;
    RecordingSound sound_;
    RecordingLauncher launcher_;
    RecordingNotifier notifier_;
    QStringList messages_;
    std::unique_ptr<MainWindow> window_;
};

// Each test gets a fresh directory, transport and app; the net-phone program path points into that
// directory and stays absent until qqAndNetPhoneButtons writes it.
void ChatDialogTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    transport_ = std::make_unique<ScriptedTransport>();
    Deployment d = Deployment::Defaults();
    d.serviceHosts.assign(Deployment::kServiceHostCount, kServiceHost);
    d.dataHosts.assign(Deployment::kDataHostCount, kDataHost);
    d.webSiteHost = d.homeSiteHost = kWebHost;
    d.updateHost = kServiceHost;
    d.netPhoneProgram = dir_->path().toStdString() + "/headcall";
    app_ = std::make_unique<AppObject>(*transport_, d, dir_->path().toStdString() + "/");
    app_->SetNetworkCheck([] { return true; });
    app_->SetServiceHost(kServiceHost);
    QVERIFY(LocalDatabase::EnsureFile(app_->DatabasePath()));
    sound_.played.clear();
    // Assigning a fresh launcher empties both the opened and ran lists.
    launcher_ = RecordingLauncher();
    notifier_.notes.clear();
    messages_.clear();
    NoticeBox::SetInterceptor([this](const QString& text) { messages_ << text; });
    // Drops any format chooser a test left behind.
    ChatDialog::SetFormatChooser({});

    // The main feed's three rows: row 0 is the partner's posting, row 1 the member's own, row 2
    // from poster "0"; the refusal cases pick rows by this order.
    transport_->Reply("/vendra/client2/GetSearchInfo.jsp?action=GetTopDatas",
                      FeedReply("OK3@@" + Posting("901", "88", kPartner.company, kPartner.qq, kPartner.netPhone) +
                                "@@" + Posting("902", std::to_string(kOwnId), "济南通达物流有限公司", "", "") + "@@" +
                                Posting("903", "0", "路人货运", "", "") + "@@"));
    // By default no message is waiting, so opening a chat adds nothing to the conversation.
    transport_->Chat("GetMsgInfo", "OK@@");
}

void ChatDialogTest::cleanup() {
    // The window goes first, then pooled work is awaited, then the app and transport the window
    // was built on.
    window_.reset();
    QThreadPool::globalInstance()->waitForDone();
    app_.reset();
    transport_.reset();
    dir_.reset();
    NoticeBox::SetInterceptor({});
    ChatDialog::SetFormatChooser({});
}

void ChatDialogTest::Login(bool guest) {
    MainWindow::Options o;
    // runLogin false skips the login dialog; OnLoginSucceeded then applies the chosen profile as a
    // finished login would.
    o.runLogin = false;
    o.tasks = &tasks_;
    o.dispatcher = &dispatcher_;
    o.clock = &clock_;
    o.sound = &sound_;
    o.launcher = &launcher_;
    o.notifier = &notifier_;
    o.quit = [](int) {};
    window_ = std::make_unique<MainWindow>(*app_, o);
    QVERIFY(window_->Started());
    window_->OnLoginSucceeded(guest ? UserProfile() : Member(), guest);
    QVERIFY(Controller());
}

ChatDialog* ChatDialogTest::Open(const ChatPartner& partner, const char* status) {
    transport_->Chat("GetOnLineSign", status);
    return Controller()->OpenChatWindow(partner);
}

void ChatDialogTest::DoubleClick(int row, int col) {
    FeedGridView* grid = window_->Grid();
    const QModelIndex index = grid->model()->index(row, col);
    grid->scrollTo(index);
    const QRect cell = grid->visualRect(index);
    QVERIFY(cell.isValid());
    // A double-click is a press and release followed by the double-click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// ---------------------------------------------------------------------------

void ChatDialogTest::chatColumnOpensTheChatWindow() {
    Login();
    QVERIFY(window_->Table().HasText(0));
    transport_->Chat("GetOnLineSign", "1");
    // Double-clicking the chat column of row 0 opens a chat with member 88.
    DoubleClick(0, kColChatIcon);

    const auto chats = Controller()->OpenChats();
    QCOMPARE(chats.size(), size_t(1));
    ChatDialog* d = chats[0];
    QVERIFY(d->isVisible());
    QCOMPARE(d->parent(), nullptr);  // owned by the desktop
    QCOMPARE(d->windowTitle(), QStringLiteral("与 上海远航货运代理 聊天中"));
    auto* label = d->findChild<QLabel*>("lbl1126");
    QCOMPARE(label->text(), QStringLiteral("上海远航货运代理(88)"));
    QCOMPARE(label->toolTip(), QStringLiteral("点击查看 上海远航货运代理 的详细资料"));
    QCOMPARE(Button(d, "btn1123")->text(), QStringLiteral(" 发 送 "));
    QCOMPARE(Button(d, "btn1123")->toolTip(), QStringLiteral("按 Alt+1 键发送消息，按 Enter 键换行。"));
    QCOMPARE(Button(d, "btn1125")->toolTip(), QStringLiteral("设置字体颜色和格式"));
    QCOMPARE(Button(d, "btn1008")->toolTip(), QStringLiteral("QQ聊天"));
    QCOMPARE(Button(d, "btn1009")->toolTip(), QStringLiteral("网络电话"));
    QCOMPARE(Button(d, "btn1121")->text(), QStringLiteral("聊天记录"));
    QCOMPARE(Button(d, "btn1005")->text(), QStringLiteral(" 关 闭 "));
    QCOMPARE(Picture(Button(d, "btn1125")), ChatDialog::kPicFont);
    QCOMPARE(Picture(Button(d, "btn1008")), ChatDialog::kPicQq);
    QCOMPARE(Picture(Button(d, "btn1009")), ChatDialog::kPicNetPhone);
    QCOMPARE(Picture(d->findChild<QLabel*>("picStatus")), ChatDialog::kPicOnline);
    QVERIFY(!d->findChild<QLabel*>("lbl1129")->isVisible());
    QVERIFY(!Button(d, "btn1122")->isVisible());
    QCOMPARE(Input(d)->MaxCharacters(), 100);
    // The partner's status and messages were asked for, in this order, and
    // the two timers run.
    QCOMPARE(transport_->Paths("GetOnLineSign"),
             std::vector<std::string>{"/vendra/client/ChatInfo.asp?action=GetOnLineSign&userid=88"});
    QCOMPARE(transport_->Paths("GetMsgInfo"),
             std::vector<std::string>{"/vendra/client/ChatInfo.asp?action=GetMsgInfo&userid=88&recvid=123"});
    QCOMPARE(d->findChild<QTimer*>("timer0")->interval(), 30000);
    QCOMPARE(d->findChild<QTimer*>("timer1")->interval(), 10000);
    QVERIFY(d->findChild<QTimer*>("timer0")->isActive() && d->findChild<QTimer*>("timer1")->isActive());
    QVERIFY(messages_.isEmpty());
    // Opening a chat does not count as opening the posting.
    QVERIFY(window_->Engine().RecentlyViewed().empty());
}

void ChatDialogTest::chatColumnRefusals_data() {
    QTest::addColumn<bool>("guest");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("message");
    // A guest and poster id 0 are refused silently, the member's own posting with a notice; none
    // of the three asks the service for a status.
    QTest::newRow("guest") << true << 0 << QString();
    QTest::newRow("own posting") << false << 1 << QStringLiteral("不能和自己聊天!");
    QTest::newRow("member id 0") << false << 2 << QString();
}

void ChatDialogTest::chatColumnRefusals() {
    QFETCH(bool, guest);
    QFETCH(int, row);
    QFETCH(QString, message);
    Login(guest);
    QVERIFY(window_->Table().HasText(row));
    DoubleClick(row, kColChatIcon);
    QVERIFY(Controller()->OpenChats().empty());
    QCOMPARE(messages_, message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(transport_->Paths("GetOnLineSign").empty());
}

void ChatDialogTest::secondWindowForTheSamePartnerClosesItself() {
    Login();
    ChatDialog* first = Open();
    QVERIFY(first);
    // A second opening for the same partner returns the first window: one ChatDialog among
    // top-level widgets and one status request.
    ChatDialog* again = Open();
    QCOMPARE(again, first);
    QCOMPARE(Controller()->OpenChats().size(), size_t(1));
    int dialogs = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<ChatDialog*>(w)) ++dialogs;
    }
    QCOMPARE(dialogs, 1);
    QVERIFY(first->isVisible());
    // The second opening asked the service nothing.
    QCOMPARE(transport_->Paths("GetOnLineSign").size(), size_t(1));
    // Another partner has a window of his own.
    ChatPartner other = kPartner;
    // Changing only the member id is enough to get a second window.
    other.memberId = "89";
    QVERIFY(Open(other) != first);
    QCOMPARE(Controller()->OpenChats().size(), size_t(2));
}

void ChatDialogTest::offlinePartnerIsShownAndHisWaitingMessageToo() {
    Login();
    // Waiting message from 88, delivered when the window polls on opening.
    transport_->Chat("GetMsgInfo", "OK@@7||88||我刚才下线了，车还在吗？@@");
    ChatDialog* d = Open(kPartner, "0");
    QCOMPARE(Picture(d->findChild<QLabel*>("picStatus")), ChatDialog::kPicOffline);
    QVERIFY(!Button(d, "btn1123")->isEnabled());
    QVERIFY(Input(d)->isReadOnly());
    const QString text = Conversation(d);
    // The offline note opens the conversation, the waiting message follows it, the message is
    // stored once and QQMSG plays once.
    const QString note = QString::fromUtf8(kChatOfflineNote);
    QVERIFY2(text.startsWith(note), qPrintable(text));
    // The message waiting from the offline partner comes after the note.
    QVERIFY2(text.contains(QStringLiteral("上海远航货运代理 ")), qPrintable(text));
    QVERIFY(text.indexOf(QStringLiteral("我刚才下线了，车还在吗？")) > text.indexOf(note));
    QCOMPARE(Stored().size(), size_t(1));
    QCOMPARE(sound_.played, std::vector<std::string>{"QQMSG"});
    // Offline, nothing can be sent: neither by the button nor by keys.
    QTest::keyClick(Input(d), Qt::Key_Return, Qt::ControlModifier);
    d->SendInput();
    QVERIFY(transport_->Paths("SendMsgInfo").empty());
}

void ChatDialogTest::statusRepliesMoveBetweenTheStates() {
    Login();
    ChatDialog* d = Open(kPartner, "0");
    auto* send = Button(d, "btn1123");
    auto* status = d->findChild<QLabel*>("picStatus");
    struct Step {
        const char* reply;
        bool online;
    };
    // "1" turns the partner online, "2" keeps the current state (online after "1", offline after
    // "0"), "0" and an unknown reply such as "Error" turn it offline; the send button, read-only
    // input and status picture follow together.
    const Step steps[] = {{"1", true}, {"2", true}, {"0", false}, {"2", false}, {"1", true}, {"Error", false}};
    for (const Step& s : steps) {
        transport_->Chat("GetOnLineSign", s.reply);
        d->Session().CheckStatus();
        QCOMPARE(send->isEnabled(), s.online);
        QCOMPARE(Input(d)->isReadOnly(), !s.online);
        QCOMPARE(Picture(status), s.online ? ChatDialog::kPicOnline : ChatDialog::kPicOffline);
    }
    // The offline note belongs to the opening only.
    QCOMPARE(Conversation(d).count(QStringLiteral("该好友不在线")), 1);
}

void ChatDialogTest::hundredCharactersAreSentAndMoreAreRefused() {
    Login();
    transport_->Chat("SendMsgInfo", "AddOK");
    ChatDialog* d = Open();
    ChatInput* input = Input(d);
    input->setFocus();

    // The field takes at most 100 characters.
    const QString hundred = Repeat(QStringLiteral("货"), 100);
    Type(input, hundred + QStringLiteral("车"));
    QCOMPARE(input->toPlainText(), hundred);
    QTest::mouseClick(Button(d, "btn1123"), Qt::LeftButton);
    QVERIFY(messages_.isEmpty());
    const auto sent = transport_->Paths("SendMsgInfo");
    QCOMPARE(sent.size(), size_t(1));
    // The send request names receiver 88 and sender 123 and carries the URL-encoded text as
    // RTFContent; the field is then emptied and one line stored.
    QCOMPARE(sent[0], "/vendra/client/ChatInfo.asp?action=SendMsgInfo&RecvUserID=88&SendUserID=123&RTFContent=" +
                          UrlEncodeText(hundred.toStdString()));
    QVERIFY(input->toPlainText().isEmpty());
    QCOMPARE(Stored().size(), size_t(1));

    // 99 characters and a line break fit the field but make 101 to send.
    Type(input, Repeat(QStringLiteral("货"), 50));
    QTest::keyClick(input, Qt::Key_Return);
    Type(input, Repeat(QStringLiteral("货"), 49));
    QCOMPARE(input->Characters(), 100);
    QTest::mouseClick(Button(d, "btn1123"), Qt::LeftButton);
    // The refusal shows a notice and sends nothing.
    QCOMPARE(messages_, QStringList{QStringLiteral("发送内容太长，\n请重新输入！\n发送内容应小于100个字")});
    QCOMPARE(input->Characters(), 100);  // kept for the member to shorten

    // Empty, or nothing but a line break.
    input->clear();
    messages_.clear();
    QTest::mouseClick(Button(d, "btn1123"), Qt::LeftButton);
    QTest::keyClick(input, Qt::Key_Return);
    QTest::mouseClick(Button(d, "btn1123"), Qt::LeftButton);
    QCOMPARE(messages_, QStringList(2, QStringLiteral("发送内容不能为空，\n请重新输入！")));
    QCOMPARE(transport_->Paths("SendMsgInfo").size(), size_t(1));
    QCOMPARE(Stored().size(), size_t(1));
}

void ChatDialogTest::twoLinesTravelAsBrAndShowAsTwoLines() {
    Login();
    transport_->Chat("SendMsgInfo", "AddOK");
    ChatDialog* d = Open();
    ChatInput* input = Input(d);
    Type(input, QStringLiteral("第一行"));
    QTest::keyClick(input, Qt::Key_Return);  // a line break, not a send
    Type(input, QStringLiteral("第二行"));
    QVERIFY(transport_->Paths("SendMsgInfo").empty());
    QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);  // sends

    const auto sent = transport_->Paths("SendMsgInfo");
    QCOMPARE(sent.size(), size_t(1));
    // Line breaks travel and are stored as "<br>"; on screen the member's company name heads the
    // line and the text shows as two lines ending in " \n".
    QVERIFY(sent[0].find("&RTFContent=" + UrlEncodeText("第一行<br>第二行")) != std::string::npos);
    const auto stored = Stored();
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(stored[0].content, std::string("第一行<br>第二行"));
    QCOMPARE(stored[0].recvUserId, std::int64_t(88));
    QCOMPARE(stored[0].sendUserId, std::int64_t(kOwnId));
    QVERIFY2(Conversation(d).contains(QStringLiteral("\n第一行\n第二行 \n")), qPrintable(Conversation(d)));
    QVERIFY(Conversation(d).startsWith(QStringLiteral("济南通达物流有限公司 ")));

    // A received "<br>" is a line break on screen too.
    transport_->Chat("GetMsgInfo", "OK@@9||88||收到<br>明天装车@@");
    d->Session().PollMessages();
    QVERIFY2(Conversation(d).contains(QStringLiteral("\n收到\n明天装车 \n")), qPrintable(Conversation(d)));

    // The send failed: the note names the message in its wire form.
    transport_->Chat("SendMsgInfo", "Error");
    Type(input, QStringLiteral("甲"));
    // Keypad Enter is a line break like Return, and Ctrl+Enter sends.
    QTest::keyClick(input, Qt::Key_Enter);
    Type(input, QStringLiteral("乙"));
    QTest::keyClick(input, Qt::Key_Enter, Qt::ControlModifier);
    // A failed send adds a notice naming the text in its "<br>" form; the failed line is still
    // stored, making three lines with the sent and received ones.
    QVERIFY(Conversation(d).contains(QStringLiteral("　您刚才发送的消息：＂甲<br>乙＂没有发送成功(服务器超时)。　 \n")));
    QCOMPARE(Stored().size(), size_t(3));
}

void ChatDialogTest::keysWithCtrlAreSwallowedAndAltOneSends() {
    Login();
    transport_->Chat("SendMsgInfo", "AddOK");
    ChatDialog* d = Open();
    ChatInput* input = Input(d);
    Type(input, QStringLiteral("你好"));
    // Select all, cut, delete word: none reaches the field.
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(input->toPlainText(), QStringLiteral("你好"));

    // Alt+1 is sent to the dialog, so it must be the active window first; after sending, the input
    // is empty and keeps focus.
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d));
    QTest::keyClick(d, Qt::Key_1, Qt::AltModifier);
    QCOMPARE(transport_->Paths("SendMsgInfo").size(), size_t(1));
    QVERIFY(input->toPlainText().isEmpty());
    QVERIFY(input->hasFocus());
}

void ChatDialogTest::historyPanelShowsTheLastTenNewestFirstAndFollows() {
    Login();
    LocalDatabase& db = window_->Database();
    for (int i = 1; i <= 12; ++i) {
        const bool mine = i % 2 == 0;
        QVERIFY(db.AppendChat(mine ? 88 : kOwnId, mine ? kOwnId : 88, "第" + std::to_string(i) + "条"));
    }
    // A line with another member (77) must not appear in this partner's history.
    QVERIFY(db.AppendChat(kOwnId, 77, "别人的"));
    ChatDialog* d = Open();
    d->move(100, 80);
    QTest::mouseClick(Button(d, "btn1121"), Qt::LeftButton);
    ChatHistoryPanel* panel = d->HistoryPanel();
    QVERIFY(panel && panel->isVisible());
    QCOMPARE(panel->objectName(), QStringLiteral("dlg214"));
    QCOMPARE(panel->EntriesShown(), 10);
    const QString text = panel->View()->toPlainText();
    int at = -1;
    for (int n = 12; n >= 3; --n) {
        const int next = text.indexOf(QStringLiteral("第%1条").arg(n));
        QVERIFY2(next > at, qPrintable(text));
        at = next;
    }
    QVERIFY(!text.contains(QStringLiteral("第2条")) && !text.contains(QStringLiteral("别人的")));
    QVERIFY(text.startsWith(QStringLiteral("济南通达物流有限公司 ")));  // 12 was the member's own
    QVERIFY(text.contains(QStringLiteral("上海远航货运代理 ")));

    // Directly below the window, as wide as it, 150 high; it follows.
    auto below = [d, panel] {
        const QRect frame = d->frameGeometry();
        // QRect::bottom() is the last row inside the frame, so the panel starts one pixel below
        // it, at the frame's left and width and 150 high.
        return panel->geometry() == QRect(frame.left(), frame.bottom() + 1, frame.width(), 150);
    };
    QVERIFY(below());
    d->move(240, 160);
    // Following the move is checked with QTRY, giving it time to catch up.
    QTRY_VERIFY(below());

    // btn1121 toggles the panel: the first click removes it, the next one makes a new one.
    QTest::mouseClick(Button(d, "btn1121"), Qt::LeftButton);
    QVERIFY(!d->HistoryPanel());
    QTest::mouseClick(Button(d, "btn1121"), Qt::LeftButton);
    QVERIFY(d->HistoryPanel());
    // It goes with its window.
    QPointer<ChatHistoryPanel> guard(d->HistoryPanel());
    d->close();
    QVERIFY(!guard);
}

void ChatDialogTest::qqAndNetPhoneButtons() {
    Login();
    // A partner without QQ and net phone gets the "no" pictures; the QQ click shows kNoQqMessage
    // and opens nothing.
    ChatPartner bare{"个体车主", "", "", "90"};
    ChatDialog* none = Open(bare);
    QCOMPARE(Picture(Button(none, "btn1008")), ChatDialog::kPicNoQq);
    QCOMPARE(Picture(Button(none, "btn1009")), ChatDialog::kPicNoNetPhone);
    QTest::mouseClick(Button(none, "btn1008"), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{QString::fromUtf8(kNoQqMessage)});
    QVERIFY(launcher_.opened.empty());

    // The net-phone program is not installed: its message, then its page.
    messages_.clear();
    // With the program absent, the net-phone click shows its message and then opens the download
    // page on the web host.
    QTest::mouseClick(Button(none, "btn1009"), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{QString::fromUtf8(kNetPhoneMissingMessage)});
    QCOMPARE(launcher_.opened, std::vector<std::string>{"http://127.0.0.1:9003/download/netphone.htm"});

    // Installed: a partner without a number gets its message, one with a
    // number is dialled.
    const std::string program = dir_->path().toStdString() + "/headcall";
    { std::ofstream(program) << "#!/bin/sh\n"; }
    // Written and made executable so the client finds the program installed.
    QVERIFY(::chmod(program.c_str(), 0755) == 0);
    messages_.clear();
    launcher_.opened.clear();
    QTest::mouseClick(Button(none, "btn1009"), Qt::LeftButton);
    QCOMPARE(messages_, QStringList{QString::fromUtf8(kNoNetPhoneMessage)});
    QVERIFY(launcher_.ran.empty());

    ChatDialog* full = Open();
    messages_.clear();
    QTest::mouseClick(Button(full, "btn1009"), Qt::LeftButton);
    // A partner with a number is dialled by running the program with "dial?" followed by the
    // number.
    QCOMPARE(launcher_.ran, std::vector<std::string>{program + " dial?021-5550199"});
    QTest::mouseClick(Button(full, "btn1008"), Qt::LeftButton);
    QCOMPARE(launcher_.opened, std::vector<std::string>{"tencent://message/?uin=55667788&Site=tarvo.com&Menu=yes"});
    QVERIFY(messages_.isEmpty());

    // The grid's QQ and net-phone columns run the same launchers.
    launcher_ = RecordingLauncher();
    DoubleClick(0, kColQqIcon);
    DoubleClick(0, kColNetPhoneIcon);
    QCOMPARE(launcher_.opened, std::vector<std::string>{"tencent://message/?uin=55667788&Site=tarvo.com&Menu=yes"});
    QCOMPARE(launcher_.ran, std::vector<std::string>{program + " dial?021-5550199"});
    DoubleClick(1, kColQqIcon);  // the member's own posting carries no QQ
    QCOMPARE(messages_, QStringList{QString::fromUtf8(kNoQqMessage)});
}

void ChatDialogTest::memberPageFromLabelAndButton() {
    Login();
    ChatDialog* d = Open();
    // The partner's page opens in the browser dialog ("查看会员资料"), not in
    // the system browser.
    auto openPages = [] {
        std::vector<BrowserDialog*> pages;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* page = qobject_cast<BrowserDialog*>(top);
            if (page && page->isVisible()) pages.push_back(page);
        }
        return pages;
    };
    QTest::mouseClick(Button(d, "btn1010"), Qt::LeftButton);
    auto pages = openPages();
    QCOMPARE(pages.size(), std::size_t(1));
    QCOMPARE(pages[0]->windowTitle(), QStringLiteral("查看会员资料"));
    // The member page is the service host's showmeminfo page for userid 88.
    QCOMPARE(pages[0]->Page().Address(), std::string("http://127.0.0.1:9001/vendra/manager/showmeminfo.asp?userid=88"));
    pages[0]->close();
    auto* label = d->findChild<QLabel*>("lbl1126");
    // Clicking the partner's name label opens the same page.
    QTest::mouseClick(label, Qt::LeftButton);
    pages = openPages();
    QCOMPARE(pages.size(), std::size_t(1));
    QCOMPARE(pages[0]->Page().path, std::string("/vendra/manager/showmeminfo.asp?userid=88"));
    pages[0]->close();
    // The system browser is never asked to open anything.
    QVERIFY(launcher_.opened.empty());
}

void ChatDialogTest::fontChoiceBecomesTheInputFormat() {
    Login();
    transport_->Chat("SendMsgInfo", "AddOK");
    ChatDialog* d = Open();
    QTextCharFormat chosen;
    chosen.setForeground(QBrush(QColor(200, 0, 0)));
    chosen.setFontUnderline(true);
    // The chooser returns the chosen red, underlined format, which becomes both the dialog's input
    // format and the input's current format.
    ChatDialog::SetFormatChooser([&](const QTextCharFormat&, QWidget*) { return std::optional(chosen); });
    Type(Input(d), QStringLiteral("红字"));
    QTest::mouseClick(Button(d, "btn1125"), Qt::LeftButton);
    QCOMPARE(d->InputFormat().foreground().color(), QColor(200, 0, 0));
    QCOMPARE(Input(d)->currentCharFormat().foreground().color(), QColor(200, 0, 0));
    QVERIFY(Input(d)->currentCharFormat().fontUnderline());

    // The sent text is shown in it.
    QTest::keyClick(Input(d), Qt::Key_Return, Qt::ControlModifier);
    QTextDocument* doc = d->findChild<QTextEdit*>("edit1119")->document();
    const QTextCursor found = doc->find(QStringLiteral("红字"));
    QVERIFY(!found.isNull());
    QCOMPARE(found.charFormat().foreground().color(), QColor(200, 0, 0));

    // Cancel keeps the format.
    ChatDialog::SetFormatChooser([](const QTextCharFormat&, QWidget*) { return std::optional<QTextCharFormat>(); });
    QTest::mouseClick(Button(d, "btn1125"), Qt::LeftButton);
    QCOMPARE(d->InputFormat().foreground().color(), QColor(200, 0, 0));
}

void ChatDialogTest::incomingPollOpensAWindowPerSender() {
    Login();
    // The incoming-chat timer runs every 30 s from login on.
    QCOMPARE(window_->findChild<QTimer*>("timer6")->interval(), 30000);
    QVERIFY(window_->IsTimerActive(FeedEngine::kChatTimer));
    transport_->Chat("GetOnLineSign", "1");
    // Each sender is "company||qq||phone||memberId"; the second has empty QQ and phone, and each
    // gets a window found by "name(id)" and titled 与 name 聊天中, with one QQMSG sound per window.
    transport_->Chat("AutoGetSendInfo", "OK@@上海远航货运代理||55667788||021-5550199||88@@李四||||||78@@");
    sound_.played.clear();
    window_->Engine().OnTimer(FeedEngine::kChatTimer);  // what the timer's tick runs

    QCOMPARE(transport_->Paths("AutoGetSendInfo"),
             std::vector<std::string>{"/vendra/client/ChatInfo.asp?action=AutoGetSendInfo&userid=123"});
    const auto chats = Controller()->OpenChats();
    QCOMPARE(chats.size(), size_t(2));
    QVERIFY(Controller()->FindChat("上海远航货运代理(88)"));
    QVERIFY(Controller()->FindChat("李四(78)"));
    QCOMPARE(Controller()->FindChat("李四(78)")->windowTitle(), QStringLiteral("与 李四 聊天中"));
    QCOMPARE(sound_.played, (std::vector<std::string>{"QQMSG", "QQMSG"}));
    QVERIFY(notifier_.notes.empty());  // the main window is in view

    // The same sender again: no second window, no second opening sound.
    transport_->Chat("AutoGetSendInfo", "OK@@上海远航货运代理||55667788||021-5550199||88@@");
    window_->Engine().OnTimer(FeedEngine::kChatTimer);
    QCOMPARE(Controller()->OpenChats().size(), size_t(2));
    QCOMPARE(sound_.played.size(), size_t(2));
}

void ChatDialogTest::hiddenMainWindowNotifies() {
    Login();
    transport_->Chat("GetOnLineSign", "1");
    transport_->Chat("AutoGetSendInfo", "OK@@上海远航货运代理||55667788||021-5550199||88@@");
    // With the main window hidden, the arrival raises a "网内聊天" notice naming the sender and still
    // shows the chat window.
    window_->hide();  // in the tray
    window_->Engine().OnTimer(FeedEngine::kChatTimer);
    QCOMPARE(notifier_.notes, std::vector<std::string>{"网内聊天|您有来自 上海远航货运代理(88) 的新消息"});
    ChatDialog* d = Controller()->FindChat("上海远航货运代理(88)");
    QVERIFY(d && d->isVisible());

    // A guest polls nothing.
    window_.reset();
    transport_->Chat("AutoGetSendInfo", "OK@@x||||||5@@");
    const size_t before = transport_->Paths("AutoGetSendInfo").size();
    Login(true);
    window_->Engine().OnTimer(FeedEngine::kChatTimer);
    QCOMPARE(transport_->Paths("AutoGetSendInfo").size(), before);
}

void ChatDialogTest::closingForgetsTheWindow() {
    Login();
    ChatDialog* d = Open();
    QPointer<ChatDialog> guard(d);
    // timer1 is read before closing; the || short-circuits, so poll is touched only while its
    // dialog still exists.
    QTimer* poll = d->findChild<QTimer*>("timer1");
    QTest::mouseClick(Button(d, "btn1005"), Qt::LeftButton);
    QVERIFY(!guard || !poll->isActive());
    QTRY_VERIFY(!guard);  // deleted once closed
    QVERIFY(!Controller()->FindChat("上海远航货运代理(88)"));
    // A new chat with him opens again.
    ChatDialog* again = Open();
    QVERIFY(again);
    QCOMPARE(Controller()->OpenChats().size(), size_t(1));
}

QTEST_MAIN(ChatDialogTest)
#include "ChatDialogTest.moc"
