// The web tools in the main window: the two menus, the member-only commands
// in and out of a guest session, the tray's links, the member data page in
// the browser dialog, the SMS page of a posting and the desktop's programs.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "core/feed/SelectedPosting.h"
#include "gui/tools/BrowserDialog.h"
#include "gui/tools/ToolsController.h"
#include "gui/widgets/HtmlPane.h"
#include "tests/gui/WindowTestSupport.h"

using namespace tarvo;
using namespace tarvo::testing;

class ToolsControllerTest : public QObject {
    Q_OBJECT
private:
    static QStringList Texts(QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }
    static void Trigger(MainWindow& w, int id) {
        QAction* a = w.CommandAction(id);
        if (!a) qFatal("no command %d", id);
        a->trigger();
    }

private slots:
    void menusInTheirPlaces() {
        WindowHarness h;
        MainWindow& w = h.Make();
        QMenu* tools = w.FeatureMenu(MainWindow::MenuSlot::Tools);
        QVERIFY(tools->menuAction()->isVisible());
        QCOMPARE(tools->title(), QStringLiteral("常用工具(&T)"));
        QCOMPARE(Texts(tools), QStringLiteral("电子地图 电子日历 邮编电话 法律法规 交通地图 手机查询 天气预报 国道查询 "
                                              "快递单查询 身份证查询 违章记录查询 系统计算器 系统计事本 地区分站")
                                   .split(' '));
        QMenu* services = w.FeatureMenu(MainWindow::MenuSlot::Services);
        QCOMPARE(services->title(), QStringLiteral("增值服务(&M)"));
        QCOMPARE(Texts(services),
                 QStringLiteral("发布短信 短信使用说明 身份证核查 身份证核查使用说明").split(' '));
        QCOMPARE(Texts(w.FeatureMenu(MainWindow::MenuSlot::System)),
                 QStringLiteral("系统设置 取消自动登录 修改密码 用户资料 手工升级 退出程序").split(' '));
        QCOMPARE(Texts(w.TrayMenu()),
                 QStringLiteral("打开主窗口 打开本地网站地址 进入我的会员中心 软件退出").split(' '));
        // The top bar: 1001, 1002, the combos and the keyword box, then 1022 before 1003.
        QLayout* bar = w.findChild<QWidget*>(QStringLiteral("topBar"))->layout();
        QCOMPARE(static_cast<QPushButton*>(w.TopBarWidget(1022))->text(), QStringLiteral("设置"));
        QCOMPARE(w.TopBarWidget(1022)->toolTip(), QStringLiteral("系统设置"));
        QVERIFY(bar->indexOf(w.TopBarWidget(1001)) < bar->indexOf(w.TopBarWidget(1002)));
        QVERIFY(bar->indexOf(w.TopBarWidget(1002)) < bar->indexOf(w.TopBarWidget(1148)));
        QVERIFY(bar->indexOf(w.TopBarWidget(1093)) < bar->indexOf(w.TopBarWidget(1022)));
        QVERIFY(bar->indexOf(w.TopBarWidget(1022)) < bar->indexOf(w.TopBarWidget(1003)));
    }

    void toolPagesNeedNoLogin() {
        WindowHarness h;
        MainWindow& w = h.Make();
        Trigger(w, 7273);
        Trigger(w, 7306);
        Trigger(w, 32917);
        QCOMPARE(h.launcher.opened, (std::vector<std::string>{"http://127.0.0.1:9003/client/tools/emap.htm",
                                                              "http://127.0.0.1:9003/client/tools/gxgl/",
                                                              "http://127.0.0.1:9003/client/tools/kuaidi.htm"}));
    }

    void programsFoundOnThePath() {
        WindowHarness h;
        MainWindow& w = h.Make();
        const QString bin = h.dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        const std::string calc = (bin + QStringLiteral("/galculator")).toStdString();
        std::ofstream(calc) << "#!/bin/sh\n";
        ::chmod(calc.c_str(), 0755);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", bin.toLocal8Bit());
        Trigger(w, 7274);  // a calculator is there
        Trigger(w, 7275);  // no text editor: nothing, no message
        qputenv("PATH", oldPath);
        QCOMPARE(h.launcher.ran, std::vector<std::string>{calc});
        QVERIFY(h.messages.isEmpty());
    }

