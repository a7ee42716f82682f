#pragma once
// "多地区定制": up to four cities picked from the provinces' city lists. "确 定"
// hands the "+"-joined choice to the caller, which stores and applies it. The
// dialog is modeless.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "core/prefs/MultiAreaChoice.h"

namespace Ui {
class MultiAreaDialog;
}

namespace tarvo {

class MultiAreaDialog : public QDialog {
    Q_OBJECT
public:
    // Called by "确 定" with the joined choice (never empty).
    using Confirm = std::function<void(const std::string& value)>;

    explicit MultiAreaDialog(Confirm confirm, QWidget* parent = nullptr);
    ~MultiAreaDialog() override;

    const MultiAreaChoice& Choice() const { return choice_; }

public slots:
    void AddSelectedCity();
    void RemoveSelected();
    void ClearChosen();
    void ConfirmChoice();

private:
    void OnProvinceChosen(int row);
    void ShowChosen();

    Confirm confirm_;
    MultiAreaChoice choice_;
    std::unique_ptr<Ui::MultiAreaDialog> ui_;
};

}  // namespace tarvo
