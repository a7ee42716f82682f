/*
 * The structured composer. The constructor builds the form, fills the cargo and vehicle field
 * lists, and only then runs the base Init that wires the shared controls. OnKindChosen shows
 * either the cargo row or the vehicle row. AutoGenerate passes the three region pickers, the kind,
 * both rows and the member to generator_ and writes any text it returns into the editor. Publish
 * runs it again through BeforePublish, and AfterPublished clears the generator.
 */
#include "gui/publish/QuickPublishDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>

#include "core/publish/ComposerLists.h"
#include "ui_QuickPublishDialog.h"

namespace tarvo {
namespace {

// A string_view need not be null-terminated, so its size is passed explicitly.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string S(const QString& s) { return s.toStdString(); }

// Items are appended; nothing already in the combo is removed.
void Fill(QComboBox* combo, std::span<const std::string_view> items) {
    for (auto item : items) combo->addItem(Q(item));
}

}  // namespace

QuickPublishDialog::QuickPublishDialog(ComposerContext context, QWidget* parent)
    : PublishComposer(std::move(context), ComposerKind::Quick, parent), ui_(std::make_unique<Ui::QuickPublishDialog>()) {
    ui_->setupUi(this);
    SetUpRows();
    Init();
}

QuickPublishDialog::~QuickPublishDialog() = default;

void QuickPublishDialog::SetUpRows() {
    using namespace composer;
    Fill(ui_->comboCargoGoods, Goods());
    Fill(ui_->comboCargoUnit, Units());
    Fill(ui_->comboCargoCount, VehicleCounts());
    Fill(ui_->comboCargoLength, Lengths());
    Fill(ui_->comboCargoBody, BodyTypes());
    Fill(ui_->comboCargoNote, Notes());
    Fill(ui_->comboCargoPriceUnit, PriceUnits());
    Fill(ui_->comboVehicleLength, Lengths());
    Fill(ui_->comboVehicleBody, BodyTypes());
    Fill(ui_->comboVehicleAxle, AxleTypes());
    Fill(ui_->comboVehicleCount, VehicleCounts());
    Fill(ui_->comboVehicleUnit, Units());
    Fill(ui_->comboVehicleGoods, Goods());

    // The units, price unit and axle type start at their first item, both
    // goods fields at "普货"; the other editable lists start empty.
    for (QComboBox* c : {ui_->comboCargoUnit, ui_->comboCargoPriceUnit, ui_->comboVehicleUnit, ui_->comboVehicleAxle})
        c->setCurrentIndex(0);
    for (QComboBox* c : {ui_->comboCargoGoods, ui_->comboVehicleGoods}) c->setCurrentText(Q(kDefaultGoods));
    for (QComboBox* c : {ui_->comboCargoCount, ui_->comboCargoLength, ui_->comboCargoBody, ui_->comboCargoNote,
                         ui_->comboVehicleLength, ui_->comboVehicleBody, ui_->comboVehicleCount})
        c->setCurrentIndex(0);
    // The dialog opens on the cargo row, and OnKindChosen switches rows from then on.
    ui_->cargoRow->show();
    ui_->vehicleRow->hide();
    connect(ui_->btnGenerate, &QPushButton::clicked, this, [this] { AutoGenerate(); });
}

void QuickPublishDialog::OnKindChosen(bool byMember) {
    const std::string kind = S(CurrentKind());
    // Only a change made by the member empties the editor. After LoadPosting the text is replaced
    // anyway.
    if (byMember) editor_->clear();
    const bool vehicle = composer::IsVehicleKind(kind);
    // Exactly one of the two rows is visible at any time.
    ui_->cargoRow->setVisible(!vehicle);
    ui_->vehicleRow->setVisible(vehicle);
}

// currentText is read so that a value typed into an editable list counts as well. Quantity and
// price come from line edits.
CargoFields QuickPublishDialog::Cargo() const {
    CargoFields c;
    c.goods = S(ui_->comboCargoGoods->currentText());
    c.quantity = S(ui_->editCargoQuantity->text());
    c.unit = S(ui_->comboCargoUnit->currentText());
    c.vehicleCount = S(ui_->comboCargoCount->currentText());
    c.length = S(ui_->comboCargoLength->currentText());
    c.body = S(ui_->comboCargoBody->currentText());
    c.note = S(ui_->comboCargoNote->currentText());
    c.price = S(ui_->editCargoPrice->text());
    c.priceUnit = S(ui_->comboCargoPriceUnit->currentText());
    return c;
}

VehicleFields QuickPublishDialog::Vehicle() const {
    VehicleFields v;
    v.length = S(ui_->comboVehicleLength->currentText());
    v.body = S(ui_->comboVehicleBody->currentText());
    v.axle = S(ui_->comboVehicleAxle->currentText());
    v.count = S(ui_->comboVehicleCount->currentText());
    v.quantity = S(ui_->editVehicleQuantity->text());
    v.unit = S(ui_->comboVehicleUnit->currentText());
    v.goods = S(ui_->comboVehicleGoods->currentText());
    return v;
}

bool QuickPublishDialog::AutoGenerate() {
    // The pickers' current texts are passed as they stand, placeholders included if nothing was
    // chosen.
    const RegionChoice departure{S(startProvince_->currentText()), S(startCity_->currentText()),
                                 S(startCounty_->currentText())};
    const RegionChoice arrival{S(arriveProvince_->currentText()), S(arriveCity_->currentText()),
                               S(arriveCounty_->currentText())};
    // Both rows are always passed; the kind decides which one the generator uses.
    const auto outcome = generator_.Generate(S(CurrentKind()), departure, arrival, Cargo(), Vehicle(), Member());
    // A missing arrival city only moves the focus; generation still goes on. Only noArrival stops
    // it.
    if (outcome.arrivalCityMissing) arriveCity_->setFocus();
    if (outcome.noArrival) {
        arriveProvince_->setFocus();
        Message(Q(QuickGenerator::kNoArrivalMessage));
        // Nothing was generated for this publish either: the member has just
        // been told what is missing, so nothing goes out.
        return false;
    }
    // With no text in the outcome, the editor keeps what it holds and the result is still true.
    if (outcome.text) editor_->setPlainText(Q(*outcome.text));
    return true;
}

}  // namespace tarvo
