// The consolidation composer offscreen, driven through its controls: its
// lists and pickers on opening and on change, "自动生成" with the example of
// a 20-foot container from 宝山 to 北仑, the 散货 rule and the member types'
// rights, its own contact keys, and a successful publish closing it quietly.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QtTest>

#include "core/prefs/SettingsKeys.h"
#include "gui/publish/ConsolidationPublishDialog.h"
#include "tests/gui/publish/ComposerTestSupport.h"

using namespace tarvo;
using namespace composer_test;

namespace {

// `findChild` returns null for an unknown name, and the tests use the result directly. Every
// object name used here must match the one the dialog sets.
QPushButton* Button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }
QComboBox* Combo(QWidget& w, const char* name) { return w.findChild<QComboBox*>(name); }
// The composer's text editor is always looked up under "editContent".
QTextEdit* Editor(QWidget& w) { return w.findChild<QTextEdit*>("editContent"); }

}  // namespace

class ConsolidationPublishDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithItsDefaults();
    void pickupAndDestinationPickers();
    void autoGenerateWritesTheExample();
    void autoGenerateNeedsBothCities();
    void bulkByListOrTextAndTheMemberTypes();
    void successClosesWithoutAMessage();
    void contactBoxesKeepTheirOwnKeys();
    void loadPostingChoosesTheKind();
};

// Checks what the dialog shows on opening, before any control is touched: the list contents,
// default selections, unset radio groups, place pickers and resend choices.
void ConsolidationPublishDialogTest::opensWithItsDefaults() {
    Harness h;
    // The member's own province and city decide where all three province and city pickers start.
    // Here that is 上海 instead of the harness's 山东 and 济南.
    h.member.ownProvince = "上海";
    h.member.ownCity = "上海";
    ConsolidationPublishDialog dialog(h.Context());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("发布信息"));
    QCOMPARE(Items(Combo(dialog, "comboKind")), (QStringList{"货源", "散货"}));
    QCOMPARE(Combo(dialog, "comboKind")->currentText(), QStringLiteral("货源"));
    QCOMPARE(Items(Combo(dialog, "comboTime")), (QStringList{"现在", "今天", "明天", "后天"}));
    QCOMPARE(Combo(dialog, "comboTime")->currentText(), QStringLiteral("今天"));
    // The empty first entry stands for no choice. The same holds for the empty first container
    // type.
    QCOMPARE(Items(Combo(dialog, "comboMarriage")), (QStringList{"", "嫁", "娶", "外派", "嫁娶"}));
    QCOMPARE(Items(Combo(dialog, "comboMovement")), (QStringList{"进", "提", "还"}));
    QCOMPARE(Combo(dialog, "comboMovement")->currentText(), QStringLiteral("进"));
    QCOMPARE(Items(Combo(dialog, "comboContainerType")), (QStringList{"", "大箱", "小箱", "20", "40", "45"}));
    QCOMPARE(Items(Combo(dialog, "comboContainerLoad")),
             (QStringList{"重箱", "轻箱", "空箱", "冷藏箱", "超高箱", "超重箱"}));
    // The load list has no empty item, so an empty current text means nothing is selected yet.
    QCOMPARE(Combo(dialog, "comboContainerLoad")->currentText(), QString());
    QCOMPARE(Combo(dialog, "comboMode")->count(), 15);
    QCOMPARE(Combo(dialog, "comboMode")->itemText(14), QStringLiteral("高价急发"));
    for (const char* radio : {"radioDeclare", "radioClear", "radioNoCustoms", "radioLoad", "radioUnload", "radioNoPacking"})
        QVERIFY(!dialog.findChild<QRadioButton*>(radio)->isChecked());
    // No radio button is checked, so both choices read as empty strings. Auto-generate then leaves
    // out customs and packing.
    QCOMPARE(dialog.CustomsChoice(), QString());
    QCOMPARE(dialog.PackingChoice(), QString());

    // The member's own province and city in all three pickers; the two
    // county lists hold the own city's counties under an empty entry.
    for (const char* province : {"comboStartProvince", "comboPickupProvince", "comboDestProvince"})
        QCOMPARE(Combo(dialog, province)->currentText(), QStringLiteral("上海"));
    // Each city picker shows "上海市", although the province picker shows "上海".
    for (const char* city : {"comboStartCity", "comboPickupCity", "comboDestCity"})
        QCOMPARE(Combo(dialog, city)->currentText(), QStringLiteral("上海市"));
    for (const char* county : {"comboPickupCounty", "comboDestCounty"}) {
        QComboBox* c = Combo(dialog, county);
        QCOMPARE(c->currentIndex(), 0);
        QCOMPARE(c->itemText(0), QString());
        QVERIFY(c->findText(QStringLiteral("宝山区")) > 0);
    }
    // The departure has no county picker; only pick-up and destination have one.
    QVERIFY(!dialog.findChild<QComboBox*>("comboStartCounty"));
    QCOMPARE(Combo(dialog, "comboResendInterval")->currentText(), QStringLiteral("每10分钟重发一次"));
    QCOMPARE(Combo(dialog, "comboResendCount")->currentText(), QStringLiteral("一共重发 10次"));
    // The dialog writes the default resend choice, every 10 minutes and 10 times, into the pending
    // entry as soon as it opens.
    QCOMPARE(h.resends.Pending().interval, 10);
    QCOMPARE(h.resends.Pending().remaining, 10);
}

