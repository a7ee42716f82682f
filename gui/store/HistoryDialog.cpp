/*
 * Shows the member's publishing history from the local database in a grid and acts on the chosen
 * row. A worker reads all entries and posts them one at a time back through the dispatcher, with a
 * pause before each. The shared cancelled_ flag stops that loading when the dialog is destroyed or
 * the history is cleared. A click colours the row and enables the buttons by its closed flag. Use
 * hands the row to the context's use callback, while MarkClosed and Delete change the database,
 * call postingEnded, update the grid and send a request whose answer is not awaited.
 */
#include "gui/store/HistoryDialog.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <atomic>

#include "core/common/Effects.h"
#include "core/feed/TaskRunner.h"
#include "core/net/Transport.h"
#include "core/social/SocialRequests.h"
#include "core/store/HistoryText.h"
#include "gui/widgets/NoticeBox.h"
#include "gui/widgets/QtDispatcher.h"
#include "gui/widgets/QuestionBox.h"
#include "ui_HistoryDialog.h"

namespace tarvo {
namespace {

const QColor kRowColour(0xFF, 0xFF, 0xFF);
const QColor kSelectedColour(0x6A, 0xCF, 0xFF);

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

HistoryDialog::HistoryDialog(HistoryContext context, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::HistoryDialog>()),
      ctx_(std::move(context)),
      dispatcher_(std::make_unique<QtDispatcher>(this)),
      cancelled_(std::make_shared<std::atomic<bool>>(false)) {
    ui_->setupUi(this);
    QTableWidget* grid = ui_->grid;
    grid->setColumnCount(kColumnCount);
    QStringList headers;
    for (int c = 0; c < kColumnCount; ++c) headers << QString();
    headers[kColAddTime] = QStringLiteral("日期时间");
    headers[kColLabel] = QStringLiteral("类型");
    headers[kColText] = QStringLiteral("内容(单击后操作)");
    grid->setHorizontalHeaderLabels(headers);
    // Every column starts hidden with an empty header. Only date, label and text are shown, at
    // 135, 40 and 400 pixels; the rest hold data the buttons read back.
    for (int c = 0; c < kColumnCount; ++c) grid->setColumnHidden(c, true);
    for (auto [column, width] : {std::pair{kColAddTime, 135}, {kColLabel, 40}, {kColText, 400}}) {
        grid->setColumnHidden(column, false);
        grid->setColumnWidth(column, width);
    }
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(25);
    grid->horizontalHeader()->setFixedHeight(25);
    grid->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: #D6E4FF; }"));
    grid->setStyleSheet(QStringLiteral("QTableWidget { background-color: white; }"));

    connect(grid, &QTableWidget::cellClicked, this, [this](int row, int) { SelectRow(row); });
    connect(ui_->btnUse, &QPushButton::clicked, this, &HistoryDialog::Use);
    connect(ui_->btnSuccess, &QPushButton::clicked, this, &HistoryDialog::MarkClosed);
    connect(ui_->btnSuccessHidden, &QPushButton::clicked, this, &HistoryDialog::MarkClosed);
    connect(ui_->btnDelete, &QPushButton::clicked, this, &HistoryDialog::Delete);
    connect(ui_->btnClear, &QPushButton::clicked, this, &HistoryDialog::ClearAll);
    connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::close);

