#pragma once
// The feed grid: one posting per row as a wrapped, multi-coloured text
// flanked by four 16 x 16 icons. 19 columns are present; only the kind icon,
// the display text and the chat, QQ and net-phone icons are visible.
#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>
#include <QTableView>

class QTimer;

namespace tarvo {

class ProfileFile;

// Colours in the settings file are 0x00BBGGRR numbers written in decimal.
QColor ColorFromSetting(long value);
long SettingFromColor(const QColor& color);

struct FeedLook {
    QColor background{231, 247, 255};
    QColor text{0, 0, 0};
    QFont font;
    // Reads "BackColortarvocom", "FontColortarvocom", "FontSizetarvocom" and
    // "FontTypetarvocom" of section "Setting", with their list defaults.
    static FeedLook FromSettings(const ProfileFile& settings);
};

class FeedDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit FeedDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    void SetLook(const FeedLook& look) { look_ = look; }
    const FeedLook& Look() const { return look_; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    FeedLook look_;
};

class FeedGridView : public QTableView {
    Q_OBJECT
public:
    static constexpr int kIconColumnWidth = 30;
    // How long the scroll bar must rest before scrolling counts as settled.
    static constexpr int kSettleDelayMs = 150;

    explicit FeedGridView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    void ApplyLook(const FeedLook& look);
    const FeedLook& Look() const { return delegate_->Look(); }
    // Width of the display-text column; 0 lets it follow the view's width.
    void SetTextColumnWidth(int width);
    int TextColumnWidth() const;

    int FirstVisibleRow() const;
    int VisibleRowCount() const;

    void ScrollToTop();
    void PageUp();
    void PageDown();
    void ScrollToBottom();
    // The selected row's display text without its colour markers, as Ctrl+C
    // puts it on the clipboard ("" when no filled row is selected).
    QString SelectedPlainText() const;

signals:
    // Scrolling has come to rest; the engine fetches rows still blank.
    void scrollSettled();
    void rowDoubleClicked(int row, int column);
    void rowContextMenu(int row, int column, const QPoint& globalPos);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyColumns();
    void ScheduleSettled();

    FeedDelegate* delegate_;
    QTimer* settleTimer_;
    int fixedTextWidth_ = 0;
};

}  // namespace tarvo
