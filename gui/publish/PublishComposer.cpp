/*
 * Holds the behaviour shared by the posting dialogs. Derived classes call setupUi and then Init,
 * which finds the controls by object name, sets fonts, fills kinds, regions, resend choices and
 * contacts, and installs a key filter on every child widget. The editor is changed through
 * InsertWord and Backspace and guarded by eventFilter, which counts characters against the
 * member's maximum. Publish checks permission, lets the BeforePublish and virtual Prepare hooks
 * build a posting, stores the on-screen resend choice in ctx_.resends and hands the posting to
 * ctx_.publish. Region pickers follow per-kind PickerRules.
 */
#include "gui/publish/PublishComposer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

#include "core/account/UserProfile.h"
#include "core/prefs/ProfileFile.h"
#include "core/publish/ComposerLists.h"
#include "core/publish/PublishAction.h"
#include "core/publish/QuickGenerator.h"
#include "core/publish/ResendList.h"
#include "gui/widgets/NoticeBox.h"

namespace tarvo {
namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string S(const QString& s) { return s.toStdString(); }

// Characters as the member's limit counts them: a Chinese character is one.
int CharacterCountOf(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

// A null placeholder means no leading entry; otherwise the placeholder sits at index 0, ahead of
// the real items.
void Fill(QComboBox* combo, const std::vector<std::string>& items, const char* placeholder = nullptr) {
    combo->clear();
    if (placeholder) combo->addItem(QString::fromUtf8(placeholder));
    for (const auto& item : items) combo->addItem(Q(item));
}

// The index of the first item that is the member's own region, -1 when none is.
int OwnIndex(const QComboBox* combo, const std::string& own) {
    for (int i = 0; i < combo->count(); ++i)
        if (RegionCatalogue::MatchesOwnRegion(S(combo->itemText(i)), own)) return i;
    return -1;
}

}  // namespace

PublishComposer::PublishComposer(ComposerContext context, ComposerKind kind, QWidget* parent)
    : QDialog(parent), ctx_(std::move(context)), kind_(kind) {}

// The quick composer gets the quick rules; every other kind falls through to the phrase rules.
// Both sets are built once, on the first call.
const PublishComposer::PickerRules& PublishComposer::Rules(ComposerKind kind) {
    static const PickerRules quick{RegionTableId::Publish, "请选择地级市", "请选择县级市", true, true, false};
    static const PickerRules phrase{RegionTableId::PublishPhraseDialog, "地级市", "市、县级市、县", false, false,
                                    true};
    return kind == ComposerKind::Quick ? quick : phrase;
}

void PublishComposer::Init() {
    // Every later step uses these pointers, so nothing that touches the controls may run before
    // this block.
    editor_ = Control<QTextEdit>("editContent");
    kindCombo_ = Control<QComboBox>("comboKind");
    startProvince_ = Control<QComboBox>("comboStartProvince");
    startCity_ = Control<QComboBox>("comboStartCity");
    startCounty_ = Control<QComboBox>("comboStartCounty");
    arriveProvince_ = Control<QComboBox>("comboArriveProvince");
    arriveCity_ = Control<QComboBox>("comboArriveCity");
    arriveCounty_ = Control<QComboBox>("comboArriveCounty");
    intervalCombo_ = Control<QComboBox>("comboResendInterval");
    countCombo_ = Control<QComboBox>("comboResendCount");

    // 1. Notice fonts and the editor's character format: 12.5 points, not bold.
    QFont noticeFont(QStringLiteral("宋体"));
    noticeFont.setPixelSize(12);
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->objectName().startsWith(QLatin1String("lblNotice"))) label->setFont(noticeFont);
    }
    QFont editorFont = editor_->font();
    editorFont.setPointSizeF(12.5);
    editorFont.setBold(false);
    editor_->setFont(editorFont);
    // setFont alone leaves the character format used for new text unchanged; this format makes
    // typed and inserted text 12.5 points, normal weight.
    QTextCharFormat format;
    format.setFontPointSize(12.5);
    format.setFontWeight(QFont::Normal);
    editor_->setCurrentCharFormat(format);

    // 2. The first kind, then the region pickers.
    for (auto kind : KindItems()) kindCombo_->addItem(Q(kind));
    // The items come from the derived class's KindItems, which Init reaches because it runs from
    // the derived constructor.
    kindCombo_->setCurrentIndex(0);
    connect(kindCombo_, &QComboBox::activated, this, [this] { OnKindChosen(true); });
    // Virtual: the consolidation dialog replaces it with its own three pickers.
    SetUpRegions();

    // 4. Auto-resend on, every 10 minutes, 10 times. 6. Contacts.
    SetUpResend();
    SetUpContacts();

    connect(Control<QPushButton>("btnClear"), &QPushButton::clicked, this, [this] { editor_->clear(); });
    connect(Control<QPushButton>("btnClose"), &QPushButton::clicked, this, &QDialog::close);
    connect(Control<QPushButton>("btnPublish"), &QPushButton::clicked, this, &PublishComposer::Publish);
    QPushButton* history = Control<QPushButton>("btnHistory");
    QPushButton* manager = Control<QPushButton>("btnResendManager");
    // The history and resend-manager buttons show only when the context supplies their callback;
    // the lambdas test again before calling.
    history->setVisible(static_cast<bool>(ctx_.openHistory));
    manager->setVisible(static_cast<bool>(ctx_.openResendManager));
    connect(history, &QPushButton::clicked, this, [this] {
        if (ctx_.openHistory) ctx_.openHistory(*this);
    });
    connect(manager, &QPushButton::clicked, this, [this] {
        if (ctx_.openResendManager) ctx_.openResendManager(*this);
    });

    // Enter publishes from anywhere in the dialog, and Ctrl+V pastes nowhere.
    // Pop-up menus and lists keep their own Enter.
    for (QWidget* child : findChildren<QWidget*>()) {
        // Only widgets that exist now are filtered. Pop-up menus and list pop-ups are windows and
        // are skipped, so they keep their own Enter.
        if (!child->isWindow()) child->installEventFilter(this);
    }
}

