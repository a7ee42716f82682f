// The feed grid must take a listing of a million postings without effort:
// sizing, blanking and emptying such a table, and rolling new postings in at
// the top of it, should cost about the same as for a short one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <malloc.h>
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

// Resident and peak resident memory of this process, in kB, from /proc.
struct MemoryKb {
    long rss = 0;
    long peak = 0;
};

MemoryKb ReadMemory() {
    MemoryKb m;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) m.rss = std::stol(line.substr(6));
        if (line.rfind("VmHWM:", 0) == 0) m.peak = std::stol(line.substr(6));
    }
    return m;
}

// Lowers the peak mark to the current resident size, so the next peak
// belongs to what follows (a no-op where the kernel refuses it).
void ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

// Bytes the allocator has handed out and not got back: unlike the resident
// size, this does not depend on what an earlier run left cached.
double HeapMiB() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The scenario of a huge listing, phase by phase: size a fresh table to a
// million rows the way a first page does (grow, then blank every cell), roll
// 10,000 postings in at the top, then rebuild those 10,000 rows as a
// synchronisation would. Counters give each phase per operation, the heap
// the table holds, and the peak resident memory it added to the process (the
// peak is only telling for the first run in a fresh process, as freed memory
// stays resident for reuse).
void BM_MillionRowListing(benchmark::State& state) {
    constexpr int kRows = 1000000;
    constexpr int kInsertions = 10000;
    const tarvo::FeedRecord record = Sample(7);
    double sizing = 0, insertTop = 0, fill = 0, rebuild = 0;
    double sizingPeakMiB = 0, peakMiB = 0, endMiB = 0, sizedHeap = 0, endHeap = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        const MemoryKb before = ReadMemory();
        const double heapBefore = HeapMiB();
        {
            tarvo::FeedTable table;
            for (int i = 0; i < 200; ++i) table.AppendDeleted(std::to_string(10000 + i));
            for (int i = 0; i < 200; ++i) table.AppendClosed(std::to_string(20000 + i));

            auto t0 = std::chrono::steady_clock::now();
            table.SetRowCount(kRows);
            table.BlankAllCells();
            auto t1 = std::chrono::steady_clock::now();
            sizing += Seconds(t1 - t0);
            const MemoryKb sized = ReadMemory();
            sizedHeap = std::max(sizedHeap, HeapMiB() - heapBefore);
            sizingPeakMiB = std::max(sizingPeakMiB, (sized.peak - before.rss) / 1024.0);

            std::chrono::steady_clock::duration inserting{}, filling{};
            for (int i = 0; i < kInsertions; ++i) {
                auto a = std::chrono::steady_clock::now();
                const int row = table.InsertTopRow();
                auto b = std::chrono::steady_clock::now();
                table.FillRow(row, record);
                auto c = std::chrono::steady_clock::now();
                inserting += b - a;
                filling += c - b;
            }
            insertTop += Seconds(inserting);
            fill += Seconds(filling);

            t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kInsertions; ++i) table.RebuildRowText(i);
            t1 = std::chrono::steady_clock::now();
            rebuild += Seconds(t1 - t0);
            benchmark::DoNotOptimize(table.RowCount());

            const MemoryKb after = ReadMemory();
            endHeap = std::max(endHeap, HeapMiB() - heapBefore);
            peakMiB = std::max(peakMiB, (after.peak - before.rss) / 1024.0);
            endMiB = std::max(endMiB, (after.rss - before.rss) / 1024.0);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["sizing_ms"] = sizing / n * 1e3;
    state.counters["insert_top_us"] = insertTop / n / kInsertions * 1e6;
    state.counters["insert_and_fill_us"] = (insertTop + fill) / n / kInsertions * 1e6;
    state.counters["rebuild_us"] = rebuild / n / kInsertions * 1e6;
    state.counters["sizing_heap_MiB"] = sizedHeap;
    state.counters["heap_at_end_MiB"] = endHeap;
    state.counters["sizing_peak_MiB"] = sizingPeakMiB;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["resident_at_end_MiB"] = endMiB;
}
BENCHMARK(BM_MillionRowListing)->Iterations(5)->Unit(benchmark::kMillisecond);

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
