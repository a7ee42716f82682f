/*
 * Runs the keyword-list search dialog. Picking a province fills the city list, and picking a city
 * fills the county list and the pick field. Double-clicks, the add buttons and the extra-keyword
 * field put entries into the keyword list. That list never gets an empty or duplicate entry,
 * because each way in checks for emptiness and calls HasKeyword first. Only extra keywords are
 * recorded in the keyword history. Search joins the list in order with the origin as it stands at
 * that moment, hands the request to the submit callback and closes the dialog.
 */
#include "gui/search/SearchDialog.h"

#include <QListWidget>

#include "core/regions/RegionCatalogue.h"
#include "gui/search/KeywordHistoryCombos.h"
#include "gui/widgets/CompletionCombo.h"
#include "gui/widgets/NoticeBox.h"
#include "ui_SearchDialog.h"

namespace tarvo {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString U(const char* s) { return QString::fromUtf8(s); }

// Clearing can make the list emit currentRowChanged with no current item, which OnCityChanged and
// the county handler allow for.
void Fill(QListWidget* list, const std::vector<std::string>& names) {
    list->clear();
    for (const auto& name : names) list->addItem(Q(name));
}

}  // namespace

SearchDialog::SearchDialog(SearchDialogContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)), ui_(std::make_unique<Ui::SearchDialog>()) {
    ui_->setupUi(this);
    setWindowTitle(Q(FormatWith(search_text::kSearchDialogTitle, SearchOrigin(context_.origin()))));
    // Provinces are filled before any signal is connected, so this first fill triggers no handler.
    Fill(ui_->list1025, RegionCatalogue::ProvinceList(ProvinceListId::Search));
    // Only the extra-keyword field is tied to the keyword history in this dialog.
    history_ = new KeywordHistoryCombos(*context_.settings, ui_->list1138, {ui_->combo1093}, this);
    history_->Load();

    connect(ui_->list1025, &QListWidget::currentRowChanged, this, &SearchDialog::OnProvinceChanged);
    connect(ui_->list1026, &QListWidget::currentRowChanged, this, &SearchDialog::OnCityChanged);
    // A picked county replaces the city in the pick field. Row -1 from a cleared list leaves the
    // field as it was.
    connect(ui_->list1027, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) ui_->edit1034->setText(ui_->list1027->item(row)->text());
    });
    // A double-clicked province adds the keyword form given by ProvinceKeyword, while cities and
    // counties are added exactly as shown.
    connect(ui_->list1025, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { AddKeyword(Q(ProvinceKeyword(item->text().toStdString()))); });
    connect(ui_->list1026, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { AddKeyword(item->text()); });
    connect(ui_->list1027, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { AddKeyword(item->text()); });
    // RemoveKeyword ignores the item, so it removes the current row, which the double-click has
    // just made the clicked one.
    connect(ui_->list1029, &QListWidget::itemDoubleClicked, this, &SearchDialog::RemoveKeyword);
    connect(ui_->btn1028, &QPushButton::clicked, this, &SearchDialog::AddPick);
    connect(ui_->btn1030, &QPushButton::clicked, this, &SearchDialog::RemoveKeyword);
    connect(ui_->btn1009, &QPushButton::clicked, this, &SearchDialog::AddAllCities);
    connect(ui_->btn1032, &QPushButton::clicked, this, &SearchDialog::AddAllCounties);
    connect(ui_->btn1033, &QPushButton::clicked, this, &SearchDialog::ClearKeywords);
    connect(ui_->btn1008, &QPushButton::clicked, this, &SearchDialog::AddExtraKeyword);
    connect(ui_->btn1031, &QPushButton::clicked, this, &SearchDialog::Search);
    connect(ui_->btn1095, &QPushButton::clicked, this, &QDialog::close);
}

SearchDialog::~SearchDialog() = default;

void SearchDialog::OnProvinceChanged() {
    // Counties are cleared with the cities, so no county of the previous province remains.
    ui_->list1026->clear();
    ui_->list1027->clear();
    QListWidgetItem* item = ui_->list1025->currentItem();
    if (!item) return;
    // Both levels come from the ShortCounty table: a province name looks up its cities, and a city
    // name looks up its counties.
    Fill(ui_->list1026, RegionCatalogue::ChildrenOf(RegionTableId::ShortCounty, item->text().toStdString()));
}

void SearchDialog::OnCityChanged() {
    QListWidgetItem* item = ui_->list1026->currentItem();
    if (!item) return;
    // The city is the pick until a county is chosen under it.
    ui_->edit1034->setText(item->text());
    Fill(ui_->list1027, RegionCatalogue::ChildrenOf(RegionTableId::ShortCounty, item->text().toStdString()));
}

bool SearchDialog::HasKeyword(const QString& text) const {
    // Matches whole item text, so a keyword that only contains an existing one still counts as
    // new.
    return !ui_->list1029->findItems(text, Qt::MatchExactly).isEmpty();
}

void SearchDialog::AddKeyword(const QString& text) {
    if (text.isEmpty() || HasKeyword(text)) return;
    ui_->list1029->addItem(text);
}

std::vector<std::string> SearchDialog::Keywords() const {
    std::vector<std::string> keywords;
    // Collected top to bottom, the order in which Search joins them.
    for (int i = 0; i < ui_->list1029->count(); ++i) keywords.push_back(ui_->list1029->item(i)->text().toStdString());
    return keywords;
}

void SearchDialog::AddPick() {
    const QString pick = ui_->edit1034->text();
    // The pick stays empty until a city or county has been chosen.
    if (pick.isEmpty()) {
        NoticeBox::Show(this, U(search_text::kPickCityToAdd));
        return;
    }
    AddKeyword(pick);
}

void SearchDialog::RemoveKeyword() {
    const int row = ui_->list1029->currentRow();
    // takeItem hands the item over, so it is deleted here. With no current row nothing happens.
    if (row >= 0) delete ui_->list1029->takeItem(row);
}

void SearchDialog::AddAll(QListWidget* list, const char* emptyMessage) {
    // An empty source list means the level above it was not picked, so the message asks for that
    // pick.
    if (list->count() == 0) {
        NoticeBox::Show(this, U(emptyMessage));
        return;
    }
    // Each name goes through AddKeyword, so duplicates are skipped one by one and pressing the
    // button twice adds nothing new.
    for (int i = 0; i < list->count(); ++i) AddKeyword(list->item(i)->text());
}

void SearchDialog::AddAllCities() { AddAll(ui_->list1026, search_text::kPickProvince); }

void SearchDialog::AddAllCounties() { AddAll(ui_->list1027, search_text::kPickCity); }

void SearchDialog::ClearKeywords() { ui_->list1029->clear(); }

void SearchDialog::AddExtraKeyword() {
    const QString text = ui_->combo1093->currentText();
    if (text.isEmpty()) {
        NoticeBox::Show(this, U(search_text::kEnterExtraKeyword));
        ui_->combo1093->setFocus();
        return;
    }
    // A keyword already in the list is neither added nor recorded.
    if (HasKeyword(text)) return;
    ui_->list1029->addItem(text);
    // Recorded only after it is listed, so a rejected or duplicate entry never reaches the
    // history.
    history_->Add(text);
}

void SearchDialog::Search() {
    // An empty list searches too, with an empty keyword string.
    const SearchRequest request{SearchOrigin(context_.origin()), JoinKeywords(Keywords())};
    if (context_.submit) context_.submit(request);
    close();
}

}  // namespace tarvo
