#pragma once
// "搜索即时信息" (dialog 173): keywords picked from the province, city and
// county lists or typed as extra keywords, searched for in the area the
// main window watches. Modeless; a search closes it.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "gui/search/SearchDialogContext.h"

namespace Ui {
class SearchDialog;
}

class QListWidget;

namespace tarvo {

class KeywordHistoryCombos;

class SearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit SearchDialog(SearchDialogContext context, QWidget* parent = nullptr);
    ~SearchDialog() override;

    // The keyword list in order.
    std::vector<std::string> Keywords() const;
    const KeywordHistoryCombos& History() const { return *history_; }

public slots:
    void AddPick();          // "添加" 1028
    void RemoveKeyword();    // "删除" 1030
    void AddAllCities();     // "全部市" 1009
    void AddAllCounties();   // "全部县" 1032
    void ClearKeywords();    // "清空" 1033
    void AddExtraKeyword();  // "添加" 1008
    void Search();           // "搜索" 1031

private:
    void OnProvinceChanged();
    void OnCityChanged();
    void AddKeyword(const QString& text);
    bool HasKeyword(const QString& text) const;
    void AddAll(QListWidget* list, const char* emptyMessage);

    SearchDialogContext context_;
    std::unique_ptr<Ui::SearchDialog> ui_;
    KeywordHistoryCombos* history_ = nullptr;
};

}  // namespace tarvo
