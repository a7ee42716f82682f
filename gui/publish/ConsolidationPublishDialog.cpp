/*
 * Composes container-consolidation postings on top of PublishComposer. The constructor fills the
 * fixed lists and radio groups first, then calls Init, whose virtual calls reach this class's
 * KindItems, KindOfTypeWord and SetUpRegions. AutoGenerate reads every field, hands them to
 * GenerateConsolidationText and writes the result into the editor, refusing when a pick-up or
 * destination city is missing. Publishing goes through the base class: Prepare uses the
 * consolidation rules, and FinishPublish closes the dialog instead of showing a message.
 */
#include "gui/publish/ConsolidationPublishDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextEdit>

#include "core/account/UserProfile.h"
#include "core/publish/ConsolidationPosting.h"
#include "ui_ConsolidationPublishDialog.h"

namespace tarvo {
namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string S(const QString& s) { return s.toStdString(); }

// Appends without clearing; used only for the fixed lists, which are filled once at construction.
void Fill(QComboBox* combo, std::span<const std::string_view> items) {
    for (auto item : items) combo->addItem(Q(item));
}

// Clears first so that region lists can be refilled; emptyFirst puts a blank entry at index 0.
void Fill(QComboBox* combo, const std::vector<std::string>& items, bool emptyFirst) {
    combo->clear();
    if (emptyFirst) combo->addItem(QString());
    for (const auto& item : items) combo->addItem(QString::fromStdString(item));
}

// Returns the first item matching the member's own region, or -1 when none does; the callers clamp
// -1 to 0.
int OwnIndex(const QComboBox* combo, const std::string& own) {
    for (int i = 0; i < combo->count(); ++i)
        if (RegionCatalogue::MatchesOwnRegion(S(combo->itemText(i)), own)) return i;
    return -1;
}

std::vector<std::string> Children(const QString& parent) {
    return RegionCatalogue::ChildrenOf(RegionTableId::Publish, S(parent));
}

}  // namespace

ConsolidationPublishDialog::ConsolidationPublishDialog(ComposerContext context, QWidget* parent)
    : PublishComposer(std::move(context), ComposerKind::Consolidation, parent),
      ui_(std::make_unique<Ui::ConsolidationPublishDialog>()) {
    ui_->setupUi(this);
    SetUpFields();
    // Init runs here, after the derived object is built, so its virtual calls reach this class's
    // overrides. It also sets startProvince_, startCity_ and editor_, which SetUpRegions and
    // AutoGenerate rely on.
    Init();
}

ConsolidationPublishDialog::~ConsolidationPublishDialog() = default;

std::span<const std::string_view> ConsolidationPublishDialog::KindItems() const { return consolidation::Kinds(); }

QString ConsolidationPublishDialog::KindOfTypeWord(const QString& word) const {
    // The history calls every Type "1" posting "车源"; here that is 散货.
    if (word == QStringLiteral("货源")) return Q(consolidation::kKindCargo);
    // 车源 and 散货 both map to the bulk kind, so an old posting with either word reopens as 散货.
    if (word == QStringLiteral("车源") || word == QStringLiteral("散货")) return Q(consolidation::kKindBulk);
    return {};
}

void ConsolidationPublishDialog::SetUpFields() {
    using namespace consolidation;
    Fill(ui_->comboTime, Times());
    Fill(ui_->comboMarriage, Marriages());
    Fill(ui_->comboMovement, Movements());
    Fill(ui_->comboContainerType, ContainerTypes());
    Fill(ui_->comboContainerLoad, ContainerLoads());
    Fill(ui_->comboMode, Modes());
    // findText returns -1 when the default is not in the list, which leaves the combo blank.
    ui_->comboTime->setCurrentIndex(ui_->comboTime->findText(Q(kDefaultTime)));
    ui_->comboMovement->setCurrentIndex(ui_->comboMovement->findText(Q(kDefaultMovement)));
    // Nothing chosen: these add nothing to the text until the member picks.
    ui_->comboMarriage->setCurrentIndex(0);
    ui_->comboContainerType->setCurrentIndex(0);
    // -1 rather than 0: no entry is shown, so currentText is empty and the load adds nothing.
    ui_->comboContainerLoad->setCurrentIndex(-1);
    ui_->comboMode->setCurrentIndex(0);

    customs_ = new QButtonGroup(this);
    customs_->addButton(ui_->radioDeclare);
    customs_->addButton(ui_->radioClear);
    customs_->addButton(ui_->radioNoCustoms);
    packing_ = new QButtonGroup(this);
    packing_->addButton(ui_->radioLoad);
    packing_->addButton(ui_->radioUnload);
    packing_->addButton(ui_->radioNoPacking);
    // Both choices start empty: no button of either group is on.
    connect(ui_->btnGenerate, &QPushButton::clicked, this, [this] { AutoGenerate(); });
}

