/*
 * Paints and lays out the feed grid. FeedLook carries the background, text colour and font read
 * from the settings file; FeedDelegate paints each cell with it, the display column through the
 * marker renderer, icon columns as centred pixmaps, and every other column as background only.
 * FeedGridView installs the delegate, sizes every row to two marker lines plus 6 pixels, and shows
 * only the display and icon columns. Each scroll restarts a single-shot timer, so scrollSettled
 * fires once after scrolling has rested kSettleDelayMs. Copy puts the selected row's text,
 * stripped of markers, on the clipboard.
 */
#include "gui/widgets/FeedGridView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "core/feed/FeedRecord.h"
#include "core/net/Codecs.h"
#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"
#include "gui/widgets/FeedFonts.h"
#include "gui/widgets/FeedTableModel.h"
#include "gui/widgets/MarkerText.h"

namespace tarvo {

// The low byte is red: 255 gives (255, 0, 0) and 16777215 (0xFFFFFF) gives white.
QColor ColorFromSetting(long value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

// The inverse, with alpha dropped: pure blue (0, 0, 255) becomes 0xFF0000, written as 16711680.
long SettingFromColor(const QColor& color) {
    return static_cast<long>(color.red()) | (static_cast<long>(color.green()) << 8) |
           (static_cast<long>(color.blue()) << 16);
}

FeedLook FeedLook::FromSettings(const ProfileFile& settings) {
    using namespace settings;
    FeedLook look;
    std::string back = settings.Read(kSectionSetting, kKeyBackColor, kDefaultBackColor);
    // An empty stored background is replaced by the list default instead of being parsed.
    look.background = ColorFromSetting(back.empty() ? kDefaultListBackColor : static_cast<long>(ToInt(back)));
    look.text = ColorFromSetting(static_cast<long>(ToInt(settings.Read(kSectionSetting, kKeyFontColor, kDefaultFontColor))));
    long size = static_cast<long>(ToInt(settings.Read(kSectionSetting, kKeyFontSize, kDefaultFontSizeList)));
    // Sizes outside 6 to 72 pixels fall back to the list default; a stored 100 becomes the default
    // size.
    if (size < 6 || size > 72) size = ToInt(kDefaultFontSizeList);  // a broken value must not make rows unreadable
    // An uninstalled face is swapped for the default monospaced CJK family.
    look.font = QFont(FeedFamilyFor(QString::fromStdString(settings.Read(kSectionSetting, kKeyFontType, kDefaultFontType))));
    look.font.setPixelSize(static_cast<int>(size));
    // Normal weight whatever the settings hold.
    look.font.setWeight(QFont::Normal);
    return look;
}

void FeedDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool selected = option.state & QStyle::State_Selected;
    // The background is always filled first; a selected row uses the highlight colour made lighter
    // instead of the feed background.
    painter->fillRect(option.rect, selected ? option.palette.highlight().color().lighter(170) : look_.background);
    if (index.column() == kColDisplay) {
        const QString text = index.data(Qt::DisplayRole).toString();
        // An empty display text leaves the cell as background only.
        if (!text.isEmpty()) PaintMarkerText(painter, option.rect, text, look_.font, look_.text);
        return;
    }
    if (FeedTableModel::IsIconColumn(index.column())) {
        const QPixmap pix = index.data(Qt::DecorationRole).value<QPixmap>();
        if (!pix.isNull()) {
            // The pixmap is centred in the cell at its own size, not scaled.
            const QPoint at(option.rect.center().x() - pix.width() / 2, option.rect.center().y() - pix.height() / 2);
            painter->drawPixmap(at, pix);
        }
    }
}

QSize FeedDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    Q_UNUSED(option);
    Q_UNUSED(index);
    // Every cell asks for the icon width and the same height the rows are fixed to in ApplyLook.
    return QSize(FeedGridView::kIconColumnWidth, 2 * MarkerLineStep(look_.font) + 6);
}

FeedGridView::FeedGridView(QWidget* parent)
    : QTableView(parent), delegate_(new FeedDelegate(this)), settleTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("feedGrid"));
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Fixed row heights keep a grid of a million blank rows cheap.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    settleTimer_->setSingleShot(true);
    settleTimer_->setInterval(kSettleDelayMs);
    connect(settleTimer_, &QTimer::timeout, this, &FeedGridView::scrollSettled);
    // Every change of position restarts the timer, so only the last one in a burst leads to
    // scrollSettled.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &FeedGridView::ScheduleSettled);
    connect(this, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { emit rowDoubleClicked(index.row(), index.column()); });
    // A default look sets the row height and palette before any settings are applied.
    ApplyLook(FeedLook{});
}

