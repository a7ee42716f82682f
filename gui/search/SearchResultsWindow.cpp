/*
 * Builds the search results pane: a coloured header holding the title, the match count, four
 * paging buttons and a close button, above a grid that shows the pane's own table through a model.
 * A SearchPaneEngine drives the search. It is fed by this widget's timer and the grid's scroll
 * signals, and it calls back through the SearchPaneHost methods at the end. The pane follows the
 * main window: rolling on and off resumes and stops the engine, contact and look changes refresh
 * from the top, and the main feed's row refresh re-reads visible texts while a search is active.
 * Shutdown stops the timer and unhooks the row handler before the engine shuts down.
 */
#include "gui/search/SearchResultsWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app/AppObject.h"
#include "gui/feed/MainWindow.h"
#include "gui/widgets/FeedGridView.h"
#include "gui/widgets/FeedTableModel.h"

namespace tarvo {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QFont HeaderFont() {
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    return font;
}

}  // namespace

SearchResultsWindow::SearchResultsWindow(MainWindow& window, QWidget* parent)
    : QWidget(parent), window_(window) {
    setObjectName(QStringLiteral("searchPane"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("searchHeader"));
    // The header height also sets the buttons, which HeaderButton makes four pixels shorter.
    header->setFixedHeight(kHeaderHeight);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, ColorFromSetting(kHeaderColour));
    header->setPalette(pal);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(4, 0, 2, 0);
    h->setSpacing(2);
    title_ = new QLabel(header);
    title_->setObjectName(QStringLiteral("lbl1160"));
    count_ = new QLabel(header);
    count_->setObjectName(QStringLiteral("lbl1075"));
    for (QLabel* label : {title_, count_}) {
        label->setFont(HeaderFont());
        label->setStyleSheet(QStringLiteral("color: rgb(255,255,255);"));
    }
    // The Ignored horizontal policy lets a long title be cut off rather than widen the header,
    // while the count label keeps its width.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(title_, 1);
    h->addWidget(count_);
    h->addSpacing(8);
    struct Nav {
        int id;
        const char* text;
        int how;
    };
    // The how values 1 to 4 select top, page up, page down and bottom in Navigate.
    const Nav navs[] = {{1018, "首页", 1}, {1019, "上页", 2}, {1020, "下页", 3}, {1021, "末页", 4}};
    for (const Nav& nav : navs) {
        const int how = nav.how;
        QPushButton* button = HeaderButton(nav.id, QString::fromUtf8(nav.text), QString::fromUtf8(nav.text));
        connect(button, &QPushButton::clicked, this, [this, how] { Navigate(how); });
        h->addWidget(button);
    }
    QPushButton* close = HeaderButton(1005, QStringLiteral("×"), QStringLiteral("关闭搜索"));
    // Closing ends the engine's search and hides the pane; the next ShowSearch shows it again.
    connect(close, &QPushButton::clicked, this, &SearchResultsWindow::CloseSearch);
    h->addWidget(close);
    v->addWidget(header);

    // The model reads table_, the same table the engine is given below, so the grid shows the
    // engine's rows.
    model_ = new FeedTableModel(table_, this);
    grid_ = new FeedGridView(this);
    grid_->setObjectName(QStringLiteral("searchGrid"));
    grid_->setModel(model_);
    v->addWidget(grid_, 1);
    ApplyListLook();

    // Created after the grid and labels exist, because the engine receives this widget as its host
    // and the host methods use them.
    engine_ = std::make_unique<SearchPaneEngine>(window_.App().GetTransport(), window_.App(), window_.GetClock(),
                                                 window_.GetDispatcher(), window_.Tasks(), window_.GetSound(),
                                                 window_.GetNotifier(), *this, table_);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("searchTimer0"));
    connect(timer_, &QTimer::timeout, this, [this] {
        // Ticks while logged out are skipped, but the timer itself keeps running.
        if (window_.LoggedIn()) engine_->OnTimer();
    });
    connect(grid_, &FeedGridView::scrollSettled, this, [this] { engine_->OnScrollSettled(); });
    connect(grid_, &FeedGridView::rowDoubleClicked, this, &SearchResultsWindow::rowDoubleClicked);
    connect(grid_, &FeedGridView::rowContextMenu, this, &SearchResultsWindow::rowContextMenu);

    // The pane follows the main feed.
    connect(&window_, &MainWindow::rollingChanged, this, [this](bool on) {
        if (on) {
            engine_->Resume();
        } else {
            engine_->Stop();
        }
    });
    connect(&window_, &MainWindow::contactsChanged, this, [this] { RefreshFromTop(); });
    connect(&window_, &MainWindow::listLookChanged, this, [this] {
        ApplyListLook();
        RefreshFromTop();
    });
    // While no search is active, the main feed's row refresh is ignored here. Shutdown clears this
    // handler.
    window_.Engine().SetRowsRefreshedHandler([this] {
        if (engine_->Active()) engine_->RefreshVisibleTexts();
    });
}

