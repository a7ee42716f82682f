/*
 * Drives the designer-built registration form. The province combo holds a placeholder at index 0,
 * followed by the catalogue's provinces. Choosing a province rebuilds the city combo, and choosing
 * a city fills or frees the area-code edit. Submit gathers the controls into a RegistrationForm
 * through Form and checks it, then uses FieldWidget to point at the rejected control. A form that
 * passes is sent synchronously through a Registration built for that request. Its outcome is kept
 * for LastOutcome and its closeDialog flag decides whether the dialog accepts.
 */
#include "gui/account/RegisterDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "core/common/Effects.h"
#include "core/regions/RegionCatalogue.h"
#include "gui/widgets/NoticeBox.h"
#include "ui_RegisterDialog.h"

namespace tarvo {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

RegisterDialog::RegisterDialog(Services services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), ui_(std::make_unique<Ui::RegisterDialog>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("registerDialog"));
    // With auto-default off on both buttons, a focused button never takes over Enter, so Enter
    // always submits through the register button.
    for (auto* b : {ui_->registerButton, ui_->cancelButton}) b->setAutoDefault(false);
    ui_->registerButton->setDefault(true);

    ui_->provinceCombo->addItem(QString::fromUtf8(Registration::kProvincePlaceholder));
    for (const auto& province : RegionCatalogue::ProvinceList(ProvinceListId::Registration))
        ui_->provinceCombo->addItem(Q(province));
    ui_->provinceCombo->setCurrentIndex(0);
    ui_->cityCombo->addItem(QString::fromUtf8(Registration::kCityPlaceholder));
    ui_->cityCombo->setCurrentIndex(0);
    for (QComboBox* combo : {ui_->provinceCombo, ui_->cityCombo}) combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    // Signals are connected only after the combos are filled, so adding the first items during
    // construction runs no handler.
    connect(ui_->provinceCombo, &QComboBox::currentIndexChanged, this, &RegisterDialog::OnProvinceChosen);
    connect(ui_->cityCombo, &QComboBox::currentIndexChanged, this, &RegisterDialog::OnCityChanged);
    connect(ui_->registerButton, &QPushButton::clicked, this, &RegisterDialog::Submit);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->netPhoneLink, &QLabel::linkActivated, this, [this] { OpenNetPhonePage(); });
    ui_->userNameEdit->setFocus();
}

RegisterDialog::~RegisterDialog() = default;

void RegisterDialog::OnProvinceChosen(int index) {
    QComboBox* city = ui_->cityCombo;
    // Blocking signals keeps clear and addItem from calling OnCityChanged with passing indices;
    // the single explicit call after the rebuild replaces them.
    city->blockSignals(true);
    city->clear();
    city->addItem(QString::fromUtf8(Registration::kCityPlaceholder));
    // Index 0, the placeholder, and -1 after a clear both leave the city list holding only its
    // placeholder.
    if (index > 0) {
        for (const auto& c :
             RegionCatalogue::ChildrenOf(RegionTableId::CityRegistration, S(ui_->provinceCombo->itemText(index))))
            city->addItem(Q(c));
    }
    city->setCurrentIndex(0);
    city->blockSignals(false);
    // After the rebuild the city is the placeholder, so the area-code edit becomes editable again
    // and keeps its current text.
    OnCityChanged(0);
}

void RegisterDialog::OnCityChanged(int index) {
    // The placeholder is no place: its lookup finds nothing and the edit
    // stays (or becomes again) editable.
    const std::string code =
        index > 0 ? RegionCatalogue::AreaCodeOf(S(ui_->cityCombo->itemText(index))) : std::string();
    // An empty code leaves the text unchanged. If a city gives code "010" and the placeholder is
    // then chosen, "010" stays but can now be edited.
    if (!code.empty()) ui_->areaCodeEdit->setText(Q(code));
    ui_->areaCodeEdit->setReadOnly(!code.empty());
}

