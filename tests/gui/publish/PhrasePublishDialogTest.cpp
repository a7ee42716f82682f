// The phrase composer offscreen, driven through its controls: the word
// buttons and phrase menus, insertion after a selection and at the limit,
// the arrival pickers writing into the text, the contact boxes and resend
// lists, the keyboard rules and the publish action.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include "core/prefs/SettingsKeys.h"
#include "core/publish/PhraseVocabulary.h"
#include "gui/publish/PhrasePublishDialog.h"
#include "tests/gui/publish/ComposerTestSupport.h"

using namespace tarvo;
using namespace composer_test;

class PhrasePublishDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithItsDefaults();
    void wordButtonsInsertTheirWords();
    void aWordGoesAfterTheSelection();
    void nothingIsInsertedAtTheLimit();
    void phraseMenuItemsInsertTheirCaption();
    void arrivalPickersWriteIntoTheText();
    void departureChangeLeavesTheArrivalAlone();
    void contactBoxes();
    void resendChoiceTravelsWithEveryPublish();
    void enterPublishesAndCtrlVIsSwallowed();
    void publishRefusals();
    void loadPostingPreparesARepublication();
};

namespace {

QPushButton* Button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(name); }
QComboBox* Combo(QWidget& w, const char* name) { return w.findChild<QComboBox*>(name); }
QTextEdit* Editor(QWidget& w) { return w.findChild<QTextEdit*>("editContent"); }

// The button of a word, found by the caption it shows.
QPushButton* WordButtonOf(QWidget& w, const QString& caption) {
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        if ((b->objectName().startsWith("btnWord") || b->objectName().startsWith("btnChar")) && b->text() == caption)
            return b;
    }
    return nullptr;
}

}  // namespace

// Checks what the phrase composer shows on opening: notices, kinds, place pickers, resend
// defaults, focus, editor font, word-button captions and which buttons are visible.
void PhrasePublishDialogTest::opensWithItsDefaults() {
    Harness h;
    PhrasePublishDialog dialog(h.Context());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("发布信息"));
    QCOMPARE(dialog.findChild<QLabel*>("lblNotice2")->text(),
             QStringLiteral("您应保证发布信息内容的真实性，并确保不违背相关的法规。"));
    QVERIFY(!dialog.findChild<QLabel*>("lblNotice4"));
    QCOMPARE(Items(Combo(dialog, "comboKind")), (QStringList{"即时货源", "即时车源"}));
    QCOMPARE(Combo(dialog, "comboKind")->currentText(), QStringLiteral("即时货源"));

    // The member's own province and city, in both pickers.
    QCOMPARE(Combo(dialog, "comboStartProvince")->currentText(), QStringLiteral("山东省"));
    QCOMPARE(Combo(dialog, "comboArriveProvince")->currentText(), QStringLiteral("山东省"));
    QCOMPARE(Combo(dialog, "comboStartCity")->currentText(), QStringLiteral("济南"));
    QCOMPARE(Combo(dialog, "comboArriveCity")->currentText(), QStringLiteral("济南"));
    // No placeholder and no selection in the departure counties; no arrival counties yet.
    QComboBox* startCounty = Combo(dialog, "comboStartCounty");
    // The departure county list is filled from the start city, here beginning with 济南市, but
    // nothing is selected.
    QCOMPARE(startCounty->itemText(0), QStringLiteral("济南市"));
    QCOMPARE(startCounty->currentIndex(), -1);
    // The arrival county list stays empty until an arrival city is chosen.
    QCOMPARE(Combo(dialog, "comboArriveCounty")->count(), 0);

    QCOMPARE(Combo(dialog, "comboResendInterval")->currentText(), QStringLiteral("每10分钟重发一次"));
    QCOMPARE(Combo(dialog, "comboResendCount")->currentText(), QStringLiteral("一共重发 10次"));
    // As in the other composer, the default resend choice is already pending when the dialog
    // opens.
    QCOMPARE(h.resends.Pending().interval, 10);
    QCOMPARE(h.resends.Pending().remaining, 10);
    // The editor holds the focus on opening, so the member can type at once.
    QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(Editor(dialog)));
    QCOMPARE(Editor(dialog)->font().pointSizeF(), 12.5);

    // Captions come from the vocabulary; the later buttons are not shown yet.
    const auto digits = DigitAndPunctuationButtons();
    // Button `btnWord{i}` shows the caption of entry `i` of `DigitAndPunctuationButtons`, in the
    // vocabulary's order. The caption is converted from its UTF-8 bytes.
    for (size_t i = 0; i < digits.size(); ++i)
        QCOMPARE(Button(dialog, qPrintable(QStringLiteral("btnWord%1").arg(i)))->text(), QString::fromUtf8(digits[i].caption.data(), int(digits[i].caption.size())));
    QCOMPARE(Button(dialog, "btnPhrase12")->text(), QStringLiteral("[常用短语]"));
    QCOMPARE(Button(dialog, "btnBackspace")->text(), QStringLiteral("←退格"));
    // The history and resend-manager buttons exist but are hidden; only the publish button is
    // shown.
    QVERIFY(!Button(dialog, "btnHistory")->isVisible());
    QVERIFY(!Button(dialog, "btnResendManager")->isVisible());
    QVERIFY(Button(dialog, "btnPublish")->isVisible());
}

