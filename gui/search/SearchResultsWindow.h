#pragma once
// The search results pane below the main feed: a header bar with the title
// of the search, the number of matches, the page buttons and "关闭搜索",
// and a feed grid of its own over its own table. It is the SearchPaneHost
// of the pane's engine and follows the main window: its rolling toggle, its
// contacts state and list look, and its deleted and closed lists.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/feed/FeedTable.h"
#include "core/search/SearchPaneEngine.h"

class QLabel;
class QPushButton;
class QTimer;

namespace tarvo {

class FeedGridView;
class FeedTableModel;
class MainWindow;

class SearchResultsWindow : public QWidget, public SearchPaneHost {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 25;
    // The header's colour: 0xBD7163 as the settings file writes colours.
    static constexpr long kHeaderColour = 0xBD7163;

    explicit SearchResultsWindow(MainWindow& window, QWidget* parent = nullptr);
    ~SearchResultsWindow() override;

    // A search to show: the pane appears below the feed with the list look
    // read afresh, its first page starts and the title names the search.
    void ShowSearch(const SearchRequest& request);
    // "在[%s]中搜索即时信息[%s]"
    void SetTitle(const SearchRequest& request);
    // "关闭搜索": the pane goes and its search stops.
    void CloseSearch();

    FeedTable& Table() { return table_; }
    SearchPaneEngine& Engine() { return *engine_; }
    FeedGridView* Grid() const { return grid_; }
    QString Title() const;
    QString CountText() const;
    bool TimerActive() const;

    // Stops the engine's workers; called before the main window goes.
    void Shutdown();

    // ---- SearchPaneHost -----------------------------------------------------
    void ShowCount(long total) override;
    void Redraw() override;
    int FirstVisibleRow() override;
    void StartTimer(int ms) override;
    void StopTimer() override;
    bool MainFeedRunning() override;
    long MemberId() override;
    bool ConsolidationListing() override;
    bool MainWindowHidden() override;
    std::string DeletedList() override;
    std::string ClosedList() override;
    bool ContactsShown() override;

signals:
    void rowDoubleClicked(int row, int column);
    void rowContextMenu(int row, int column, const QPoint& globalPos);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* HeaderButton(int id, const QString& text, const QString& tip);
    void ApplyListLook();
    void RefreshFromTop();
    void Navigate(int how);

    MainWindow& window_;
    FeedTable table_;
    std::unique_ptr<SearchPaneEngine> engine_;
    FeedTableModel* model_ = nullptr;
    FeedGridView* grid_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* count_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace tarvo