    StartLoading();
}

// Only the flag is set. The worker sees it after its next pause, and work already posted checks it
// before touching the dialog.
HistoryDialog::~HistoryDialog() { cancelled_->store(true); }

QTableWidget* HistoryDialog::Grid() const { return ui_->grid; }

void HistoryDialog::Message(const QString& text) { NoticeBox::Show(this, text); }

// ---- Loading -----------------------------------------------------------------------

void HistoryDialog::StartLoading() {
    // Without a database or task runner the grid stays empty and counts as loaded at once.
    if (!ctx_.database || !ctx_.tasks) {
        loaded_ = true;
        return;
    }
    LocalDatabase* database = ctx_.database;
    Clock* clock = ctx_.clock ? ctx_.clock : &SystemClock::Instance();
    // Both are shared with the worker: the dispatcher drops work once this
    // dialog is gone, the flag stops the worker itself at its next row.
    std::shared_ptr<Dispatcher> dispatcher = dispatcher_;
    auto cancelled = cancelled_;
    // this is used only inside posted work, and that work rechecks the flag before calling into
    // the dialog.
    ctx_.tasks->Run([this, database, clock, dispatcher, cancelled] {
        const std::vector<HistoryEntry> rows = database->ReadHistory();
        for (const HistoryEntry& entry : rows) {
            // The pause comes before each row, so 10 entries take at least 10 × kRowPauseMs. A
            // cancel during a pause stops the loop before the next post.
            clock->SleepMs(kRowPauseMs);
            if (cancelled->load()) return;
            dispatcher->Post([this, cancelled, entry] {
                if (!cancelled->load()) AppendRow(entry);
            });
        }
        // loaded_ is posted after every row, so it turns true only behind the rows posted before
        // it.
        dispatcher->Post([this, cancelled] {
            if (!cancelled->load()) loaded_ = true;
        });
    });
}

void HistoryDialog::AppendRow(const HistoryEntry& e) {
    QTableWidget* grid = ui_->grid;
    const int row = grid->rowCount();
    grid->insertRow(row);
    // Every column gets an item, hidden ones included, so CellText and the buttons can read code,
    // type, content and flags back from the grid.
    QString cells[kColumnCount];
    cells[kColCode] = Q(e.code);
    cells[kColType] = Q(e.type);
    cells[kColContent] = Q(e.content);
    cells[kColStartCity] = Q(e.startCity);
    cells[kColSuccess] = Q(e.success);
    cells[kColDel] = Q(e.del);
    cells[kColInfoId] = Q(e.infoId);
    cells[kColAddTime] = Q(e.addTime);
    // Label and text are derived for display only; content keeps the raw text that Use and
    // MarkClosed rebuild from.
    cells[kColLabel] = Q(CategoryWord(e.infoType, e.type));
    cells[kColText] = Q(HistoryDisplayText(e.content, e.success));
    cells[kColInfoType] = Q(e.infoType);
    for (int c = 0; c < kColumnCount; ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        item->setBackground(kRowColour);
        grid->setItem(row, c, item);
    }
}

// ---- Selection ----------------------------------------------------------------------

QString HistoryDialog::CellText(int row, int column) const {
    const QTableWidgetItem* item = ui_->grid->item(row, column);
    return item ? item->text() : QString();
}

void HistoryDialog::SelectRow(int row) {
    // Clicks outside the rows are ignored and keep the current selection.
    if (row < 0 || row >= ui_->grid->rowCount()) return;
    selected_ = row;
    PaintSelection();
    // A closed posting can be deleted, not closed again or published anew.
    SetClosedButtonsEnabled(CellText(row, kColSuccess) != QStringLiteral("1"));
}

void HistoryDialog::PaintSelection() {
    QTableWidget* grid = ui_->grid;
    for (int row = 0; row < grid->rowCount(); ++row) {
        // Only the three visible columns are recoloured.
        for (int c : {kColAddTime, kColLabel, kColText}) {
            if (QTableWidgetItem* item = grid->item(row, c))
                item->setBackground(row == selected_ ? kSelectedColour : kRowColour);
        }
    }
    grid->viewport()->update();
}

void HistoryDialog::SetClosedButtonsEnabled(bool enabled) {
    ui_->btnUse->setEnabled(enabled);
    ui_->btnSuccess->setEnabled(enabled);
    ui_->btnSuccessHidden->setEnabled(enabled);
}

// ---- Buttons ------------------------------------------------------------------------

void HistoryDialog::Use() {
    // A selected row with empty content counts as no selection.
    if (selected_ < 0 || CellText(selected_, kColContent).isEmpty()) {
        Message(QStringLiteral("    请选择您要使用的信息!    "));
        return;
    }
    const QString line = Q(HistoryUseLine(CellText(selected_, kColType).toStdString(),
                                          CellText(selected_, kColContent).toStdString()));
    const QString id = CellText(selected_, kColInfoId);
    // The dialog closes even when no use callback was given.
    if (ctx_.use) ctx_.use(line, id);
    close();
}

void HistoryDialog::MarkClosed() {
    if (selected_ < 0) {
        Message(QStringLiteral("请选择您要成交的信息"));
        return;
    }
    // The closed flag is not checked here; the buttons disabled at the end are what stop a second
    // run.
    const std::string id = CellText(selected_, kColInfoId).toStdString();
    if (ctx_.database) ctx_.database->MarkClosed(id);
    if (ctx_.postingEnded) ctx_.postingEnded(id);
    // Setting the flag to "1" makes a later click on this row disable the buttons again.
    ui_->grid->item(selected_, kColSuccess)->setText(QStringLiteral("1"));
    ui_->grid->item(selected_, kColText)
        ->setText(Q(HistoryDisplayText(CellText(selected_, kColContent).toStdString(), "1")));
    ui_->grid->viewport()->update();
    Notify(true, id);
    SetClosedButtonsEnabled(false);
}

void HistoryDialog::Delete() {
    if (selected_ < 0) {
        Message(QStringLiteral("请选择您要删除的信息"));
        return;
    }
    const std::string id = CellText(selected_, kColInfoId).toStdString();
    if (ctx_.database) ctx_.database->DeleteByServiceId(id);
    if (ctx_.postingEnded) ctx_.postingEnded(id);
    // Removing the row shifts the rows below up, so the selection is dropped rather than moved.
    ui_->grid->removeRow(selected_);
    ui_->grid->viewport()->update();
    Notify(false, id);
    selected_ = -1;
    // With no row selected, the buttons are enabled again.
    SetClosedButtonsEnabled(true);
}

void HistoryDialog::ClearAll() {
    if (!QuestionBox::Ask(this, QString::fromUtf8(kQuestionTitle), QString::fromUtf8(kClearHistoryQuestion))) return;
    // Rows still on their way would come back after the clearing.
    cancelled_->store(true);
    // No more rows will arrive, so the grid counts as loaded.
    loaded_ = true;
    ui_->grid->setRowCount(0);
    ui_->grid->viewport()->update();
    selected_ = -1;
    SetClosedButtonsEnabled(true);
    // The database is cleared after the grid; no request goes to the service for the cleared
    // entries.
    if (ctx_.database) ctx_.database->DeleteAll();
}

void HistoryDialog::Notify(bool closed, const std::string& postingId) {
    // An empty posting id, or a missing transport or task runner, sends nothing.
    if (!ctx_.transport || !ctx_.tasks || postingId.empty()) return;
    // The reply changes nothing, so nobody waits for it.
    Transport* transport = ctx_.transport;
    // Host and path are copied into the task, so it needs nothing from the dialog once started.
    const std::string host = ctx_.serviceHost ? ctx_.serviceHost() : std::string();
    const long member = ctx_.memberId;
    const std::string path = closed ? MarkClosedPath(postingId, member) : DeletePostingPath(postingId, member);
    ctx_.tasks->Run([transport, host, path] { transport->Get(host, path); });
}

}  // namespace tarvo
