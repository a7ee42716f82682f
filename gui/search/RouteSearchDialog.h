#pragma once
// "搜索即时信息" (dialog 231): three searches by route. From the watched
// area to a city picked here (departure), from a city picked here to the
// watched area (arrival), and keywords in any other area (advanced). The
// keyword fields share the keyword history. Modeless; a search closes it.
#include <QDialog>
#include <memory>

#include "gui/search/SearchDialogContext.h"

namespace Ui {
class RouteSearchDialog;
}

class QComboBox;

namespace tarvo {

class KeywordHistoryCombos;

class RouteSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit RouteSearchDialog(SearchDialogContext context, QWidget* parent = nullptr);
    ~RouteSearchDialog() override;

    const KeywordHistoryCombos& History() const { return *history_; }

public slots:
    void SearchDeparture();  // "搜索" 1005
    void SearchArrival();    // "搜索" 1006
    void SearchAdvanced();   // "搜索" 1050

private:
    void Submit(const SearchRequest& request);

    SearchDialogContext context_;
    std::unique_ptr<Ui::RouteSearchDialog> ui_;
    KeywordHistoryCombos* history_ = nullptr;
};

}  // namespace tarvo
