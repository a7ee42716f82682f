#pragma once
// "重发管理" (dialog 242): the postings waiting to be sent again, one row
// per entry of the resend list in its order, with their type word, text,
// interval and sends left. A double-click in the "双击删除" column deletes
// the entry. The rows are what the list held when the dialog opened; a
// pass running meanwhile is not shown until it is opened again.
#include <QDialog>
#include <memory>

class QTableWidget;

namespace Ui {
class ResendManagerDialog;
}

namespace tarvo {

class ResendList;

class ResendManagerDialog : public QDialog {
    Q_OBJECT
public:
    enum Column { kColType, kColContent, kColInterval, kColRemaining, kColDelete, kColPostingId, kColInfoType,
                  kColumnCount };

    explicit ResendManagerDialog(ResendList& list, QWidget* parent = nullptr);
    ~ResendManagerDialog() override;

    QTableWidget* Grid() const;

    // What a double-click on a cell does: in the "双击删除" column of a row,
    // that row's entry leaves the list and the grid.
    void OnCellDoubleClicked(int row, int column);

private:
    void Fill();

    std::unique_ptr<Ui::ResendManagerDialog> ui_;
    ResendList& list_;
};

}  // namespace tarvo
