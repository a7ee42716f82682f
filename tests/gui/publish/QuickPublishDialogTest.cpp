// The quick composer offscreen, through its controls: its opening state,
// "自动生成" with the arrivals added so far, the kind switching the rows,
// the vehicle owner's registered vehicle and the publish action around it.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include "gui/publish/QuickPublishDialog.h"
#include "tests/gui/publish/ComposerTestSupport.h"

using namespace tarvo;
using namespace composer_test;

// Each slot below builds its own Harness and dialog, so no state carries from one test to the
// next; the harness collects notices in `messages` and outgoing postings in `published`.
class QuickPublishDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithItsDefaults();
    void generateFollowsTheArrivalOnScreen();
    void generateWithoutAnArrivalSaysWhatIsMissing();
    void kindSwitchesTheRowsAndEmptiesTheText();
    void vehicleOwnerOffersTheRegisteredVehicle();
    void publishGeneratesFirst();
};

namespace {

// These helpers look children up by object name and return null when no child has that name, so a
// renamed control fails the test at the first use.
QComboBox* Combo(QWidget& w, const char* name) { return w.findChild<QComboBox*>(name); }
QPushButton* Button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }
QTextEdit* Editor(QWidget& w) { return w.findChild<QTextEdit*>("editContent"); }

}  // namespace

// Checks the opening state with no input, including what the dialog has put into the harness's
// resend list by the time it is shown.
void QuickPublishDialogTest::opensWithItsDefaults() {
    Harness h;
    QuickPublishDialog dialog(h.Context());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("发布信息"));
    QCOMPARE(dialog.findChild<QLabel*>("lblNotice4")->text(), QStringLiteral("车主会员选好出发到达城市，直接发布!"));
    QCOMPARE(Combo(dialog, "comboArriveCity")->currentText(), QStringLiteral("济南"));
    // Both county lists start at their placeholder.
    for (const char* name : {"comboStartCounty", "comboArriveCounty"}) {
        QCOMPARE(Combo(dialog, name)->currentText(), QStringLiteral("请选择县级市"));
        // Item 0 is the placeholder, so item 1 is the first real county listed under the default
        // city 济南.
        QCOMPARE(Combo(dialog, name)->itemText(1), QStringLiteral("济南市"));
    }
    QCOMPARE(Combo(dialog, "comboCargoGoods")->currentText(), QStringLiteral("普货"));
    QCOMPARE(Combo(dialog, "comboVehicleGoods")->currentText(), QStringLiteral("普货"));
    QCOMPARE(Combo(dialog, "comboCargoGoods")->count(), 54);
    QCOMPARE(Combo(dialog, "comboCargoUnit")->currentText(), QStringLiteral("吨"));
    QCOMPARE(Combo(dialog, "comboCargoPriceUnit")->currentText(), QStringLiteral("吨"));
    QCOMPARE(Combo(dialog, "comboVehicleAxle")->currentText(), QStringLiteral("车"));
    QCOMPARE(Combo(dialog, "comboCargoNote")->count(), 18);
    QVERIFY(dialog.findChild<QWidget*>("cargoRow")->isVisible());
    QVERIFY(!dialog.findChild<QWidget*>("vehicleRow")->isVisible());
    // The pending resend entry has an interval of 10 before any choice is made.
    QCOMPARE(h.resends.Pending().interval, 10);
}

