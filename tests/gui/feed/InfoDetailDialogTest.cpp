// The detail view on its own: what it shows for a member's posting, the
// service's own posting, a closed one and a guest; the credit filled by its
// worker (and dropped when the view closed first); which buttons act and
// what they run; Enter closing it; Ctrl+C copying nothing.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/feed/InfoDetail.h"
#include "gui/feed/InfoDetailDialog.h"
#include "gui/widgets/NoticeBox.h"

using namespace tarvo;

namespace {

// Jobs held until the test runs them, on this thread.
class HeldTasks : public TaskRunner {
public:
    // Run only queues the job, so nothing the worker does happens until the test calls RunAll.
    // That lets a test close or destroy the dialog between the moment the job is scheduled and the
    // moment it finishes.
    void Run(std::function<void()> job) override { jobs.push_back(std::move(job)); }
    // Drains the queue front to back and checks again after each job, so work queued by a job that
    // is running also runs in the same call.
    void RunAll() {
        while (!jobs.empty()) {
            // The job is moved out and popped before it is called, so a job that queues more work
            // leaves the deque in a consistent state.
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
    std::deque<std::function<void()>> jobs;
};

// Runs each job inside Run itself, so the credit worker has finished before the dialog's
// constructor returns and tests using it see the stars at once.
class InlineTasks : public TaskRunner {
public:
    void Run(std::function<void()> job) override { job(); }
};

// Builds an open deal (closed "0") with both QQ and net phone filled, so a member sees every
// action button enabled. A poster of "0" gives the service's own posting and "88" a member's;
// level goes into extra9.
SelectedPosting Posting(const std::string& poster, const std::string& level = "5") {
    SelectedPosting p;
    p.id = "901";
    p.code = "北京";
    p.kindText = "货源";
    p.content = "北京到济南 钢材20吨 <b>";
    p.contact = "王先生 0531-1";
    p.poster = poster;
    p.time = "2026-12-12 10:05:00";
    p.netPhone = "021-5550199";
    p.closed = "0";
    p.qq = "55667788";
    p.company = "上海远航";
    p.extra8 = "shyh";
    p.extra9 = level;
    return p;
}

// These six act on the posting; btn1005 is not among them and stays enabled even for a guest.
const char* const kActionButtons[] = {"btn1006", "btn1010", "btn1007", "btn1008", "btn1009", "btn1011"};

}  // namespace

class InfoDetailDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Each test starts with empty logs, and every notice box is routed into messages_ instead of
    // being shown, so a test can compare exactly which notices would have popped up.
    void init() {
        calls_.clear();
        messages_.clear();
        NoticeBox::SetInterceptor([this](const QString& text) { messages_ << text; });
    }
    // An empty function removes the interceptor, so later tests in the binary get real notice
    // boxes again.
    void cleanup() { NoticeBox::SetInterceptor({}); }

    // Each row gives a level text, the star count expected and the bitmap id expected. The empty
    // level is read as 3, and level 9 still gives nine stars but bitmap 0, which means no picture.
    void memberPostingWithCredit_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("stars");
        QTest::addColumn<int>("bitmap");
        QTest::newRow("level 5") << "5" << 5 << 232;
        QTest::newRow("empty level counts as 3") << "" << 3 << 230;
        QTest::newRow("level 1") << "1" << 1 << 228;
        QTest::newRow("level 9: stars, no picture") << "9" << 9 << 0;
    }
    void memberPostingWithCredit() {
        QFETCH(QString, level);
        QFETCH(int, stars);
        QFETCH(int, bitmap);
        InlineTasks tasks;
        auto d = Make(Posting("88", level.toStdString()), false, tasks);
        QCOMPARE(d->windowTitle(), QStringLiteral("查看信息"));
        // The content edit puts the kind text and a full-width colon in front of the content.
        QCOMPARE(Text("edit1153", *d), QStringLiteral("货源:北京到济南 钢材20吨 <b>"));
        QCOMPARE(Text("edit1094", *d), QStringLiteral("王先生 0531-1"));
        QCOMPARE(Label("lbl1155", *d)->text(), QStringLiteral("北京"));
        QCOMPARE(Label("lbl1156", *d)->text(), QStringLiteral("2026-12-12 10:05:00"));
        // The source label is built from extra8 ("shyh"), not from the poster number "88".
        QCOMPARE(Label("lbl1157", *d)->text(), QStringLiteral("会员ID shyh"));
        QCOMPARE(Label("lbl1157", *d)->toolTip(), QStringLiteral("点击查看会员资料"));
        QCOMPARE(Label("lbl1158", *d)->text(), QStringLiteral("未成交！"));
        // QString(n, QChar(0x2605)) repeats the black star n times; the empty-level row expects
        // "★★★".
        QCOMPARE(Label("lbl1159", *d)->text(), QString(stars, QChar(0x2605)));
        QCOMPARE(d->CreditIcon(), bitmap);
        QCOMPARE(Label("pic1160", *d)->property("bitmap").toInt(), bitmap);
        // A picture is set exactly when the bitmap id is not 0.
        QCOMPARE(Label("pic1160", *d)->pixmap().isNull(), bitmap == 0);
        // The button name is the failure message, so a failing loop step names its button.
        for (const char* b : kActionButtons) QVERIFY2(Button(b, *d)->isEnabled(), b);
        // Colours: status red for an open deal, stars orange, contact dark red.
        QVERIFY(Label("lbl1158", *d)->styleSheet().contains(QStringLiteral("#ff0000")));
        QVERIFY(Label("lbl1159", *d)->styleSheet().contains(QStringLiteral("#feb900")));
        QCOMPARE(d->findChild<QTextEdit*>("edit1094")->textColor(), QColor(132, 0, 0));
        QVERIFY(d->findChild<QTextEdit*>("edit1094")->font().bold());
        QVERIFY(!d->findChild<QTextEdit*>("edit1153")->font().bold());
    }

