#pragma once
// "历史信息" (dialog 215): the member's own postings from the local history,
// newest first. "使用" puts one back into the composer that opened the
// dialog, to publish it again; "成交" marks it closed and "删除" deletes it,
// locally and on the service; "清空" empties the whole history once the
// member has confirmed it.
//
// The rows are read on a worker and arrive one by one, a short pause apart,
// so a long history fills the grid gradually while the dialog already
// answers clicks. Closing the dialog ends the loading at the next row.
#include <QDialog>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "core/store/LocalDatabase.h"

class QPushButton;
class QTableWidget;

namespace Ui {
class HistoryDialog;
}

namespace tarvo {

class Clock;
class Dispatcher;
class TaskRunner;
class Transport;

struct HistoryContext {
    LocalDatabase* database = nullptr;
    Transport* transport = nullptr;
    std::function<std::string()> serviceHost;
    long memberId = 0;
    // Where the history is read and the service is told; the pause between
    // rows is taken on `clock` (the system clock when null).
    TaskRunner* tasks = nullptr;
    Clock* clock = nullptr;
    // "使用": the line "货源：<text>" / "车源：<text>" and the posting's service id.
    std::function<void(const QString& line, const QString& postingId)> use;
    // A posting marked closed or deleted here (its service id): it is not
    // to be resent.
    std::function<void(const std::string& postingId)> postingEnded;
};

// Asked before "清空" empties the history.
inline constexpr const char* kClearHistoryQuestion = "确定要清空全部历史信息吗?";

class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    enum Column {
        kColCode, kColType, kColContent, kColStartCity, kColSuccess, kColDel, kColInfoId,
        kColAddTime, kColLabel, kColText, kColInfoType, kColumnCount
    };
    static constexpr int kRowPauseMs = 80;

    explicit HistoryDialog(HistoryContext context, QWidget* parent = nullptr);
    ~HistoryDialog() override;

    QTableWidget* Grid() const;
    // True once every row of the history is in the grid.
    bool Loaded() const { return loaded_; }
    // The clicked row, -1 when none.
    int SelectedRow() const { return selected_; }

    void SelectRow(int row);
    void Use();
    void MarkClosed();
    void Delete();
    void ClearAll();

private:
    void StartLoading();
    void AppendRow(const HistoryEntry& entry);
    void PaintSelection();
    void SetClosedButtonsEnabled(bool enabled);
    QString CellText(int row, int column) const;
    void Notify(bool closed, const std::string& postingId);
    void Message(const QString& text);

    std::unique_ptr<Ui::HistoryDialog> ui_;
    HistoryContext ctx_;
    std::shared_ptr<Dispatcher> dispatcher_;
    // Shared with the loading worker: set when the dialog goes.
    std::shared_ptr<std::atomic<bool>> cancelled_;
    int selected_ = -1;
    bool loaded_ = false;
};

}  // namespace tarvo
