/*
 * Builds the route search dialog, in which each of three province combos fills its paired city
 * combo and three keyword fields share one keyword history. The origin callback is read once here
 * to word the group titles and labels, and read again at each search, so a request uses the main
 * window's area as it stands at that moment. Each search button turns the picked city and typed
 * keyword into a SearchRequest. It then records the keyword, hands the request to the context's
 * submit callback and closes the dialog.
 */
#include "gui/search/RouteSearchDialog.h"

#include "core/regions/RegionCatalogue.h"
#include "gui/search/KeywordHistoryCombos.h"
#include "gui/widgets/CompletionCombo.h"
#include "gui/widgets/NoticeBox.h"
#include "ui_RouteSearchDialog.h"

namespace tarvo {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString U(const char* s) { return QString::fromUtf8(s); }
std::string S(const QString& s) { return s.toStdString(); }

// A province picked refills its city list (nothing under "全国") and
// selects the first city.
void PairCombos(QComboBox* province, QComboBox* city) {
    for (const auto& name : RegionCatalogue::ProvinceList(ProvinceListId::RouteSearch)) province->addItem(Q(name));
    province->setCurrentIndex(0);
    // The city combo is the connection's context, so Qt drops the connection when that combo is
    // destroyed. Clearing first stops one province's cities from piling onto the previous
    // province's cities.
    QObject::connect(province, &QComboBox::currentIndexChanged, city, [province, city] {
        city->clear();
        for (const auto& name : RegionCatalogue::ChildrenOf(RegionTableId::CitySearch, S(province->currentText())))
            city->addItem(Q(name));
        // An empty child list (as under "全国") leaves the city combo with no items and empty text,
        // which SearchArrival checks before it searches.
        if (city->count() > 0) city->setCurrentIndex(0);
    });
}

}  // namespace

RouteSearchDialog::RouteSearchDialog(SearchDialogContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)), ui_(std::make_unique<Ui::RouteSearchDialog>()) {
    ui_->setupUi(this);
    const std::string origin = SearchOrigin(context_.origin());
    ui_->group1162->setTitle(Q(FormatWith(search_text::kDepartureGroup, origin)));
    ui_->group1163->setTitle(Q(FormatWith(search_text::kArrivalGroup, origin)));
    ui_->label1165->setText(Q(FormatWith(search_text::kDepartureLabel, origin)));
    ui_->label1166->setText(Q(FormatWith(search_text::kArrivalLabel, origin)));
    PairCombos(ui_->combo1093, ui_->combo1094);
    PairCombos(ui_->combo1095, ui_->combo1096);
    PairCombos(ui_->combo1097, ui_->combo1098);
    // The history object is parented to the dialog, so Qt deletes it with the dialog. Load fills
    // the hidden list and all three keyword fields from the settings before any search can add to
    // them.
    history_ = new KeywordHistoryCombos(*context_.settings, ui_->list1138,
                                        {ui_->combo1119, ui_->combo1120, ui_->combo1121}, this);
    history_->Load();
    connect(ui_->btn1005, &QPushButton::clicked, this, &RouteSearchDialog::SearchDeparture);
    connect(ui_->btn1006, &QPushButton::clicked, this, &RouteSearchDialog::SearchArrival);
    connect(ui_->btn1050, &QPushButton::clicked, this, &RouteSearchDialog::SearchAdvanced);
}

RouteSearchDialog::~RouteSearchDialog() = default;

void RouteSearchDialog::Submit(const SearchRequest& request) {
    // With no submit callback the dialog still closes, and the request goes nowhere.
    if (context_.submit) context_.submit(request);
    close();
}

void RouteSearchDialog::SearchDeparture() {
    const std::string city = S(ui_->combo1094->currentText());
    const QString keyword = ui_->combo1119->currentText();
    history_->Add(keyword);
    Submit(SearchRequest{PlainOrigin(context_.origin()), DepartureKeywords(city, S(keyword))});
}

void RouteSearchDialog::SearchArrival() {
    const std::string city = S(ui_->combo1096->currentText());
    // An empty city stops the search with a notice and records nothing. The dialog stays open with
    // focus on the city combo.
    if (city.empty()) {
        NoticeBox::Show(this, U(search_text::kPickStartCity));
        ui_->combo1096->setFocus();
        return;
    }
    const QString keyword = ui_->combo1120->currentText();
    history_->Add(keyword);
    Submit(ArrivalSearch(city, S(keyword), PlainOrigin(context_.origin())));
}

void RouteSearchDialog::SearchAdvanced() {
    const QString keyword = ui_->combo1121->currentText();
    const auto request = AdvancedSearch(S(ui_->combo1097->currentText()), S(ui_->combo1098->currentText()), S(keyword));
    // AdvancedSearch yields no request when it rejects its inputs. The notice then asks for a
    // keyword, nothing is recorded or submitted, and the dialog stays open.
    if (!request) {
        NoticeBox::Show(this, U(search_text::kEnterKeyword));
        ui_->combo1121->setFocus();
        return;
    }
    history_->Add(keyword);
    Submit(*request);
}

}  // namespace tarvo