    // Poster "0" is the service's own posting. It gets a fixed source text, an "unknown" grey
    // status and no stars, and it disables add-friend and chat while collect stays enabled.
    void servicePostingAndClosedPosting() {
        InlineTasks tasks;
        auto staff = Make(Posting("0"), false, tasks);
        QCOMPARE(Label("lbl1157", *staff)->text(), QStringLiteral("人工/坐席"));
        QCOMPARE(Label("lbl1158", *staff)->text(), QStringLiteral("未知！"));
        QVERIFY(Label("lbl1158", *staff)->styleSheet().contains(QStringLiteral("#808080")));
        QVERIFY(Label("lbl1159", *staff)->text().isEmpty());  // no credit for the service's own
        QVERIFY(!Button("btn1010", *staff)->isEnabled());
        QVERIFY(!Button("btn1007", *staff)->isEnabled());
        QVERIFY(Button("btn1006", *staff)->isEnabled());
        // Its source line leads nowhere.
        QTest::mouseClick(Label("lbl1157", *staff), Qt::LeftButton);
        QVERIFY(calls_.empty());

        // The closed status and its blue colour are the same whether the poster is the service or
        // a member.
        for (const char* poster : {"0", "88"}) {
            SelectedPosting p = Posting(poster);
            p.closed = "1";
            auto closed = Make(p, false, tasks);
            QCOMPARE(Label("lbl1158", *closed)->text(), QStringLiteral("已成交！"));
            QVERIFY(Label("lbl1158", *closed)->styleSheet().contains(QStringLiteral("#0000ff")));
        }

        // With QQ and net phone both empty, only the two buttons that use them turn off;
        // add-friend stays on.
        SelectedPosting bare = Posting("88");
        bare.qq.clear();
        bare.netPhone.clear();
        auto noContact = Make(bare, false, tasks);
        QVERIFY(!Button("btn1008", *noContact)->isEnabled());
        QVERIFY(!Button("btn1009", *noContact)->isEnabled());
        QVERIFY(Button("btn1010", *noContact)->isEnabled());
    }

    // A guest sees the hotline in place of the contact line, and every action button is off.
    // Clicking the source label shows the permission notice and runs no callback.
    void guestSeesTheHotlineAndCannotAct() {
        InlineTasks tasks;
        auto d = Make(Posting("88"), true, tasks);
        QCOMPARE(Text("edit1094", *d), QStringLiteral("400-555-0188"));
        for (const char* b : kActionButtons) QVERIFY2(!Button(b, *d)->isEnabled(), b);
        QVERIFY(Button("btn1005", *d)->isEnabled());
        QTest::mouseClick(Label("lbl1157", *d), Qt::LeftButton);
        QCOMPARE(messages_, QStringList{QStringLiteral("对不起，您暂时没有权限查看会员资料.")});
        QVERIFY(calls_.empty());
    }

    // Each click runs exactly one callback, in click order: btn1010 addFriend, btn1007 chat,
    // btn1008 qq, btn1009 netPhone, btn1011 sms, then the label runs memberPage. None of these
    // close the view.
    void buttonsRunTheirCommands() {
        InlineTasks tasks;
        auto d = Make(Posting("88"), false, tasks);
        for (const char* b : {"btn1010", "btn1007", "btn1008", "btn1009", "btn1011"})
            QTest::mouseClick(Button(b, *d), Qt::LeftButton);
        QTest::mouseClick(Label("lbl1157", *d), Qt::LeftButton);
        QCOMPARE(calls_, (std::vector<std::string>{"addFriend", "chat", "qq", "netPhone", "sms", "memberPage"}));
        QVERIFY(d->isVisible());
        // "收藏" collects and closes the view.
        QTest::mouseClick(Button("btn1006", *d), Qt::LeftButton);
        QCOMPARE(calls_.back(), std::string("collect"));
        QVERIFY(!d->isVisible());
    }

