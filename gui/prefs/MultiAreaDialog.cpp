/*
 * Runs the city-picking dialog: choosing a province refills the city list, and add, remove and
 * clear edit choice_, after which ShowChosen rebuilds the chosen list from it. Because the chosen
 * list is rebuilt from choice_ in order, a row number in that list is also the city's index in
 * choice_. "确 定" hands the joined choice to the confirm callback and closes the dialog; with
 * nothing chosen it shows a notice and stays open.
 */
#include "gui/prefs/MultiAreaDialog.h"

#include <QListWidget>
#include <QPushButton>

#include "gui/widgets/NoticeBox.h"
#include "ui_MultiAreaDialog.h"

namespace tarvo {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

MultiAreaDialog::MultiAreaDialog(Confirm confirm, QWidget* parent)
    : QDialog(parent), confirm_(std::move(confirm)), ui_(std::make_unique<Ui::MultiAreaDialog>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("multiAreaDialog"));
    // Turns off auto-default on every button, so Enter does not press whichever button last had
    // focus.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    for (const auto& p : MultiAreaChoice::Provinces()) ui_->provinceList->addItem(Q(p));

    connect(ui_->provinceList, &QListWidget::currentRowChanged, this, &MultiAreaDialog::OnProvinceChosen);
    // A double-click on a city does what the add button does.
    connect(ui_->cityList, &QListWidget::itemDoubleClicked, this, [this] { AddSelectedCity(); });
    // A double-click on a chosen city removes it. The list is redrawn only when RemoveAt reports a
    // removal.
    connect(ui_->chosenList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (choice_.RemoveAt(ui_->chosenList->row(item))) ShowChosen();
    });
    connect(ui_->addButton, &QPushButton::clicked, this, &MultiAreaDialog::AddSelectedCity);
    connect(ui_->removeButton, &QPushButton::clicked, this, &MultiAreaDialog::RemoveSelected);
    connect(ui_->clearButton, &QPushButton::clicked, this, &MultiAreaDialog::ClearChosen);
    connect(ui_->okButton, &QPushButton::clicked, this, &MultiAreaDialog::ConfirmChoice);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

MultiAreaDialog::~MultiAreaDialog() = default;

void MultiAreaDialog::OnProvinceChosen(int row) {
    ui_->cityList->clear();
    // The row is -1 when no province is current; the city list then stays empty.
    if (row < 0) return;
    for (const auto& c : MultiAreaChoice::CitiesOf(ui_->provinceList->item(row)->text().toStdString()))
        ui_->cityList->addItem(Q(c));
}

void MultiAreaDialog::AddSelectedCity() {
    QListWidgetItem* item = ui_->cityList->currentItem();
    // A current item that is not selected counts as no city. The empty name is still passed to
    // Add, whose result decides which notice, if any, is shown.
    const std::string city = item && item->isSelected() ? item->text().toStdString() : std::string();
    switch (choice_.Add(city)) {
        case MultiAreaChoice::AddResult::NoCity:
            NoticeBox::Show(this, QString::fromUtf8(MultiAreaChoice::kMsgNoCity));
            break;
        case MultiAreaChoice::AddResult::Full:
            NoticeBox::Show(this, QString::fromUtf8(MultiAreaChoice::kMsgTooMany));
            break;
        // Nothing changed, so there is no notice and no redraw.
        case MultiAreaChoice::AddResult::AlreadyChosen:
            break;
        case MultiAreaChoice::AddResult::Added:
            ShowChosen();
            break;
    }
}

void MultiAreaDialog::RemoveSelected() {
    QListWidgetItem* item = ui_->chosenList->currentItem();
    // Uses the same rule as AddSelectedCity: the current item must also be selected.
    if (!item || !item->isSelected()) {
        NoticeBox::Show(this, QString::fromUtf8(MultiAreaChoice::kMsgNothingToRemove));
        return;
    }
    if (choice_.RemoveAt(ui_->chosenList->row(item))) ShowChosen();
}

void MultiAreaDialog::ClearChosen() {
    choice_.Clear();
    ShowChosen();
}

void MultiAreaDialog::ShowChosen() {
    ui_->chosenList->clear();
    for (const auto& c : choice_.Cities()) ui_->chosenList->addItem(Q(c));
}

void MultiAreaDialog::ConfirmChoice() {
    if (choice_.Empty()) {
        NoticeBox::Show(this, QString::fromUtf8(MultiAreaChoice::kMsgEmpty));
        return;
    }
    // With no callback set, the dialog still accepts and closes.
    if (confirm_) confirm_(choice_.Joined());
    accept();
}

}  // namespace tarvo