SearchResultsWindow::~SearchResultsWindow() {
    Shutdown();
    // The grid and its model refer to the table, which goes with this object.
    delete grid_;
    delete model_;
}

void SearchResultsWindow::Shutdown() {
    if (!engine_) return;
    // The timer and the row handler are released before the engine shuts down, so neither can
    // reach it afterwards.
    timer_->stop();
    window_.Engine().SetRowsRefreshedHandler({});
    engine_->Shutdown();
}

QPushButton* SearchResultsWindow::HeaderButton(int id, const QString& text, const QString& tip) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QStringLiteral("btn%1").arg(id));
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(40, kHeaderHeight - 4);
    return button;
}

void SearchResultsWindow::ApplyListLook() { grid_->ApplyLook(FeedLook::FromSettings(window_.App().Settings())); }

void SearchResultsWindow::ShowSearch(const SearchRequest& request) {
    window_.ShowFeedView();
    if (isHidden()) {
        show();
        // Room for the pane: the lower two fifths of the feed's place.
        if (auto* splitter = qobject_cast<QSplitter*>(parentWidget())) {
            int total = 0;
            for (int size : splitter->sizes()) total += size;
            // Applied only when the parent is a two-part splitter with a non-zero total. For
            // example, sizes 400 and 100 (total 500) become 300 and 200, and a total of 501 gives
            // 300 and 201, since integer division leaves the remainder in the second part.
            if (total > 0 && splitter->count() == 2) splitter->setSizes({total * 3 / 5, total - total * 3 / 5});
        }
    }
    // The look is applied again for each search, so settings changed while the pane was hidden
    // take effect.
    ApplyListLook();
    engine_->Show(request);
    SetTitle(request);
}

void SearchResultsWindow::SetTitle(const SearchRequest& request) { title_->setText(Q(SearchTitle(request))); }

QString SearchResultsWindow::Title() const { return title_->text(); }

QString SearchResultsWindow::CountText() const { return count_->text(); }

bool SearchResultsWindow::TimerActive() const { return timer_->isActive(); }

void SearchResultsWindow::CloseSearch() {
    engine_->Close();
    hide();
}

void SearchResultsWindow::RefreshFromTop() {
    if (!engine_->Active()) return;
    // Scrolls to the top first, so the engine refreshes the top rows' texts rather than those at
    // the old scroll position.
    grid_->ScrollToTop();
    engine_->RefreshTopTexts();
}

void SearchResultsWindow::Navigate(int how) {
    switch (how) {
        case 1: grid_->ScrollToTop(); break;
        case 2: grid_->PageUp(); break;
        case 3: grid_->PageDown(); break;
        case 4: grid_->ScrollToBottom(); break;
        default: return;
    }
    // Each paging move tells the engine the scroll has settled, as the grid's scrollSettled signal
    // would. An unknown how returns before this.
    engine_->OnScrollSettled();
}

void SearchResultsWindow::keyPressEvent(QKeyEvent* event) {
    // Enter and Esc close nothing here.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        // Accepted, so these keys stop at the pane; other keys take the normal path.
        case Qt::Key_Escape: event->accept(); return;
        default: QWidget::keyPressEvent(event);
    }
}

// ---- SearchPaneHost ---------------------------------------------------------------

void SearchResultsWindow::ShowCount(long total) { count_->setText(Q(MatchCountText(total))); }

// Only the viewport is repainted, so rows changed in table_ show on the next paint without a model
// reset.
void SearchResultsWindow::Redraw() { grid_->viewport()->update(); }

int SearchResultsWindow::FirstVisibleRow() { return grid_->FirstVisibleRow(); }

void SearchResultsWindow::StartTimer(int ms) { timer_->start(ms); }

void SearchResultsWindow::StopTimer() { timer_->stop(); }

bool SearchResultsWindow::MainFeedRunning() { return window_.Rolling(); }

long SearchResultsWindow::MemberId() { return window_.Profile().memberId; }

bool SearchResultsWindow::ConsolidationListing() {
    // True only while the main feed shows its consolidation listing.
    return window_.Engine().Mode() == FeedEngine::kModeConsolidation;
}

bool SearchResultsWindow::MainWindowHidden() { return !window_.isVisible(); }

std::string SearchResultsWindow::DeletedList() { return window_.Table().DeletedList(); }

std::string SearchResultsWindow::ClosedList() { return window_.Table().ClosedList(); }

bool SearchResultsWindow::ContactsShown() { return window_.ContactsShown(); }

}  // namespace tarvo