// ---- Editor --------------------------------------------------------------------

QString PublishComposer::Text() const { return editor_->toPlainText(); }

bool PublishComposer::AtMaximumLength() const {
    const long max = Member().maxContentLength;
    // A maximum of 0 or less means no limit. With a maximum of 100, a 100-character text is at the
    // limit; a 99-character one is not.
    return max > 0 && CharacterCountOf(Text()) >= max;
}

bool PublishComposer::WouldExceedLimit(const QString& typed) const {
    // Typing stops at the limit; replacing a selection may still go on.
    if (typed.isEmpty() || !typed.at(0).isPrint()) return false;
    // Printable input at the limit is swallowed unless there is a selection for it to replace.
    // Keys such as Backspace or the arrows fail the isPrint test above, so editing still works.
    return AtMaximumLength() && !editor_->textCursor().hasSelection();
}

void PublishComposer::InsertWord(const QString& word) {
    // The check looks at the text before the word, so one word may carry it
    // past the limit; the publish action refuses such a text.
    if (AtMaximumLength()) return;
    QTextCursor cursor = editor_->textCursor();
    cursor.setPosition(cursor.selectionEnd());  // the selection is kept, not replaced
    cursor.insertText(word);                    // one undoable step
    editor_->setTextCursor(cursor);
    // Focus goes back to the editor so typing continues after a button click.
    editor_->setFocus();
}

void PublishComposer::Backspace() {
    QTextCursor cursor = editor_->textCursor();
    // Dropping the selection first means only the character before the cursor is deleted, not the
    // selected text.
    cursor.clearSelection();
    cursor.deletePreviousChar();
    editor_->setTextCursor(cursor);
    editor_->setFocus();
}

std::span<const std::string_view> PublishComposer::KindItems() const { return composer::Kinds(); }

QString PublishComposer::KindOfTypeWord(const QString& word) const {
    if (word == QStringLiteral("货源")) return Q(composer::kKindCargo);
    if (word == QStringLiteral("车源")) return Q(composer::kKindVehicle);
    return {};
}