    void memberCommandsOutsideAMemberSession() {
        WindowHarness h;
        MainWindow& w = h.Make();
        for (int id : {32913, 32914, 32915, 32916, 7355, 7373, 32776}) Trigger(w, id);
        QVERIFY(h.launcher.opened.empty());
        // The member centre opens without a login: the bare page.
        Trigger(w, 7374);
        QCOMPARE(h.launcher.opened, std::vector<std::string>{"http://127.0.0.1:9004/users/"});

        h.launcher.opened.clear();
        h.Login(Guest(), true);
        for (int id : {32913, 32914, 32915, 32916, 7355, 7373, 32776}) Trigger(w, id);
        QVERIFY(h.launcher.opened.empty());
        for (QWidget* top : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<BrowserDialog*>(top));
        Trigger(w, 7374);
        QCOMPARE(h.launcher.opened, std::vector<std::string>{"http://127.0.0.1:9004/users/"});
    }

    void memberPages() {
        WindowHarness h;
        MainWindow& w = h.Login();
        Trigger(w, 32913);
        Trigger(w, 32916);
        Trigger(w, 7355);
        Trigger(w, 7373);
        Trigger(w, 7374);
        QCOMPARE(h.launcher.opened,
                 (std::vector<std::string>{"http://127.0.0.1:9003/client/smssend1.php?userid=zhang",
                                           "http://127.0.0.1:9003/client/sfz.php?userid=zhang",
                                           // 济南 in GBK: two percent groups per character.
                                           "http://127.0.0.1:9004/uindex.php?city=%BC%C3%C4%CF",
                                           "http://127.0.0.1:9004/uindex.php?city=%BC%C3%C4%CF",
                                           "http://127.0.0.1:9004/users/?userid=zhang"}));
    }

    void memberDataOpensTheBrowserDialog() {
        WindowHarness h;
        h.transport.Reply("/vendra/manager/showmeminfo.asp", "<html><body>会员资料</body></html>");
        MainWindow& w = h.Login();
        Trigger(w, 32776);
        BrowserDialog* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<BrowserDialog*>(top)) dialog = b;
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->parent() == nullptr);  // a window of its own
        QCOMPARE(dialog->windowTitle(), QStringLiteral("查看会员资料"));
        QTRY_VERIFY(dialog->Pane()->toPlainText().contains(QStringLiteral("会员资料")));
        const auto asked = h.transport.Matching("/vendra/manager/showmeminfo.asp");
        QCOMPARE(asked.size(), std::size_t(1));
        QCOMPARE(asked[0].first, std::string(kServiceHost));
        QCOMPARE(asked[0].second, std::string("/vendra/manager/showmeminfo.asp?userid=123"));
        // It goes with the main window.
        QPointer<BrowserDialog> guard(dialog);
        h.window.reset();
        QVERIFY(guard.isNull());
    }

    void smsPageOfAPosting() {
        WindowHarness h;
        MainWindow& w = h.Make();
        SelectedPosting posting;
        posting.content = "济南到北京 8.8米";
        posting.contact = "张先生 138 0000";
        OpenSmsPage(w, posting);  // no login yet
        QVERIFY(h.launcher.opened.empty());
        h.Login();
        OpenSmsPage(w, posting);
        QCOMPARE(h.launcher.opened,
                 std::vector<std::string>{"http://127.0.0.1:9003/client/smssend2.php?userid=zhang"
                                          "&content=%BC%C3%C4%CF%B5%BD%B1%B1%BE%A9+8%2E8%C3%D7"
                                          "&mobile=%D5%C5%CF%C8%C9%FA+138+0000"});
    }

    void advertisementPanesStartWithTheProgramsPage() {
        WindowHarness h;
        MainWindow& w = h.Make();
        for (const char* name : {"pane1032", "pane1033", "pane1034"}) {
            auto* pane = w.findChild<HtmlPane*>(QLatin1String(name));
            QVERIFY(pane);
            QCOMPARE(pane->Address(), std::string(":/html/adv01.htm"));
            QVERIFY(pane->toPlainText().contains(QStringLiteral("Tarvonet")));
        }
        // The member's pages replace it after login.
        h.Login();
        QTRY_COMPARE(w.findChild<HtmlPane*>(QStringLiteral("pane1034"))->Address(),
                     std::string("http://127.0.0.1:9003/client/softtop.php?userid=zhang"));
    }
};

QTEST_MAIN(ToolsControllerTest)
#include "ToolsControllerTest.moc"