void ConsolidationPublishDialogTest::pickupAndDestinationPickers() {
    Harness h;
    ConsolidationPublishDialog dialog(h.Context());
    dialog.show();
    // `Choose` goes through the pop-up list so that `activated` fires. The dialog refills the
    // dependent pickers only on that signal.
    QVERIFY(Choose(Combo(dialog, "comboDestProvince"), QStringLiteral("浙江省")));
    QComboBox* city = Combo(dialog, "comboDestCity");
    QCOMPARE(city->itemText(0), QString());
    QCOMPARE(city->currentIndex(), 0);
    QVERIFY(city->findText(QStringLiteral("宁波")) > 0);
    // Until a destination city is chosen, the county list holds only its empty entry.
    QCOMPARE(Items(Combo(dialog, "comboDestCounty")), QStringList{""});
    QVERIFY(Choose(city, QStringLiteral("宁波")));
    QComboBox* county = Combo(dialog, "comboDestCounty");
    QCOMPARE(county->currentIndex(), 0);
    QCOMPARE(county->itemText(0), QString());
    QVERIFY(county->findText(QStringLiteral("北仑区")) > 0);
    // The pick-up pickers were left alone.
    QCOMPARE(Combo(dialog, "comboPickupCity")->currentText(), QStringLiteral("济南"));

    // The departure: a province's cities with the first one chosen.
    QVERIFY(Choose(Combo(dialog, "comboStartProvince"), QStringLiteral("浙江省")));
    // Unlike the destination, the departure city list has no empty entry, and the province's first
    // city is chosen.
    QCOMPARE(Combo(dialog, "comboStartCity")->currentIndex(), 0);
    QCOMPARE(Combo(dialog, "comboStartCity")->currentText(), QStringLiteral("杭州"));
}