void PublishComposer::LoadPosting(const QString& historyLine, const QString& postingId) {
    // The first two characters of the history line are its type word. After ASCII colons become
    // full-width ones, mid(3) skips the word and its separator: "车源:北京…" gives "北京…".
    const QString kind = KindOfTypeWord(historyLine.left(2));
    // A word that is unknown, or not offered in this kind list, leaves the current kind untouched.
    if (!kind.isEmpty() && kindCombo_->findText(kind) >= 0) {
        kindCombo_->setCurrentIndex(kindCombo_->findText(kind));
        OnKindChosen(false);
    }
    QString line = historyLine;
    line.replace(QLatin1Char(':'), QStringLiteral("："));
    QString text = line.mid(3);
    if (kind_ != ComposerKind::Consolidation) {
        // An ordinary posting is stored with "[<own city><area code>] " in
        // front, and publishing adds that again: without this the posting
        // would go out with the prefix twice.
        const QString prefix = QStringLiteral("[") + Q(Member().ownCity) +
                               Q(RegionCatalogue::AreaCodeOf(Member().ownCity)) + QStringLiteral("] ");
        // The prefix is stripped only when the member has an own city and the text starts with
        // exactly this prefix.
        if (!Member().ownCity.empty() && text.startsWith(prefix)) text.remove(0, prefix.size());
    }
    editor_->setPlainText(text);
    // Kept so that the next publish carries it as input.oldId.
    oldId_ = postingId;
    editor_->moveCursor(QTextCursor::End);
    editor_->setFocus();
}

QString PublishComposer::CurrentKind() const { return kindCombo_->currentText(); }

void PublishComposer::Message(const QString& text) { NoticeBox::Show(this, text); }

// ---- Publish -------------------------------------------------------------------

void PublishComposer::Publish() {
    // A permission of 0 refuses before any hook or check runs.
    if (Member().publishPermission == 0) {
        Message(Q(publish_messages::kNoPermission));
        return;
    }
    // A false from this hook stops the publish with no message from here.
    if (!BeforePublish()) return;

    ComposerInput input;
    input.composer = kind_;
    input.kind = S(CurrentKind());
    input.text = S(Text());
    input.startCity = S(startCity_->currentText());
    input.oldId = S(oldId_);
    input.contacts = contacts_;
    const PrepareResult prepared = Prepare(input);
    if (!prepared.posting) {
        // An empty message stops the publish silently.
        if (!prepared.message.empty()) Message(Q(prepared.message));
        return;
    }
    // Every publish from an open composer carries the resend choice on screen.
    ctx_.resends->SetPending(CurrentInterval(), CurrentCount());
    // Without a publish callback, or when the callback fails, the text and the dialog stay as they
    // were.
    if (!ctx_.publish || !ctx_.publish(*prepared.posting)) return;

    // The editor is cleared only after success, before AfterPublished, the published callback and
    // FinishPublish, in that order.
    editor_->clear();
    AfterPublished();
    if (ctx_.published) ctx_.published();
    FinishPublish();
}

PrepareResult PublishComposer::Prepare(const ComposerInput& input) const { return PreparePosting(input, Member()); }

void PublishComposer::FinishPublish() { Message(Q(publish_messages::kPublished)); }