void FeedGridView::setModel(QAbstractItemModel* model) {
    // Which columns are hidden depends on the model's column count, so they are reapplied for each
    // new model.
    QTableView::setModel(model);
    ApplyColumns();
}

void FeedGridView::ApplyLook(const FeedLook& look) {
    delegate_->SetLook(look);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, look.background);
    pal.setColor(QPalette::Text, look.text);
    setPalette(pal);
    // Row height is two marker lines plus 6 pixels: a line step of 18 gives 42-pixel rows.
    verticalHeader()->setDefaultSectionSize(2 * MarkerLineStep(look.font) + 6);
    viewport()->update();
}

void FeedGridView::SetTextColumnWidth(int width) {
    // Negative widths become 0, which means follow the view's width.
    fixedTextWidth_ = std::max(0, width);
    ApplyColumns();
}

int FeedGridView::TextColumnWidth() const { return columnWidth(kColDisplay); }

void FeedGridView::ApplyColumns() {
    if (!model()) return;
    for (int c = 0; c < model()->columnCount(); ++c) {
        const bool visible = c == kColDisplay || FeedTableModel::IsIconColumn(c);
        setColumnHidden(c, !visible);
        if (FeedTableModel::IsIconColumn(c)) setColumnWidth(c, kIconColumnWidth);
    }
    int text = fixedTextWidth_;
    // A following width is the viewport minus the four icon columns (120 pixels), never below 40:
    // an 800-pixel viewport gives 680.
    if (text <= 0) text = viewport()->width() - 4 * kIconColumnWidth;
    setColumnWidth(kColDisplay, std::max(40, text));
}

int FeedGridView::FirstVisibleRow() const {
    const int row = rowAt(0);
    // rowAt answers -1 for an empty grid, reported as row 0.
    return row < 0 ? 0 : row;
}

int FeedGridView::VisibleRowCount() const {
    const int h = verticalHeader()->defaultSectionSize();
    // Only whole rows count, at least 1: a 500-pixel viewport with 42-pixel rows gives 11.
    return h > 0 ? std::max(1, viewport()->height() / h) : 1;
}

void FeedGridView::ScheduleSettled() { settleTimer_->start(); }

void FeedGridView::ScrollToTop() {
    // Scheduled explicitly because the scroll bar emits no value change when it is already at the
    // top; the other three moves do the same for their edges.
    scrollToTop();
    ScheduleSettled();
}

void FeedGridView::PageUp() {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    ScheduleSettled();
}

void FeedGridView::PageDown() {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ScheduleSettled();
}

void FeedGridView::ScrollToBottom() {
    scrollToBottom();
    ScheduleSettled();
}

void FeedGridView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    // Only a following text column is resized; a fixed width stays as set.
    if (fixedTextWidth_ <= 0) ApplyColumns();
}

void FeedGridView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    // Clicks outside any row open no menu; a row clicked is selected first, so the command acts on
    // it.
    if (!index.isValid()) return;
    selectRow(index.row());
    emit rowContextMenu(index.row(), index.column(), event->globalPos());
}

QString FeedGridView::SelectedPlainText() const {
    if (!model() || !selectionModel()) return {};
    QStringList lines;
    QModelIndexList rows = selectionModel()->selectedRows(kColDisplay);
    // Sorted so the copied lines follow row order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows) {
        // The raw text still holds the colour markers; PlainText removes them and empty rows are
        // skipped.
        const std::string display = index.data(FeedTableModel::RawTextRole).toString().toStdString();
        if (!display.empty()) lines << QString::fromStdString(PlainText(display));
    }
    return lines.join(QLatin1Char('\n'));
}

void FeedGridView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // A person pastes the text, not the markers that colour it.
        const QString text = SelectedPlainText();
        if (!text.isEmpty()) QApplication::clipboard()->setText(text);
        // Accepted even when nothing was copied, so the base class does not copy the marked-up
        // text instead.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace tarvo