// Auto-generate joins the fields in a fixed order: time, pick-up city and county, movement,
// destination city and county, container type and count plus "个", customs, load, weight plus "吨",
// packing, mode, price plus "元". Type "20" and count "2" run together as "202个", and the provinces
// are left out.
void ConsolidationPublishDialogTest::autoGenerateWritesTheExample() {
    Harness h;
    ConsolidationPublishDialog dialog(h.Context());
    dialog.show();
    QVERIFY(Choose(Combo(dialog, "comboPickupProvince"), QStringLiteral("上海")));
    QVERIFY(Choose(Combo(dialog, "comboPickupCity"), QStringLiteral("上海市")));
    QVERIFY(Choose(Combo(dialog, "comboPickupCounty"), QStringLiteral("宝山区")));
    QVERIFY(Choose(Combo(dialog, "comboDestProvince"), QStringLiteral("浙江省")));
    QVERIFY(Choose(Combo(dialog, "comboDestCity"), QStringLiteral("宁波")));
    QVERIFY(Choose(Combo(dialog, "comboDestCounty"), QStringLiteral("北仑区")));
    QVERIFY(Choose(Combo(dialog, "comboContainerType"), QStringLiteral("20")));
    QTest::keyClicks(dialog.findChild<QLineEdit*>("editContainerCount"), QStringLiteral("2"));
    QTest::mouseClick(dialog.findChild<QRadioButton*>("radioDeclare"), Qt::LeftButton);
    QVERIFY(Choose(Combo(dialog, "comboContainerLoad"), QStringLiteral("重箱")));
    QTest::keyClicks(dialog.findChild<QLineEdit*>("editWeight"), QStringLiteral("20"));
    QTest::mouseClick(dialog.findChild<QRadioButton*>("radioLoad"), Qt::LeftButton);
    QVERIFY(Choose(Combo(dialog, "comboMode"), QStringLiteral("拼进")));
    QTest::keyClicks(dialog.findChild<QLineEdit*>("editPrice"), QStringLiteral("500"));
    // This old text shows that generating replaces the editor's contents instead of appending to
    // them.
    Editor(dialog)->setPlainText(QStringLiteral("旧的文字"));

    QTest::mouseClick(Button(dialog, "btnGenerate"), Qt::LeftButton);
    QCOMPARE(dialog.Text(), QStringLiteral("今天上海市宝山区进宁波北仑区202个报关重箱20吨装箱拼进500元"));
    QVERIFY(h.messages.isEmpty());

    // The unlabelled buttons take a choice back.
    QTest::mouseClick(dialog.findChild<QRadioButton*>("radioNoCustoms"), Qt::LeftButton);
    // With "no customs" checked the customs word disappears, and unloading writes "拆箱" in place of
    // "装箱".
    QTest::mouseClick(dialog.findChild<QRadioButton*>("radioUnload"), Qt::LeftButton);
    QTest::mouseClick(Button(dialog, "btnGenerate"), Qt::LeftButton);
    QCOMPARE(dialog.Text(), QStringLiteral("今天上海市宝山区进宁波北仑区202个重箱20吨拆箱拼进500元"));
}

// Auto-generate checks the pick-up city first and then the destination city. On a missing city it
// shows a notice, moves focus to that picker and leaves the text untouched.
void ConsolidationPublishDialogTest::autoGenerateNeedsBothCities() {
    Harness h;
    ConsolidationPublishDialog dialog(h.Context());
    dialog.show();
    // Focus checks need a window that is really exposed, even offscreen.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Editor(dialog)->setPlainText(QStringLiteral("留着"));
    QVERIFY(Choose(Combo(dialog, "comboPickupProvince"), QStringLiteral("浙江省")));  // city back to empty
    QTest::mouseClick(Button(dialog, "btnGenerate"), Qt::LeftButton);
    QCOMPARE(h.messages, QStringList{"请选择门点城市"});
    // `QTRY_COMPARE` polls because the focus change may land after the click returns.
    QTRY_COMPARE(dialog.focusWidget(), static_cast<QWidget*>(Combo(dialog, "comboPickupCity")));
    QCOMPARE(dialog.Text(), QStringLiteral("留着"));

    h.messages.clear();
    QVERIFY(Choose(Combo(dialog, "comboPickupCity"), QStringLiteral("宁波")));
    // A new destination province resets the destination city to its empty entry, which leads to
    // the second refusal.
    QVERIFY(Choose(Combo(dialog, "comboDestProvince"), QStringLiteral("上海")));
    QTest::mouseClick(Button(dialog, "btnGenerate"), Qt::LeftButton);
    QCOMPARE(h.messages, QStringList{"请选择目的城市"});
    QTRY_COMPARE(dialog.focusWidget(), static_cast<QWidget*>(Combo(dialog, "comboDestCity")));
    QCOMPARE(dialog.Text(), QStringLiteral("留着"));
}