bool PublishComposer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+V is dropped in every filtered child, the editor included.
        if (key->key() == Qt::Key_V && key->modifiers() == Qt::ControlModifier) return true;
        // Return and Enter publish from any filtered child, the editor included, so Enter never
        // starts a new line in the text.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Publish();
            return true;
        }
        // Only the editor is held to the length limit.
        if (watched == editor_ && WouldExceedLimit(key->text())) return true;
    } else if (event->type() == QEvent::InputMethod && watched == editor_) {
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (WouldExceedLimit(im->commitString())) {
            // End the composition without committing what it wrote.
            QInputMethodEvent dropped;
            // The empty event re-enters this filter. Its empty commit string passes
            // WouldExceedLimit, so it reaches the editor and ends the composition.
            QCoreApplication::sendEvent(watched, &dropped);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Region pickers ---------------------------------------------------------------

void PublishComposer::SetUpRegions() {
    // Both province pickers start at the member's own province, or at the first when it is not
    // found. Both city lists take the departure province's cities and the member's own city; they
    // have no selection when the province has no cities.
    const PickerRules& rules = Rules(kind_);
    const auto provinces = RegionCatalogue::ProvinceList(ProvinceListId::Publish);
    Fill(startProvince_, provinces);
    Fill(arriveProvince_, provinces);
    const int province = std::max(0, OwnIndex(startProvince_, Member().ownProvince));
    startProvince_->setCurrentIndex(province);
    arriveProvince_->setCurrentIndex(province);

    const auto cities = RegionCatalogue::ChildrenOf(rules.table, S(startProvince_->currentText()));
    Fill(startCity_, cities);
    Fill(arriveCity_, cities);
    const int city = std::max(0, OwnIndex(startCity_, Member().ownCity));
    startCity_->setCurrentIndex(cities.empty() ? -1 : city);
    arriveCity_->setCurrentIndex(cities.empty() ? -1 : city);

    FillDepartureCounties();
    arriveCounty_->clear();
    // Only rules that ask for it list the arrival counties on opening; otherwise the arrival
    // county picker stays empty until a city is chosen.
    if (rules.arrivalCountyOnOpen) {
        Fill(arriveCounty_, RegionCatalogue::ChildrenOf(rules.table, S(arriveCity_->currentText())),
             rules.countyPlaceholder);
        arriveCounty_->setCurrentIndex(0);
    }

    connect(startProvince_, &QComboBox::activated, this, [this] { OnStartProvinceChosen(); });
    connect(startCity_, &QComboBox::activated, this, [this] { OnStartCityChosen(); });
    connect(arriveProvince_, &QComboBox::activated, this, [this] { OnArriveProvinceChosen(); });
    connect(arriveCity_, &QComboBox::activated, this, [this] { OnArriveCityChosen(); });
    connect(arriveCounty_, &QComboBox::activated, this, [this] { OnArriveCountyChosen(); });
}

void PublishComposer::FillDepartureCounties() {
    const PickerRules& rules = Rules(kind_);
    const auto counties = RegionCatalogue::ChildrenOf(rules.table, S(startCity_->currentText()));
    // With a placeholder, index 0 shows it; without one, -1 leaves the picker blank.
    if (rules.departureCountyPlaceholder) {
        Fill(startCounty_, counties, rules.countyPlaceholder);
        startCounty_->setCurrentIndex(0);
    } else {
        Fill(startCounty_, counties);
        startCounty_->setCurrentIndex(-1);
    }
}

// A change of departure leaves the arrival pickers alone.
void PublishComposer::OnStartProvinceChosen() {
    Fill(startCity_, RegionCatalogue::ChildrenOf(Rules(kind_).table, S(startProvince_->currentText())));
    // The first city is chosen, or none when the province has no cities.
    startCity_->setCurrentIndex(startCity_->count() > 0 ? 0 : -1);
    FillDepartureCounties();
}

void PublishComposer::OnStartCityChosen() { FillDepartureCounties(); }

void PublishComposer::OnArriveProvinceChosen() {
    const PickerRules& rules = Rules(kind_);
    const QString province = arriveProvince_->currentText();
    // The city placeholder sits at index 0, so any real city has an index above 0, which
    // OnArriveCityChosen relies on.
    Fill(arriveCity_, RegionCatalogue::ChildrenOf(rules.table, S(province)), rules.cityPlaceholder);
    arriveCity_->setCurrentIndex(0);
    arriveCounty_->clear();
    arriveCounty_->addItem(QString::fromUtf8(rules.countyPlaceholder));
    arriveCounty_->setCurrentIndex(0);
    // When the rules ask for it, the chosen province, cut by CutAtProvinceSuffix, is also written
    // at the cursor through InsertWord and its limit.
    if (rules.insertArrivalNames) InsertWord(Q(CutAtProvinceSuffix(S(province))));
}

void PublishComposer::OnArriveCityChosen() {
    const PickerRules& rules = Rules(kind_);
    Fill(arriveCounty_, RegionCatalogue::ChildrenOf(rules.table, S(arriveCity_->currentText())),
         rules.countyPlaceholder);
    arriveCounty_->setCurrentIndex(0);
    // Choosing the placeholder inserts nothing.
    if (rules.insertArrivalNames && arriveCity_->currentIndex() > 0) InsertWord(arriveCity_->currentText());
}

void PublishComposer::OnArriveCountyChosen() {
    if (Rules(kind_).insertArrivalNames && arriveCounty_->currentIndex() > 0)
        InsertWord(arriveCounty_->currentText());
}

// ---- Contacts ------------------------------------------------------------------

void PublishComposer::SetUpContacts() {
    // The ticks are stored per composer kind, so each dialog type remembers its own boxes.
    contacts_ = ContactChoice::Load(*ctx_.settings, kind_);
    const UserProfile& m = Member();
    struct Box {
        const char* name;
        ContactBox box;
        QString caption;
        bool present;
        // A pointer to member lets one loop read and update a different ContactChoice field for
        // each box.
        bool ContactChoice::*ticked;
    };
    const Box boxes[] = {
        {"chkTel", ContactBox::Telephone, Q(m.telephone), !m.telephone.empty(), &ContactChoice::telephone},
        {"chkMobile", ContactBox::Mobile, Q(m.mobile), !m.mobile.empty(), &ContactChoice::mobile},
        {"chkTel2", ContactBox::Telephone2, QStringLiteral(" ") + Q(m.telephone2), !m.telephone2.empty(),
         &ContactChoice::telephone2},
        {"chkNetPhone", ContactBox::NetPhone, QStringLiteral("网电:") + Q(m.netPhone), !m.netPhone.empty(),
         &ContactChoice::netPhone},
        {"chkName", ContactBox::Name, Q(m.contactName), !m.contactName.empty(), &ContactChoice::name},
        {"chkCompany", ContactBox::Company, Q(m.company), !m.company.empty(), &ContactChoice::company},
    };
    for (const Box& b : boxes) {
        QCheckBox* check = Control<QCheckBox>(b.name);
        check->setText(b.caption);
        // The stored tick is shown even on boxes that end up disabled.
        check->setChecked(contacts_.*(b.ticked));
        // The telephone is always in the line; its box only shows it.
        check->setEnabled(b.present && b.box != ContactBox::Telephone);
        const ContactBox which = b.box;
        bool ContactChoice::*field = b.ticked;
        // which and field are copied into the lambda because the boxes array is gone once
        // SetUpContacts returns.
        connect(check, &QCheckBox::clicked, this, [this, which, field](bool on) {
            contacts_.*field = on;
            SaveContactBox(*ctx_.settings, which, on, kind_);
        });
    }
}

// ---- Auto-resend -----------------------------------------------------------------

void PublishComposer::SetUpResend() {
    // Each item carries its numeric value as data, which CurrentInterval and CurrentCount read
    // instead of the text.
    for (const auto& c : composer::ResendIntervals()) intervalCombo_->addItem(Q(c.text), c.value);
    for (const auto& c : composer::ResendCounts()) countCombo_->addItem(Q(c.text), c.value);
    intervalCombo_->setCurrentIndex(composer::ResendIntervalIndex(composer::kDefaultResendInterval));
    countCombo_->setCurrentIndex(composer::ResendCountIndex(composer::kDefaultResendCount));
    // The defaults are pending from the start, so a publish without touching either combo still
    // uses them.
    ctx_.resends->SetPending(composer::kDefaultResendInterval, composer::kDefaultResendCount);
    connect(intervalCombo_, &QComboBox::activated, this, &PublishComposer::OnIntervalChosen);
    connect(countCombo_, &QComboBox::activated, this, &PublishComposer::OnCountChosen);
}

void PublishComposer::OnIntervalChosen(int) {
    // An interval of 0 means no resend, so the count is cleared and disabled. Choosing a non-zero
    // interval again resets the count to the default and drops the earlier pick.
    if (CurrentInterval() == 0) {
        countCombo_->setCurrentIndex(-1);
        countCombo_->setEnabled(false);
    } else {
        countCombo_->setEnabled(true);
        countCombo_->setCurrentIndex(composer::ResendCountIndex(composer::kDefaultResendCount));
    }
    ctx_.resends->SetPending(CurrentInterval(), CurrentCount());
}

void PublishComposer::OnCountChosen(int) { ctx_.resends->SetPending(CurrentInterval(), CurrentCount()); }

int PublishComposer::CurrentInterval() const {
    // No selection counts as 0, that is, no resend.
    return intervalCombo_->currentIndex() < 0 ? 0 : intervalCombo_->currentData().toInt();
}

int PublishComposer::CurrentCount() const {
    // The count is 0 whenever there is no interval or no count chosen.
    if (CurrentInterval() == 0 || countCombo_->currentIndex() < 0) return 0;
    return countCombo_->currentData().toInt();
}

}  // namespace tarvo