void QuickPublishDialogTest::generateFollowsTheArrivalOnScreen() {
    Harness h;
    QuickPublishDialog dialog(h.Context());
    dialog.show();
    QPushButton* generate = Button(dialog, "btnGenerate");

    // With nothing chosen, departure and arrival are both the default 山东济南, and the goods fall
    // back to 普货.
    QTest::mouseClick(generate, Qt::LeftButton);
    QCOMPARE(dialog.Text(), QStringLiteral("山东济南->山东济南,有普货,求车"));
    // A second click with the same arrival on screen still leaves one arrival, so a repeated
    // arrival is not added twice.
    QTest::mouseClick(generate, Qt::LeftButton);
    QCOMPARE(dialog.Generator().Arrivals().size(), size_t(1));

    // A new arrival province leaves the city at its placeholder: the text
    // stays with the last arrival and the city list gets the focus.
    QVERIFY(Choose(Combo(dialog, "comboArriveProvince"), QStringLiteral("湖北省")));
    QCOMPARE(Combo(dialog, "comboArriveCity")->currentText(), QStringLiteral("请选择地级市"));
    QCOMPARE(Items(Combo(dialog, "comboArriveCounty")), QStringList{"请选择县级市"});
    QTest::mouseClick(generate, Qt::LeftButton);
    QCOMPARE(dialog.Text(), QStringLiteral("山东济南->山东济南,有普货,求车"));
    QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(Combo(dialog, "comboArriveCity")));

    QVERIFY(Choose(Combo(dialog, "comboArriveCity"), QStringLiteral("武汉")));
    QVERIFY(Choose(Combo(dialog, "comboArriveCounty"), QStringLiteral("黄陂区")));
    Combo(dialog, "comboCargoGoods")->setCurrentText(QStringLiteral("钢材"));
    dialog.findChild<QLineEdit*>("editCargoQuantity")->setText(QStringLiteral("30"));
    QVERIFY(Choose(Combo(dialog, "comboCargoLength"), QStringLiteral("9.6")));
    QVERIFY(Choose(Combo(dialog, "comboCargoBody"), QStringLiteral("高栏")));
    dialog.findChild<QLineEdit*>("editCargoPrice")->setText(QStringLiteral("150"));
    // Traced: province 湖北省 appears as 湖北, then city and county; goods plus quantity plus 吨; length
    // plus 米 and body plus 车 after 求; price plus 元/ and the price unit.
    QTest::mouseClick(generate, Qt::LeftButton);
    QCOMPARE(dialog.Text(), QStringLiteral("山东济南->湖北武汉黄陂区,有钢材30吨,求9.6米高栏车,150元/吨"));

    // A departure county named like the city stays out; another one goes in.
    QVERIFY(Choose(Combo(dialog, "comboStartCounty"), QStringLiteral("历城区")));
    // Only the start of the text is checked, because the rest is the same as the text above.
    QTest::mouseClick(generate, Qt::LeftButton);
    QVERIFY(dialog.Text().startsWith(QStringLiteral("山东济南历城区->湖北武汉黄陂区,")));
}

// Here a province is picked but no city, so publishing must stop before anything is sent.
void QuickPublishDialogTest::generateWithoutAnArrivalSaysWhatIsMissing() {
    Harness h;
    QuickPublishDialog dialog(h.Context());
    dialog.show();
    QVERIFY(Choose(Combo(dialog, "comboArriveProvince"), QStringLiteral("北京")));
    Editor(dialog)->setPlainText(QStringLiteral("手写的"));
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    QCOMPARE(h.messages, QStringList{"请选择添加 到达城市"});
    // The hand-typed text survives the refusal, and focus goes back to the province picker so the
    // member can finish the choice.
    QCOMPARE(dialog.Text(), QStringLiteral("手写的"));
    QVERIFY(h.published.empty());
    QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(Combo(dialog, "comboArriveProvince")));
}