    void enterClosesAndCtrlCCopiesNothing() {
        InlineTasks tasks;
        auto d = Make(Posting("88"), false, tasks);
        // The clipboard is seeded first, so finding "before" still there afterwards proves that no
        // key combination copied anything.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        auto* content = d->findChild<QTextEdit*>("edit1153");
        content->setFocus();
        content->selectAll();
        QTest::keyClick(content, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(content, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);  // either letter case
        QTest::keyClick(d->findChild<QTextEdit*>("edit1094"), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(d->isVisible());

        // Enter closes, wherever the focus is: even on "收藏", which must
        // not take it as a click.
        Button("btn1006", *d)->setFocus();
        QTest::keyClick(Button("btn1006", *d), Qt::Key_Return);
        QVERIFY(!d->isVisible());
        // No "collect" call was recorded, so the Return key closed the view without clicking the
        // focused button.
        QVERIFY(calls_.empty());

        auto again = Make(Posting("88"), false, tasks);
        // The keypad Enter key closes the view just as Return does.
        QTest::keyClick(again->findChild<QTextEdit*>("edit1153"), Qt::Key_Enter);
        QVERIFY(!again->isVisible());
    }

    void creditArrivingAfterTheCloseIsDropped() {
        HeldTasks tasks;
        auto d = Make(Posting("88"), false, tasks);
        // Shown at once; the worker has not run yet.
        QVERIFY(Label("lbl1159", *d)->text().isEmpty());
        QVERIFY(!d->CreditFilled());
        // Exactly one credit job is queued per dialog.
        QCOMPARE(tasks.jobs.size(), std::size_t(1));
        // reject closes the dialog but keeps the object, so the late job still finds a live widget
        // and must leave it unchanged.
        d->reject();
        tasks.RunAll();  // finishes after the close: nothing is written
        QVERIFY(!d->CreditFilled());
        QVERIFY(Label("lbl1159", *d)->text().isEmpty());
        // ... even once the view is gone altogether.
        auto gone = Make(Posting("88"), false, tasks);
        // The dialog is destroyed before its job runs; RunAll then has to finish without touching
        // the freed widget.
        gone.reset();
        tasks.RunAll();

        // Left open, the worker fills it.
        auto open = Make(Posting("88"), false, tasks);
        // The earlier RunAll calls emptied the queue, so this runs only the job of the dialog that
        // is still open.
        tasks.RunAll();
        QVERIFY(open->CreditFilled());
        QCOMPARE(Label("lbl1159", *open)->text(), QString(5, QChar(0x2605)));
    }

private:
    // Every callback in the context only appends its name to calls_. The four that take a parent
    // widget ignore it. The dialog is shown before it is returned, because the visibility checks
    // rely on that.
    std::unique_ptr<InfoDetailDialog> Make(const SelectedPosting& p, bool guest, TaskRunner& tasks) {
        // name points at a string literal, which lives for the whole program, so the stored
        // closures never dangle.
        auto record = [this](const char* name) { return [this, name] { calls_.push_back(name); }; };
        auto recordWithParent = [this](const char* name) {
            return [this, name](QWidget*) { calls_.push_back(name); };
        };
        InfoDetailDialog::Context context{tasks,
                                          dispatcher_,
                                          record("collect"),
                                          recordWithParent("addFriend"),
                                          record("chat"),
                                          recordWithParent("qq"),
                                          recordWithParent("netPhone"),
                                          record("sms"),
                                          record("memberPage")};
        auto d = std::make_unique<InfoDetailDialog>(p, guest, std::move(context));
        d->show();
        return d;
    }
    static QLabel* Label(const char* name, QWidget& w) { return w.findChild<QLabel*>(name); }
    static QPushButton* Button(const char* name, QWidget& w) { return w.findChild<QPushButton*>(name); }
    // findChild returns null when no child has that name, and Text dereferences the result, so a
    // renamed edit crashes the test instead of failing it.
    static QString Text(const char* name, QWidget& w) { return w.findChild<QTextEdit*>(name)->toPlainText(); }

    InlineDispatcher dispatcher_;
    std::vector<std::string> calls_;
    QStringList messages_;
};

QTEST_MAIN(InfoDetailDialogTest)
#include "InfoDetailDialogTest.moc"