// Covers the Type decision and member-type rights. Type "1" (散货) is chosen either by the kind list
// or by "散货" in the text. Member type 1 may not publish 散货 and type 2 may not publish 货源, while
// member type 0 may publish both.
void ConsolidationPublishDialogTest::bulkByListOrTextAndTheMemberTypes() {
    Harness h;
    h.accept = false;  // the dialog stays open for the next case
    ConsolidationPublishDialog dialog(h.Context());
    dialog.show();

    // "货源" chosen, but the text says 散货.
    Editor(dialog)->setPlainText(QStringLiteral("上海到宁波 散货拼箱"));
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    QCOMPARE(h.published.size(), size_t(1));
    const PendingPosting& p = h.published[0];
    // The kind list says 货源, but "散货" in the text still sets Type and InfoType to "1".
    QCOMPARE(p.type, std::string("1"));
    QCOMPARE(p.infoType, std::string("1"));
    QCOMPARE(p.content, std::string("上海到宁波 散货拼箱"));  // no city prefix
    // The history line gets the kind's name and a full-width colon in front of the unchanged text.
    QCOMPARE(p.historyLine, std::string("散货：上海到宁波 散货拼箱"));
    // The departure city comes from the departure picker, which starts at the member's own 济南.
    QCOMPARE(p.startCity, std::string("济南"));

    Editor(dialog)->setPlainText(QStringLiteral("上海到宁波 20尺"));
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    // Without "散货" in the text and with 货源 chosen, Type is "0".
    QCOMPARE(h.published.back().type, std::string("0"));
    QVERIFY(Choose(Combo(dialog, "comboKind"), QStringLiteral("散货")));
    QCOMPARE(dialog.Text(), QStringLiteral("上海到宁波 20尺"));  // a kind change keeps the text
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    QCOMPARE(h.published.back().type, std::string("1"));
    QCOMPARE(h.published.size(), size_t(3));

    // The dialog reads the member through the context's pointer at publish time, so changing the
    // type after construction takes effect on the next click.
    h.member.memberType = 1;
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    QCOMPARE(h.messages, QStringList{"对不起,您没有权限发布散货信息!"});
    h.member.memberType = 2;
    h.messages.clear();
    QVERIFY(Choose(Combo(dialog, "comboKind"), QStringLiteral("货源")));
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    QCOMPARE(h.messages, QStringList{"对不起,您没有权限发布货源信息!"});
    // Both refusals stop before the publish callback, so the count stays at three.
    QCOMPARE(h.published.size(), size_t(3));

    // An empty editor stops silently: nothing is generated first.
    h.messages.clear();
    Editor(dialog)->clear();
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    QVERIFY(h.messages.isEmpty());
    QCOMPARE(h.published.size(), size_t(3));
    // An empty editor does not close the dialog.
    QVERIFY(dialog.isVisible());
}

