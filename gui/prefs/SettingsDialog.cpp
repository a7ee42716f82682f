/*
 * Edits the stored preferences through a SettingsForm built on the profile file in Services. The
 * constructor loads the form, fills the controls from it and wires them so each change goes into
 * the form at once. Look changes (colours, face, size) only refresh the preview until Save writes
 * them. Check boxes, network and skin go through the form's own calls as they are clicked. The
 * Services callbacks are tested before each use, so the colour chooser and skin application can be
 * swapped or left out.
 */
#include "gui/prefs/SettingsDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"
#include "gui/widgets/FeedFonts.h"
#include "gui/widgets/FeedGridView.h"
#include "gui/widgets/NoticeBox.h"
#include "ui_SettingsDialog.h"

namespace tarvo {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

SettingsDialog::SettingsDialog(Services services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), form_(*services_.settings),
      ui_(std::make_unique<Ui::SettingsDialog>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("settingsDialog"));
    // Turning autoDefault off keeps Enter from pressing whichever push button has the focus, so no
    // button acts as the dialog's default.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

    // Opening: colours, size, face, preview, check boxes, server, network.
    form_.Load();
    ui_->sizeSlider->setRange(SettingsForm::kMinFontSize, SettingsForm::kMaxFontSize);
    ui_->sizeSlider->setValue(form_.fontSize);
    FillFaces();
    UpdatePreview();

    const std::pair<QCheckBox*, SettingsForm::Check> checks[] = {
        {ui_->soundCheck, SettingsForm::Check::SearchSound}, {ui_->sound2Check, SettingsForm::Check::FeedSound},
        {ui_->serverOnlyCheck, SettingsForm::Check::ServerOnly}, {ui_->welcomeCheck, SettingsForm::Check::NoWelcome},
        {ui_->autoLoginCheck, SettingsForm::Check::AutoLogin}, {ui_->netPhoneCheck, SettingsForm::Check::NetPhone},
        {ui_->pwdCheck, SettingsForm::Check::HideContacts},
    };
    for (const auto& [box, check] : checks) {
        box->setChecked(form_.Checked(check));
        // Server-only is left out of the generic wiring because its click can be refused and
        // undone; it gets its own handler below.
        if (check != SettingsForm::Check::ServerOnly) ConnectCheck(box, check);
    }
    connect(ui_->serverOnlyCheck, &QCheckBox::clicked, this, &SettingsDialog::OnServerOnlyClicked);

    ui_->serverEdit->setText(Q(form_.emergencyServer));
    for (const auto& n : SettingsForm::NetworkList()) ui_->networkCombo->addItem(Q(n));
    // A stored network missing from the list makes findText return -1, which leaves the combo
    // without a selection.
    ui_->networkCombo->setCurrentIndex(ui_->networkCombo->findText(Q(form_.network), Qt::MatchExactly));

    connect(ui_->backColorButton, &QPushButton::clicked, this, &SettingsDialog::ChooseBackColor);
    connect(ui_->fontColorButton, &QPushButton::clicked, this, &SettingsDialog::ChooseFontColor);
    // activated fires only on the member's choice, not on the setCurrentIndex calls above, so
    // opening the dialog never rewrites the face.
    connect(ui_->fontCombo, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        form_.fontFace = S(ui_->fontCombo->itemText(index));
        UpdatePreview();
    });
    // Connected after the slider got its starting value, so that setValue does not echo back into
    // the form; a value of 0 is ignored and the size stays as it was.
    connect(ui_->sizeSlider, &QSlider::valueChanged, this, [this](int value) {
        if (value == 0) return;
        form_.fontSize = value;
        UpdatePreview();
    });
    connect(ui_->networkCombo, &QComboBox::activated, this,
            [this](int index) { form_.ChooseNetwork(S(ui_->networkCombo->itemText(index))); });
    connect(ui_->skin1Button, &QPushButton::clicked, this, [this] { OnSkin(1); });
    connect(ui_->skin2Button, &QPushButton::clicked, this, [this] { OnSkin(2); });
    connect(ui_->skin3Button, &QPushButton::clicked, this, [this] { OnSkin(3); });
    connect(ui_->saveButton, &QPushButton::clicked, this, &SettingsDialog::Save);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::FillFaces() {
    // The faces of the documents first; then the faces this machine has whose
    // Latin half suits the feed's character grid.
    QStringList faces;
    for (const auto& f : SettingsForm::FaceList()) faces << Q(f);
    for (const QString& f : InstalledMonoCjkFamilies())
        if (!faces.contains(f)) faces << f;
    ui_->fontCombo->addItems(faces);
    // A stored face that is not in the list leaves the list without a
    // selection; the preview still uses it.
    ui_->fontCombo->setCurrentIndex(ui_->fontCombo->findText(Q(form_.fontFace), Qt::MatchExactly));
}

