// The feed grid must take a listing of a million postings without effort:
// sizing, blanking and emptying such a table, and rolling new postings in at
// the top of it, should cost about the same as for a short one.
#include <benchmark/benchmark.h>

#include <string>

#include "core/feed/FeedTable.h"

namespace {

tarvo::FeedRecord Sample(int id) {
    tarvo::FeedRecord r;
    r.id = std::to_string(id);
    r.code = "武汉";
    r.kind = "0";
    r.cls = "陆运";
    r.content = "武汉到北京 整车货物 求9.6米高栏车";
    r.contact = "13800000000";
    r.qq = "12345";
    r.poster = "42";
    r.company = "测试物流";
    r.closed = "0";
    r.time = "2015-8-5 9:5:7";
    return r;
}

// A first page: size to the total, blank, fill the 30 delivered rows.
void BM_SizeAndFillFirstPage(benchmark::State& state) {
    const int total = static_cast<int>(state.range(0));
    tarvo::FeedTable table;
    for (auto _ : state) {
        table.SetRowCount(total);
        table.BlankAllCells();
        for (int i = 0; i < 30 && i < total; ++i) table.FillRow(i, Sample(i));
        benchmark::DoNotOptimize(table.RowCount());
        table.RemoveAllRows();
    }
}
BENCHMARK(BM_SizeAndFillFirstPage)->Arg(100)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A new posting at the top of a table already holding `n` rows.
void BM_InsertTopRow(benchmark::State& state) {
    tarvo::FeedTable table;
    table.SetRowCount(static_cast<int>(state.range(0)));
    const tarvo::FeedRecord record = Sample(7);
    for (auto _ : state) {
        table.FillRow(table.InsertTopRow(), record);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertTopRow)->Arg(100)->Arg(1000000);

// Rebuilding the 31 rows in view after a synchronisation.
void BM_RebuildRowsInView(benchmark::State& state) {
    tarvo::FeedTable table;
    table.SetRowCount(1000000);
    for (int i = 0; i < 31; ++i) table.FillRow(500000 + i, Sample(i));
    for (int i = 0; i < 200; ++i) table.AppendDeleted(std::to_string(10000 + i));
    for (auto _ : state) {
        for (int i = 0; i < 31; ++i) table.RebuildRowText(500000 + i);
    }
}
BENCHMARK(BM_RebuildRowsInView);

}  // namespace

BENCHMARK_MAIN();
