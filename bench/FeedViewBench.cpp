// The feed grid must stay responsive with a long listing on screen: painting
// a screen of rows, rolling a new posting in at the top and paging through
// the grid should not depend on how many rows the listing holds.
//
// Runs without a display (offscreen platform unless QT_QPA_PLATFORM says
// otherwise). Each benchmark works on one shared grid of 100,000 filled rows
// behind the real model and view, 1200 x 800 pixels, in the default feed look.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "core/feed/FeedTable.h"
#include "core/prefs/ProfileFile.h"
#include "gui/widgets/FeedGridView.h"
#include "gui/widgets/FeedTableModel.h"

namespace {

constexpr int kRows = 100000;

tarvo::FeedRecord Sample(int id) {
    static const char* const contents[] = {
        "武汉到北京 整车货物 求9.6米高栏车 价格面议",
        "济南发上海 15吨钢材 需13米平板车一辆 今天装货",
        "广州回程车 17.5米厢式 求货 到郑州 西安 兰州方向",
        "成都到重庆 零担 3方泡货 急走",
        "上海发往全国各地 长期承接整车零担业务 专线直达北京 天津 沈阳 哈尔滨 长春 大连 "
        "价格优惠 服务周到 欢迎来电咨询 另有回程车若干 求货",
    };
    tarvo::FeedRecord r;
    r.id = std::to_string(id);
    r.code = "武汉";
    r.kind = id % 3 == 0 ? "1" : "0";
    r.cls = id % 5 == 0 ? "拼箱" : "陆运";
    r.content = contents[id % 5];
    r.contact = "张先生 13800000000 027-88888888";
    r.netPhone = id % 2 ? "88001234" : "";
    r.qq = "12345";
    r.poster = std::to_string(1000 + id % 97);
    r.company = "测试物流有限公司";
    r.closed = id % 11 == 0 ? "1" : "0";
    r.time = "2015-8-5 9:5:7";
    return r;
}

// Counts the paint events a widget receives, to show the measured work
// really repainted the grid.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct Grid {
    QTemporaryDir dir;
    tarvo::FeedTable table;
    std::unique_ptr<tarvo::FeedTableModel> model;
    std::unique_ptr<tarvo::FeedGridView> view;
    PaintCounter counter;

    Grid() {
        table.SetRowCount(kRows);
        for (int i = 0; i < kRows; ++i) table.FillRow(i, Sample(2000000 - i));
        model = std::make_unique<tarvo::FeedTableModel>(table);
        view = std::make_unique<tarvo::FeedGridView>();
        // The look a fresh installation has: every setting at its default.
        tarvo::ProfileFile settings(dir.filePath(QStringLiteral("Cfg.dat")).toStdString());
        view->ApplyLook(tarvo::FeedLook::FromSettings(settings));
        view->resize(1200, 800);
        view->setModel(model.get());
        view->show();
        view->viewport()->installEventFilter(&counter);
        Settle();
    }
    void Settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    int RowsOnScreen() const { return view->VisibleRowCount(); }
};

// Built on first use, after the application object, and destroyed in main
// before it.
std::unique_ptr<Grid> theGrid;

Grid& TheGrid() {
    if (!theGrid) theGrid = std::make_unique<Grid>();
    return *theGrid;
}

// (a) One screen of rows drawn into an image, as a full repaint would.
void BM_PaintOneScreen(benchmark::State& state) {
    Grid& g = TheGrid();
    g.view->scrollTo(g.model->index(static_cast<int>(state.range(0)), tarvo::kColDisplay),
                     QAbstractItemView::PositionAtTop);
    g.Settle();
    QImage image(g.view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        g.view->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    // TARVO_BENCH_SCREEN=<prefix> keeps the screen drawn, to look at or to
    // compare pixel for pixel after a change to the delegate.
    if (const QString prefix = qEnvironmentVariable("TARVO_BENCH_SCREEN"); !prefix.isEmpty())
        image.save(prefix + QString::number(state.range(0)) + QStringLiteral(".png"));
    state.counters["rows_on_screen"] = g.RowsOnScreen();
    state.counters["us_per_row"] =
        benchmark::Counter(static_cast<double>(g.RowsOnScreen()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaintOneScreen)->Arg(0)->Arg(kRows / 2)->Unit(benchmark::kMicrosecond);

// (b) A new posting rolled in at the top with the model attached, the event
// loop run so the view takes the insertion and repaints. Arg 0: the view
// shows the top; otherwise it is scrolled to the middle of the listing.
void BM_InsertTopAndRepaint(benchmark::State& state) {
    Grid& g = TheGrid();
    if (state.range(0) == 0)
        g.view->ScrollToTop();
    else
        g.view->scrollTo(g.model->index(g.model->rowCount() / 2, tarvo::kColDisplay),
                         QAbstractItemView::PositionAtTop);
    g.Settle();
    const tarvo::FeedRecord record = Sample(3000000);
    const int paintsBefore = g.counter.paints;
    for (auto _ : state) {
        g.table.FillRow(g.table.InsertTopRow(), record);
        QApplication::processEvents();
    }
    state.counters["paints_per_insert"] =
        benchmark::Counter(g.counter.paints - paintsBefore, benchmark::Counter::kAvgIterations);
    state.counters["rows_at_end"] = g.table.RowCount();
}
BENCHMARK(BM_InsertTopAndRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// (c) One page down and the repaint that follows; back to the top at the end.
void BM_PageDownAndRepaint(benchmark::State& state) {
    Grid& g = TheGrid();
    g.view->ScrollToTop();
    g.Settle();
    QScrollBar* bar = g.view->verticalScrollBar();
    const int paintsBefore = g.counter.paints;
    for (auto _ : state) {
        if (bar->value() >= bar->maximum()) {
            state.PauseTiming();
            g.view->ScrollToTop();
            g.Settle();
            state.ResumeTiming();
        }
        g.view->PageDown();
        QApplication::processEvents();
    }
    state.counters["paints_per_page"] =
        benchmark::Counter(g.counter.paints - paintsBefore, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PageDownAndRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theGrid.reset();
    return 0;
}