// Provinces get no blank entry and start at the member's own province, or at the first when it is
// not found. All three city lists are filled from the departure province's children, whatever the
// pick-up and destination provinces become later; an empty child list leaves them with no
// selection. Counties come from the departure city, blank entry first.
void ConsolidationPublishDialog::SetUpRegions() {
    const auto provinces = RegionCatalogue::ProvinceList(ProvinceListId::Publish);
    const UserProfile& m = Member();
    for (QComboBox* province : {startProvince_, ui_->comboPickupProvince, ui_->comboDestProvince}) {
        Fill(province, provinces, false);
        province->setCurrentIndex(std::max(0, OwnIndex(province, m.ownProvince)));
    }
    const auto cities = Children(startProvince_->currentText());
    for (QComboBox* city : {startCity_, ui_->comboPickupCity, ui_->comboDestCity}) {
        Fill(city, cities, false);
        city->setCurrentIndex(cities.empty() ? -1 : std::max(0, OwnIndex(city, m.ownCity)));
    }
    const auto counties = Children(startCity_->currentText());
    for (QComboBox* county : {ui_->comboPickupCounty, ui_->comboDestCounty}) {
        Fill(county, counties, true);
        county->setCurrentIndex(0);
    }

    // The departure: a province change lists its cities with the first chosen.
    connect(startProvince_, &QComboBox::activated, this, [this] {
        Fill(startCity_, Children(startProvince_->currentText()), false);
        // The departure has no county picker here, so only the city list is refilled.
        startCity_->setCurrentIndex(startCity_->count() > 0 ? 0 : -1);
    });
    WirePlace(ui_->comboPickupProvince, ui_->comboPickupCity, ui_->comboPickupCounty);
    WirePlace(ui_->comboDestProvince, ui_->comboDestCity, ui_->comboDestCounty);
}

void ConsolidationPublishDialog::WirePlace(QComboBox* province, QComboBox* city, QComboBox* county) {
    connect(province, &QComboBox::activated, this, [province, city, county] {
        Fill(city, Children(province->currentText()), true);
        city->setCurrentIndex(0);
        county->clear();
        county->addItem(QString());
        county->setCurrentIndex(0);
    });
    connect(city, &QComboBox::activated, this, [city, county] {
        // The blank city entry gives an empty county list instead of asking the catalogue for the
        // children of an empty name.
        Fill(county, city->currentText().isEmpty() ? std::vector<std::string>{} : Children(city->currentText()), true);
        county->setCurrentIndex(0);
    });
}

QString ConsolidationPublishDialog::CustomsChoice() const {
    // The no-customs button and no button at all both give the empty string; the same holds for
    // packing below.
    if (ui_->radioDeclare->isChecked()) return Q(consolidation::kCustomsDeclare);
    if (ui_->radioClear->isChecked()) return Q(consolidation::kCustomsClear);
    return {};
}

QString ConsolidationPublishDialog::PackingChoice() const {
    if (ui_->radioLoad->isChecked()) return Q(consolidation::kPackingLoad);
    if (ui_->radioUnload->isChecked()) return Q(consolidation::kPackingUnload);
    return {};
}

bool ConsolidationPublishDialog::AutoGenerate() {
    // A combo with no selection gives empty text, and a radio group with nothing chosen gives an
    // empty string.
    ConsolidationFields f;
    f.time = S(ui_->comboTime->currentText());
    f.marriage = S(ui_->comboMarriage->currentText());
    f.pickupCity = S(ui_->comboPickupCity->currentText());
    f.pickupCounty = S(ui_->comboPickupCounty->currentText());
    f.movement = S(ui_->comboMovement->currentText());
    f.destinationCity = S(ui_->comboDestCity->currentText());
    f.destinationCounty = S(ui_->comboDestCounty->currentText());
    f.containerType = S(ui_->comboContainerType->currentText());
    f.containerCount = S(ui_->editContainerCount->text());
    f.customs = S(CustomsChoice());
    f.load = S(ui_->comboContainerLoad->currentText());
    f.weight = S(ui_->editWeight->text());
    f.packing = S(PackingChoice());
    f.mode = S(ui_->comboMode->currentText());
    f.price = S(ui_->editPrice->text());

    const ConsolidationText generated = GenerateConsolidationText(f);
    // The pick-up city is checked first: when both cities are missing, only its message shows and
    // it takes the focus.
    if (generated.pickupCityMissing) {
        ui_->comboPickupCity->setFocus();
        Message(Q(consolidation::kNoPickupCity));
        return false;
    }
    if (generated.destinationCityMissing) {
        ui_->comboDestCity->setFocus();
        Message(Q(consolidation::kNoDestinationCity));
        return false;
    }
    // Replaces the whole editor content rather than inserting at the cursor.
    editor_->setPlainText(Q(*generated.text));
    return true;
}

PrepareResult ConsolidationPublishDialog::Prepare(const ComposerInput& input) const {
    // Replaces the base preparation: the consolidation rules build the posting from the same input
    // and member profile.
    return PrepareConsolidationPosting(input, Member());
}

void ConsolidationPublishDialog::FinishPublish() {
    // Replaces the base class's published notice; ClearOldId runs before the dialog closes.
    ClearOldId();
    close();
}

}  // namespace tarvo
