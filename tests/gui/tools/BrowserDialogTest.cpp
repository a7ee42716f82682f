// The browser dialog offscreen: the page of a kind fetched from its host, the
// title, the program's own help page, the user-type chooser, and links going
// to the desktop's browser.
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QUrl>

#include "core/net/TextCodec.h"
#include "gui/tools/BrowserDialog.h"
#include "gui/widgets/HtmlPane.h"
#include "tests/core/account/AccountFakes.h"

using namespace tarvo;
using tarvo::testing::FakeLauncher;
using tarvo::testing::FakeTransport;

class BrowserDialogTest : public QObject {
    Q_OBJECT
private:
    const BrowserHosts hosts_{"web.example", "home.example", "svc.example:18080"};
    // Members, not locals: a page fetch still running when a test returns
    // must find its transport there.
    FakeTransport transport;
    FakeLauncher launcher;

private slots:
    // Page fetches run on the global pool with the test's transport: let
    // them end before it goes.
    void cleanup() {
        QThreadPool::globalInstance()->waitForDone();
        transport = FakeTransport();
        launcher = FakeLauncher();
    }

    void memberPageOfKind9() {
        transport.Script("/vendra/manager/showmeminfo.asp",
                         {Utf8ToGbk("<html><body><h2>会员资料</h2><a href=\"/users/\">会员中心</a></body></html>")});
        BrowserPageArgs args;
        args.shownMemberId = "123";
        BrowserDialog dialog(transport, launcher, ResolveBrowserPage(kBrowserMemberInfo, args, hosts_));
        QSignalSpy loaded(dialog.Pane(), &HtmlPane::pageLoaded);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("查看会员资料"));
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toBool(), true);
        QCOMPARE(transport.requests.size(), std::size_t(1));
        QCOMPARE(transport.requests[0].host, std::string("svc.example:18080"));
        QCOMPARE(transport.requests[0].path, std::string("/vendra/manager/showmeminfo.asp?userid=123"));
        QVERIFY(dialog.Pane()->toPlainText().contains(QStringLiteral("会员资料")));
        QVERIFY(dialog.UserTypeChooser() == nullptr);

        // A link on the page opens in the desktop's browser, resolved on the page's host.
        emit dialog.Pane()->anchorClicked(QUrl(QStringLiteral("/users/")));
        QCOMPARE(launcher.opened, std::vector<std::string>{"http://svc.example:18080/users/"});
    }

    void failedPageStillSetsTheTitle() {
        // The transport answers nothing.
        BrowserPageArgs args;
        args.memberId = 42;
        BrowserDialog dialog(transport, launcher, ResolveBrowserPage(kBrowserMyPostings, args, hosts_));
        QSignalSpy loaded(dialog.Pane(), &HtmlPane::pageLoaded);
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(loaded.at(0).at(0).toBool(), false);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("我发布的信息"));
    }

    void helpPageComesFromTheProgram() {
        BrowserDialog dialog(transport, launcher, ResolveBrowserPage(kBrowserHelp, {}, hosts_));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("帮助"));
        QVERIFY(dialog.Pane()->toPlainText().contains(QStringLiteral("Tarvo 使用帮助")));
        QVERIFY(transport.requests.empty());
    }

    void registrationKindShowsTheUserTypes() {
        BrowserDialog dialog(transport, launcher, ResolveBrowserPage(kBrowserRegistration, {}, hosts_));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("注册会员"));
        QComboBox* chooser = dialog.findChild<QComboBox*>(QStringLiteral("combo1111"));
        QVERIFY(chooser);
        QCOMPARE(chooser->count(), 3);
        QCOMPARE(chooser->itemText(2), QStringLiteral("车主会员"));
    }

    void unknownKindShowsNothing() {
        BrowserDialog dialog(transport, launcher, ResolveBrowserPage(5, {}, hosts_));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("浏览"));
        QTest::qWait(20);
        QVERIFY(transport.requests.empty());
    }
};

QTEST_MAIN(BrowserDialogTest)
#include "BrowserDialogTest.moc"