QString SettingsDialog::PreviewFamily() const { return FeedFamilyFor(Q(form_.fontFace)); }

void SettingsDialog::UpdatePreview() {
    QLabel* preview = ui_->previewLabel;
    QFont font(PreviewFamily());
    font.setPixelSize(form_.fontSize);
    font.setWeight(QFont::Normal);
    preview->setFont(font);
    QPalette pal = preview->palette();
    pal.setColor(QPalette::Window, ColorFromSetting(form_.backColor));
    pal.setColor(QPalette::WindowText, ColorFromSetting(form_.fontColor));
    preview->setPalette(pal);
    preview->setText(QString::fromUtf8(SettingsForm::kPreviewText));
}

void SettingsDialog::ConnectCheck(QCheckBox* box, SettingsForm::Check check) {
    connect(box, &QCheckBox::clicked, this, [this, check](bool ticked) { form_.ClickCheck(check, ticked); });
}

void SettingsDialog::OnServerOnlyClicked(bool ticked) {
    // The typed server text is passed, not the stored one. When the form refuses (returns false),
    // the member is told and the tick is taken back, so the box never shows a state the form did
    // not accept.
    if (form_.ClickServerOnly(ticked, S(ui_->serverEdit->text()))) return;
    NoticeBox::Show(this, QString::fromUtf8(SettingsForm::kMsgNeedServer));
    ui_->serverOnlyCheck->setChecked(false);
}

void SettingsDialog::OnSkin(int number) {
    form_.ChooseSkin(number);
    // The number goes to the form first; the callback, when set, gets it as the text "1", "2" or
    // "3".
    if (services_.applySkin) services_.applySkin(std::to_string(number));
}

QColor SettingsDialog::PickColor(const QString& title, const QColor& initial) {
    // A chooseColor service takes precedence over the desktop dialog; both return an invalid
    // colour on cancel, which the callers check.
    if (services_.chooseColor) return services_.chooseColor(title, initial);
    return QColorDialog::getColor(initial, this, title);
}

void SettingsDialog::ChooseBackColor() {
    // The background chooser always starts from the dialog's own default.
    const QColor c = PickColor(ui_->backColorButton->text(), ColorFromSetting(settings::kDefaultDialogBackColor));
    if (!c.isValid()) return;
    form_.backColor = SettingFromColor(c);
    UpdatePreview();
}

void SettingsDialog::ChooseFontColor() {
    // Unlike the background, the font colour chooser starts from the current font colour.
    const QColor c = PickColor(ui_->fontColorButton->text(), ColorFromSetting(form_.fontColor));
    if (!c.isValid()) return;
    form_.fontColor = SettingFromColor(c);
    UpdatePreview();
}

void SettingsDialog::Save() {
    // Save is given the server as typed. When it returns false the member sees the same notice as
    // the server-only box, yet onSaved still runs and the dialog still closes with accept.
    if (!form_.Save(S(ui_->serverEdit->text())))
        NoticeBox::Show(this, QString::fromUtf8(SettingsForm::kMsgNeedServer));
    if (services_.onSaved) services_.onSaved();
    accept();
}

}  // namespace tarvo