void ConsolidationPublishDialogTest::successClosesWithoutAMessage() {
    Harness h;
    ConsolidationPublishDialog dialog(h.Context());
    dialog.show();
    // `LoadPosting` removes the kind prefix and keeps the old id, which goes out with the next
    // publish.
    dialog.LoadPosting(QStringLiteral("货源：上海到宁波 20尺"), QStringLiteral("808"));
    QCOMPARE(dialog.OldId(), QStringLiteral("808"));
    QVERIFY(Choose(Combo(dialog, "comboResendInterval"), QStringLiteral("每 5分钟重发一次")));
    QVERIFY(Choose(Combo(dialog, "comboResendCount"), QStringLiteral("一共重发 3次")));
    // Return in the editor publishes just like the publish button.
    QTest::keyClick(Editor(dialog), Qt::Key_Return);
    QCOMPARE(h.published.size(), size_t(1));
    QCOMPARE(h.published[0].oldId, std::string("808"));
    // `pendingAtPublish` captures the resend entry at the moment the callback runs. The chosen 5
    // minutes and 3 times were therefore stored before `publish` was called.
    QCOMPARE(h.pendingAtPublish[0].interval, 5);
    QCOMPARE(h.pendingAtPublish[0].remaining, 3);
    QVERIFY(h.messages.isEmpty());
    // A successful publish triggers the `published` callback once, hides the dialog with no
    // notice, and clears the text and the old id.
    QCOMPARE(h.welcomeSwitches, 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.Text(), QString());
    QCOMPARE(dialog.OldId(), QString());
}

void ConsolidationPublishDialogTest::contactBoxesKeepTheirOwnKeys() {
    Harness h;
    // This composer reads the mobile box from the "Px" key, not the shared one. The box is ticked
    // although the shared key says "0".
    h.settings->Write(settings::kSectionSetting, settings::kKeyStrSjPx, "1");
    h.settings->Write(settings::kSectionSetting, settings::kKeyStrSj, "0");
    ConsolidationPublishDialog dialog(h.Context());
    dialog.show();
    QCheckBox* mobile = dialog.findChild<QCheckBox*>("chkMobile");
    QCOMPARE(mobile->text(), QStringLiteral("13900001111"));
    QVERIFY(mobile->isChecked());
    QCheckBox* company = dialog.findChild<QCheckBox*>("chkCompany");
    // The click is aimed at the box itself, 6 pixels in, because the label may be narrower than
    // its cell.
    QTest::mouseClick(company, Qt::LeftButton, {}, QPoint(6, company->height() / 2));
    // Ticking the company writes only this composer's "Px" key. The shared company key is never
    // created.
    QCOMPARE(h.settings->Read(settings::kSectionSetting, settings::kKeyStrCompanyPx, ""), std::string("1"));
    QCOMPARE(h.settings->Read(settings::kSectionSetting, settings::kKeyStrCompany, "absent"), std::string("absent"));
    // The telephone box cannot be changed.
    QVERIFY(!dialog.findChild<QCheckBox*>("chkTel")->isEnabled());

    Editor(dialog)->setPlainText(QStringLiteral("上海到宁波"));
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    QCOMPARE(h.published.size(), size_t(1));
    // The signature here is the company, two spaces, "Tel:" and the telephone, then a space and
    // the ticked mobile number.
    QCOMPARE(h.published[0].signature, std::string("济南通达物流  Tel:0531-55501234 13900001111"));
}

void ConsolidationPublishDialogTest::loadPostingChoosesTheKind() {
    Harness h;
    ConsolidationPublishDialog dialog(h.Context());
    dialog.show();
    // The history calls a Type "1" posting 车源; here it is 散货. No city
    // prefix is taken off: this composer adds none.
    dialog.LoadPosting(QStringLiteral("车源：[济南0531] 散装"), QStringLiteral("9"));
    // A "车源：" prefix selects 散货 in this composer, and the prefix is removed from the text.
    QCOMPARE(Combo(dialog, "comboKind")->currentText(), QStringLiteral("散货"));
    QCOMPARE(dialog.Text(), QStringLiteral("[济南0531] 散装"));
    // Loading again switches the kind back, so each load sets the kind from its own prefix.
    dialog.LoadPosting(QStringLiteral("货源：上海到宁波"), QStringLiteral("10"));
    QCOMPARE(Combo(dialog, "comboKind")->currentText(), QStringLiteral("货源"));
}

// `QTEST_MAIN` provides `main` with the `QApplication` the dialog needs.
QTEST_MAIN(ConsolidationPublishDialogTest)
#include "ConsolidationPublishDialogTest.moc"