void RegisterDialog::OpenNetPhonePage() {
    // The link does nothing without a launcher or an address function, and nothing when the
    // address comes back empty.
    if (!services_.launcher || !services_.netPhoneDownload) return;
    const std::string address = services_.netPhoneDownload();
    if (!address.empty()) services_.launcher->OpenUrl(address);
}

RegistrationForm RegisterDialog::Form() const {
    RegistrationForm f;
    f.userName = S(ui_->userNameEdit->text());
    f.password = S(ui_->passwordEdit->text());
    f.confirm = S(ui_->confirmEdit->text());
    f.name = S(ui_->nameEdit->text());
    f.sex = S(ui_->sexCombo->currentText());
    // currentIndex is -1 when the combo has no current item; the clamp stores 0 in that case.
    f.userType = std::max(0, ui_->userTypeCombo->currentIndex());
    f.areaCode = S(ui_->areaCodeEdit->text());
    f.telephone = S(ui_->telephoneEdit->text());
    f.province = S(ui_->provinceCombo->currentText());
    f.city = S(ui_->cityCombo->currentText());
    f.mobile = S(ui_->mobileEdit->text());
    f.company = S(ui_->companyEdit->text());
    f.idCard = S(ui_->idCardEdit->text());
    f.address = S(ui_->addressEdit->text());
    f.postCode = S(ui_->postCodeEdit->text());
    f.qq = S(ui_->qqEdit->text());
    f.email = S(ui_->emailEdit->text());
    f.netPhone = S(ui_->netPhoneEdit->text());
    return f;
}

// F::None and any field missing from this switch return null. Submit then shows the message
// without moving focus.
QWidget* RegisterDialog::FieldWidget(Registration::Field field) const {
    using F = Registration::Field;
    switch (field) {
        case F::UserName: return ui_->userNameEdit;
        case F::Password: return ui_->passwordEdit;
        case F::Confirm: return ui_->confirmEdit;
        case F::Name: return ui_->nameEdit;
        case F::AreaCode: return ui_->areaCodeEdit;
        case F::Telephone: return ui_->telephoneEdit;
        case F::Province: return ui_->provinceCombo;
        case F::City: return ui_->cityCombo;
        case F::Mobile: return ui_->mobileEdit;
        case F::Company: return ui_->companyEdit;
        case F::Address: return ui_->addressEdit;
        case F::PostCode: return ui_->postCodeEdit;
        case F::Email: return ui_->emailEdit;
        case F::None: break;
    }
    return nullptr;
}

void RegisterDialog::Submit() {
    const RegistrationForm form = Form();
    const Registration::Check check = Registration::CheckForm(form);
    if (!check.ok) {
        NoticeBox::Show(this, Q(check.message));
        if (QWidget* w = FieldWidget(check.field)) {
            // Only line edits are cleared, and only when the check asks for it; a combo just
            // receives focus.
            if (auto* edit = qobject_cast<QLineEdit*>(w); edit && check.clear) edit->clear();
            w->setFocus();
        }
        return;
    }
    // Without a transport or clock, a form that passes the checks is not sent, and lastOutcome_
    // keeps its previous value.
    if (!services_.transport || !services_.clock) return;

    // The request waits on this thread, as every dialog request does; the
    // button stays off meanwhile so a second click cannot send it twice.
    ui_->registerButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A fresh Registration per click queries serviceHost at send time, which can select a host
    // first.
    Registration registration(*services_.transport, *services_.clock, services_.serviceHost);
    const Registration::Result result = registration.Submit(form);
    QApplication::restoreOverrideCursor();
    ui_->registerButton->setEnabled(true);

    // The outcome is recorded even when the dialog stays open. LoginFlow reads it after exec
    // returns.
    lastOutcome_ = result.outcome;
    if (!result.message.empty()) NoticeBox::Show(this, Q(result.message));
    if (result.closeDialog) accept();
}

}  // namespace tarvo