void PhrasePublishDialogTest::wordButtonsInsertTheirWords() {
    Harness h;
    PhrasePublishDialog dialog(h.Context());
    dialog.show();
    // The buttons are clicked in order, and each word goes in at the cursor, which moves past it.
    for (const char* caption : {"急", "1", "－", "2", " ", "吨"}) {
        QPushButton* b = WordButtonOf(dialog, QString::fromUtf8(caption));
        QVERIFY2(b, caption);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The full-width hyphen writes an ASCII one, the blank an ideographic space.
    QCOMPARE(dialog.Text(), QStringLiteral("急1-2\u3000吨"));
    // Six characters were inserted, so the cursor is at 6.
    QCOMPARE(Editor(dialog)->textCursor().position(), 6);

    // "←退格" takes a whole Chinese character.
    QTest::mouseClick(Button(dialog, "btnBackspace"), Qt::LeftButton);
    QCOMPARE(dialog.Text(), QStringLiteral("急1-2\u3000"));
    QCOMPARE(Editor(dialog)->textCursor().position(), 5);

    // "清空" removes the whole text.
    QTest::mouseClick(Button(dialog, "btnClear"), Qt::LeftButton);
    QCOMPARE(dialog.Text(), QString());
}

void PhrasePublishDialogTest::aWordGoesAfterTheSelection() {
    Harness h;
    PhrasePublishDialog dialog(h.Context());
    dialog.show();
    QTextEdit* editor = Editor(dialog);
    editor->setPlainText(QStringLiteral("甲乙丙"));
    QTextCursor c = editor->textCursor();
    // The selection covers "乙", from position 1 to 2.
    c.setPosition(1);
    c.setPosition(2, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    QTest::mouseClick(WordButtonOf(dialog, "9"), Qt::LeftButton);
    // The word goes in after the selection's end instead of replacing it. The selection is dropped
    // and the cursor sits after the word at position 3.
    QCOMPARE(dialog.Text(), QStringLiteral("甲乙9丙"));
    QCOMPARE(editor->textCursor().position(), 3);
    QVERIFY(!editor->textCursor().hasSelection());
    // One undo step takes the word out again.
    editor->undo();
    // The insertion is a single undo step, so one `undo` restores the text.
    QCOMPARE(dialog.Text(), QStringLiteral("甲乙丙"));
}

// Checks the content limit. Once the text has reached it, word buttons, phrase menus and typed
// keys add nothing. One character below it, a whole phrase still goes in, and publishing then
// refuses the longer text.
void PhrasePublishDialogTest::nothingIsInsertedAtTheLimit() {
    Harness h;
    h.member.maxContentLength = 5;
    PhrasePublishDialog dialog(h.Context());
    dialog.show();
    QTextEdit* editor = Editor(dialog);
    editor->setPlainText(QStringLiteral("济南到上海"));  // five characters, ten GBK bytes
    editor->moveCursor(QTextCursor::End);
    QTest::mouseClick(WordButtonOf(dialog, "急"), Qt::LeftButton);
    // The first item of menu 0 is triggered directly. This needs no open pop-up and runs the same
    // insertion.
    dialog.PhraseMenu(0)->actions().at(0)->trigger();
    QTest::keyClicks(editor, QStringLiteral("x"));
    QCOMPARE(dialog.Text(), QStringLiteral("济南到上海"));

    // One character below the limit a phrase still goes in whole, and the
    // publish action then refuses the text as too long.
    editor->setPlainText(QStringLiteral("济南到上"));
    editor->moveCursor(QTextCursor::End);
    // Item 12 of menu 12 is "今天定车 明天装车". Inserted at four characters, it takes the text well past
    // the limit of 5.
    dialog.PhraseMenu(12)->actions().at(12)->trigger();
    QCOMPARE(dialog.Text(), QStringLiteral("济南到上今天定车 明天装车"));
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    QCOMPARE(h.messages, QStringList{"      发布信息内容太长,请精简后再发      "});
    // A refused text never reaches the publish callback.
    QVERIFY(h.published.empty());
}

void PhrasePublishDialogTest::phraseMenuItemsInsertTheirCaption() {
    Harness h;
    PhrasePublishDialog dialog(h.Context());
    dialog.show();
    // The button shows menu 12. `QTRY_VERIFY` waits because the pop-up appears after the click
    // returns.
    QTest::mouseClick(Button(dialog, "btnPhrase12"), Qt::LeftButton);
    QMenu* menu = dialog.PhraseMenu(12);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->title(), QStringLiteral("常用短语"));
    // Each phrase action is named "phrase" followed by its command id. `PhraseCommandId(12, 12)`
    // finds item 12 of menu 12.
    QAction* phrase = menu->findChild<QAction*>(QStringLiteral("phrase%1").arg(PhraseCommandId(12, 12)));
    QVERIFY(phrase);
    QCOMPARE(phrase->text(), QStringLiteral("今天定车 明天装车"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(phrase).center());
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(dialog.Text(), QStringLiteral("今天定车 明天装车"));  // with the ASCII blank

    // Every menu holds its table's items.
    int total = 0;
    // The 13 menus, indices 0 to 12, hold 299 actions between them.
    for (int m = 0; m < 13; ++m) total += dialog.PhraseMenu(m)->actions().size();
    QCOMPARE(total, 299);
}

// Checks how the arrival pickers write into the text. Choosing a province, city or county appends
// its name, while the placeholder entries append nothing.
void PhrasePublishDialogTest::arrivalPickersWriteIntoTheText() {
    Harness h;
    PhrasePublishDialog dialog(h.Context());
    dialog.show();
    QComboBox* province = Combo(dialog, "comboArriveProvince");
    QComboBox* city = Combo(dialog, "comboArriveCity");
    QComboBox* county = Combo(dialog, "comboArriveCounty");

    // "湖北省" goes in as "湖北", without the trailing "省". The city list then shows its "地级市"
    // placeholder, and the county list holds only its own placeholder.
    QVERIFY(Choose(province, QStringLiteral("湖北省")));
    QCOMPARE(dialog.Text(), QStringLiteral("湖北"));
    QCOMPARE(city->currentText(), QStringLiteral("地级市"));
    QCOMPARE(city->itemText(1), QStringLiteral("武汉"));
    QCOMPARE(Items(county), QStringList{"市、县级市、县"});

    // The city is appended, and the county list is refilled under its placeholder, starting with
    // the city's own 武汉市.
    QVERIFY(Choose(city, QStringLiteral("武汉")));
    QCOMPARE(dialog.Text(), QStringLiteral("湖北武汉"));
    QCOMPARE(county->currentText(), QStringLiteral("市、县级市、县"));
    QCOMPARE(county->itemText(1), QStringLiteral("武汉市"));

    QVERIFY(Choose(county, QStringLiteral("黄陂区")));
    QVERIFY(Choose(county, QStringLiteral("市、县级市、县")));  // the placeholder inserts nothing
    QVERIFY(Choose(city, QStringLiteral("地级市")));
    // Choosing the county and city placeholders added nothing after "黄陂区".
    QCOMPARE(dialog.Text(), QStringLiteral("湖北武汉黄陂区"));

    // A province without "省" goes in whole.
    QVERIFY(Choose(province, QStringLiteral("内蒙古")));
    QCOMPARE(dialog.Text(), QStringLiteral("湖北武汉黄陂区内蒙古"));
}

// Checks that departure pickers only change departure lists and never write into the text. The
// arrival city chosen first is the only thing written.
void PhrasePublishDialogTest::departureChangeLeavesTheArrivalAlone() {
    Harness h;
    PhrasePublishDialog dialog(h.Context());
    dialog.show();
    // The arrival city appends "青岛" to the empty editor. The last check expects it to stay the
    // whole text.
    QVERIFY(Choose(Combo(dialog, "comboArriveCity"), QStringLiteral("青岛")));
    const QStringList arrivalCounties = Items(Combo(dialog, "comboArriveCounty"));
    QCOMPARE(arrivalCounties.at(0), QStringLiteral("市、县级市、县"));

    // A new departure province selects its first city and fills the county list without selecting
    // a county.
    QVERIFY(Choose(Combo(dialog, "comboStartProvince"), QStringLiteral("湖北省")));
    QCOMPARE(Combo(dialog, "comboStartCity")->currentText(), QStringLiteral("武汉"));
    QComboBox* startCounty = Combo(dialog, "comboStartCounty");
    QCOMPARE(startCounty->itemText(0), QStringLiteral("武汉市"));
    QCOMPARE(startCounty->currentIndex(), -1);
    QVERIFY(Choose(Combo(dialog, "comboStartCity"), QStringLiteral("宜昌")));
    QCOMPARE(Items(Combo(dialog, "comboArriveCounty")), arrivalCounties);
    QCOMPARE(Combo(dialog, "comboArriveCity")->currentText(), QStringLiteral("青岛"));
    QCOMPARE(dialog.Text(), QStringLiteral("青岛"));  // departure choices write nothing
}

// Checks the contact boxes. Their captions come from the member's numbers, a box is disabled when
// its number is missing, and ticking a box writes the shared keys at once. The publish signature
// is built from the ticked boxes that have a number.
void PhrasePublishDialogTest::contactBoxes() {
    Harness h;
    h.member.mobile.clear();
    // Mobile and net phone are marked ticked in the file, but the member has no mobile number.
    h.settings->Write(settings::kSectionSetting, settings::kKeyStrSj, "1");
    h.settings->Write(settings::kSectionSetting, settings::kKeyStrSj1, "1");
    PhrasePublishDialog dialog(h.Context());
    dialog.show();
    auto box = [&](const char* name) { return dialog.findChild<QCheckBox*>(name); };
    QCOMPARE(box("chkTel")->text(), QStringLiteral("0531-55501234"));
    QVERIFY(box("chkTel")->isChecked());  // absent key: ticked, and never to be changed
    QVERIFY(!box("chkTel")->isEnabled());
    QVERIFY(!box("chkMobile")->isEnabled());  // no mobile number
    // The second telephone's caption begins with a space.
    QCOMPARE(box("chkTel2")->text(), QStringLiteral(" 0531-55505678"));
    QCOMPARE(box("chkNetPhone")->text(), QStringLiteral("网电:81234567"));
    QVERIFY(box("chkNetPhone")->isChecked());
    QCOMPARE(box("chkCompany")->text(), QStringLiteral("济南通达物流"));

    // On the box itself: the label may be narrower than the grid cell.
    auto click = [](QCheckBox* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); };
    click(box("chkCompany"));
    // This composer writes the shared company key, not the "Px" key the consolidation composer
    // uses.
    QCOMPARE(h.settings->Read(settings::kSectionSetting, settings::kKeyStrCompany), std::string("1"));
    click(box("chkNetPhone"));
    // Unticking the net phone writes "0" to its key.
    QCOMPARE(h.settings->Read(settings::kSectionSetting, settings::kKeyStrSj1), std::string("0"));

    Editor(dialog)->setPlainText(QStringLiteral("有货"));
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    QCOMPARE(h.published.size(), size_t(1));
    // Mobile ticked in the file but absent, net phone unticked by the click.
    QCOMPARE(h.published[0].signature, std::string("济南通达物流  Tel:0531-55501234"));
}

// Checks that the resend choice is written as the pending entry on every publish, not only when a
// list changes.
void PhrasePublishDialogTest::resendChoiceTravelsWithEveryPublish() {
    Harness h;
    PhrasePublishDialog dialog(h.Context());
    dialog.show();
    QComboBox* interval = Combo(dialog, "comboResendInterval");
    QComboBox* count = Combo(dialog, "comboResendCount");

    // "不自动重发" disables the count list, clears its selection and sets the pending interval to 0.
    QVERIFY(Choose(interval, QStringLiteral("不自动重发")));
    QVERIFY(!count->isEnabled());
    QCOMPARE(count->currentIndex(), -1);
    QCOMPARE(h.resends.Pending().interval, 0);

    // Choosing an interval again re-enables the count list at its default of 10 times.
    QVERIFY(Choose(interval, QStringLiteral("每 5分钟重发一次")));
    QVERIFY(count->isEnabled());
    QCOMPARE(count->currentText(), QStringLiteral("一共重发 10次"));
    QVERIFY(Choose(count, QStringLiteral("一共重发 3次")));
    QCOMPARE(h.resends.Pending().interval, 5);
    QCOMPARE(h.resends.Pending().remaining, 3);

    // The submission consumes the pending entry; the next publish from the
    // same composer carries the choice on screen again.
    for (const char* text : {"第一条", "第二条"}) {
        Editor(dialog)->setPlainText(QString::fromUtf8(text));
        QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
        // Clearing the pending entry here stands in for the submission taking it. The second
        // publish still sees 5 and 3, so the dialog writes its on-screen choice again each time.
        h.resends.SetPending(0, 0);
    }
    QCOMPARE(h.pendingAtPublish.size(), size_t(2));
    for (const auto& p : h.pendingAtPublish) {
        QCOMPARE(p.interval, 5);
        QCOMPARE(p.remaining, 3);
    }
}

void PhrasePublishDialogTest::enterPublishesAndCtrlVIsSwallowed() {
    Harness h;
    PhrasePublishDialog dialog(h.Context());
    dialog.show();
    QTextEdit* editor = Editor(dialog);
    editor->setFocus();

    QApplication::clipboard()->setText(QStringLiteral("粘贴"));
    // On a platform whose clipboard does not keep the text, the paste check would prove nothing,
    // so the test is skipped.
    if (QApplication::clipboard()->text() != QStringLiteral("粘贴")) QSKIP("no clipboard on this platform");
    // Ctrl+V is swallowed before it reaches the editor.
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(dialog.Text(), QString());
    editor->paste();  // the clipboard itself works
    QCOMPARE(dialog.Text(), QStringLiteral("粘贴"));

    editor->setPlainText(QStringLiteral("济南到上海"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(h.published.size(), size_t(1));
    // The sent content gets the prefix "[济南0531] ", while the history line keeps the plain text
    // after "货源：".
    QCOMPARE(h.published[0].content, std::string("[济南0531] 济南到上海"));
    QCOMPARE(h.published[0].historyLine, std::string("货源：济南到上海"));
    QCOMPARE(h.published[0].startCity, std::string("济南"));
    // Published: the editor is empty, the welcome page switched to, the member told.
    QCOMPARE(dialog.Text(), QString());
    QCOMPARE(h.welcomeSwitches, 1);
    // Unlike the consolidation composer, success shows a notice and leaves the dialog open for the
    // next posting.
    QCOMPARE(h.messages, QStringList{"发布信息成功! 您可以继续发布您的其他货源或车源信息"});
    QVERIFY(dialog.isVisible());

    // Enter in a list publishes too.
    editor->setPlainText(QStringLiteral("有车"));
    // Return and Enter both publish. Enter pressed in a list publishes too, not just Return in the
    // editor.
    QTest::keyClick(Combo(dialog, "comboKind"), Qt::Key_Enter);
    QCOMPARE(h.published.size(), size_t(2));
}

// Checks each way a publish is refused: empty text, a submission the callback turns down, no
// publishing permission, and a kind the member type may not post.
void PhrasePublishDialogTest::publishRefusals() {
    Harness h;
    PhrasePublishDialog dialog(h.Context());
    dialog.show();
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    // Unlike the consolidation composer, an empty text gets a notice here.
    QCOMPARE(h.messages, QStringList{"      发布信息内容不能为空      "});

    // A refused submission leaves the text for another try.
    h.accept = false;
    h.messages.clear();
    Editor(dialog)->setPlainText(QStringLiteral("有货"));
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    // The callback ran once and returned false. The text stays, no notice appears and the welcome
    // page is not switched to.
    QCOMPARE(h.published.size(), size_t(1));
    QCOMPARE(dialog.Text(), QStringLiteral("有货"));
    QVERIFY(h.messages.isEmpty());
    QCOMPARE(h.welcomeSwitches, 0);

    h.member.publishPermission = 0;
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    // The permission check comes before the callback, so the count stays at one.
    QCOMPARE(h.messages, QStringList{"对不起，您暂时没有权限使用该发布功能"});

    h.member.publishPermission = 1;
    // Member type 1 may not publish 车源 in this composer.
    h.member.memberType = 1;
    h.messages.clear();
    QVERIFY(Choose(Combo(dialog, "comboKind"), QStringLiteral("即时车源")));
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    QCOMPARE(h.messages, QStringList{"对不起,您没有权限发布车源信息!"});
    QCOMPARE(h.published.size(), size_t(1));
}

void PhrasePublishDialogTest::loadPostingPreparesARepublication() {
    Harness h;
    PhrasePublishDialog dialog(h.Context());
    dialog.show();
    // The "车源：" prefix selects 即时车源 and is removed. The ASCII colon in the body comes back as the
    // full-width "：".
    dialog.LoadPosting(QStringLiteral("车源：济南到上海:有车"), QStringLiteral("77"));
    QCOMPARE(Combo(dialog, "comboKind")->currentText(), QStringLiteral("即时车源"));
    QCOMPARE(dialog.Text(), QStringLiteral("济南到上海：有车"));
    // The cursor is put at the end of the loaded text.
    QCOMPARE(Editor(dialog)->textCursor().position(), dialog.Text().size());
    QCOMPARE(dialog.OldId(), QStringLiteral("77"));
    QTest::mouseClick(Button(dialog, "btnPublish"), Qt::LeftButton);
    QCOMPARE(h.published.size(), size_t(1));
    QCOMPARE(h.published[0].oldId, std::string("77"));
    // A 车源 posting is sent with Type "1" and the old id it was loaded with.
    QCOMPARE(h.published[0].type, std::string("1"));
}

// `QTEST_MAIN` provides `main` with the `QApplication` the dialog, menus and clipboard need.
QTEST_MAIN(PhrasePublishDialogTest)
#include "PhrasePublishDialogTest.moc"