// Switching the kind must clear the generated cargo text and swap which row of inputs is visible.
void QuickPublishDialogTest::kindSwitchesTheRowsAndEmptiesTheText() {
    Harness h;
    QuickPublishDialog dialog(h.Context());
    dialog.show();
    QTest::mouseClick(Button(dialog, "btnGenerate"), Qt::LeftButton);
    QVERIFY(!dialog.Text().isEmpty());
    QVERIFY(Choose(Combo(dialog, "comboKind"), QStringLiteral("即时车源")));
    QCOMPARE(dialog.Text(), QString());
    QVERIFY(!dialog.findChild<QWidget*>("cargoRow")->isVisible());
    QVERIFY(dialog.findChild<QWidget*>("vehicleRow")->isVisible());
    QVERIFY(Choose(Combo(dialog, "comboVehicleLength"), QStringLiteral("13")));
    QVERIFY(Choose(Combo(dialog, "comboVehicleBody"), QStringLiteral("平板")));
    QVERIFY(Choose(Combo(dialog, "comboVehicleCount"), QStringLiteral("2")));
    QTest::mouseClick(Button(dialog, "btnGenerate"), Qt::LeftButton);
    // The vehicle form is traced the same way: length plus 米, body plus 车, count plus 辆, then 求
    // and the vehicle goods, which default to 普货.
    QCOMPARE(dialog.Text(), QStringLiteral("山东济南->山东济南,有13米平板车2辆,求普货"));
}

// A member of type 2 with a registered vehicle publishes the registered details, not the pickers.
// The 冷藏 body choice does not appear in the published text.
void QuickPublishDialogTest::vehicleOwnerOffersTheRegisteredVehicle() {
    Harness h;
    h.member.memberType = 2;
    h.member.vehicleDescription1 = "鲁A12345";
    h.member.vehicleDescription2 = "高栏车";
    h.member.vehicleDescription3 = "常跑济南到全国";
    h.member.vehicleLength = "9.6";
    h.member.vehicleLoad = "30";
    QuickPublishDialog dialog(h.Context());
    dialog.show();
    QVERIFY(Choose(Combo(dialog, "comboKind"), QStringLiteral("即时车源")));
    QVERIFY(Choose(Combo(dialog, "comboVehicleBody"), QStringLiteral("冷藏")));
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    QCOMPARE(h.published.size(), size_t(1));
    QCOMPARE(h.published[0].content, std::string("[济南0531] 山东济南->山东济南,鲁A12345 高栏车 常跑济南到全国 9.6米 载重30吨"));
    // A 即时车源 posting goes out with type "1".
    QCOMPARE(h.published[0].type, std::string("1"));
}

void QuickPublishDialogTest::publishGeneratesFirst() {
    Harness h;
    // This setting is written before the dialog is constructed.
    h.settings->Write("Setting", "strName1tarvocom", "1");
    QuickPublishDialog dialog(h.Context());
    dialog.show();
    // Whatever the editor holds, the generated text is what goes out.
    Editor(dialog)->setPlainText(QStringLiteral("会被替换"));
    QVERIFY(Choose(Combo(dialog, "comboArriveProvince"), QStringLiteral("上海")));
    QVERIFY(Choose(Combo(dialog, "comboArriveCity"), QStringLiteral("上海市")));
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    QCOMPARE(h.published.size(), size_t(1));
    const PendingPosting& p = h.published[0];
    // The service text gets the "[济南0531] " prefix. The history line instead gets the kind label
    // 货源 and a full-width colon in front of the same generated text.
    QCOMPARE(p.content, std::string("[济南0531] 山东济南->上海上海市,有普货,求车"));
    QCOMPARE(p.historyLine, std::string("货源：山东济南->上海上海市,有普货,求车"));
    QCOMPARE(p.signature, std::string("王建国 Tel:0531-55501234"));
    QCOMPARE(p.flag, std::string("1001"));
    // A successful publish empties the editor and the arrival list, so the next posting starts
    // fresh.
    QCOMPARE(dialog.Text(), QString());
    QVERIFY(dialog.Generator().Arrivals().empty());
    QCOMPARE(h.messages, QStringList{"发布信息成功! 您可以继续发布您的其他货源或车源信息"});
}

// QTEST_MAIN supplies main(), creating the application object and running every private slot in
// declaration order.
QTEST_MAIN(QuickPublishDialogTest)
#include "QuickPublishDialogTest.moc"
