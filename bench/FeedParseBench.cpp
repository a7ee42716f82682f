// A page of the feed is decoded and cut into records on a worker thread
// while the user waits for the grid to fill. Target: a million records a
// second or more, so a page of 10,000 records costs about 10 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "core/feed/FeedParser.h"
#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"

namespace {

constexpr int kRecords = 10000;

// `count` realistic records, each closed by "@@", after `head` and "@@".
std::string FeedPageText(const std::string& head, int count) {
    static const char* const kCities[] = {"北京", "上海", "广州", "深圳", "武汉", "成都",
                                          "济南", "郑州", "西安", "乌鲁木齐", "哈尔滨", "石家庄"};
    static const char* const kGoods[] = {"钢材30吨", "家具 轻泡货", "水泥 袋装", "蔬菜 需冷藏",
                                         "机械设备 一台", "日用百货 20方", "建材 瓷砖", "化肥 50吨"};
    static const char* const kTrucks[] = {"求9.6米高栏车", "求13米半挂", "求4.2米厢式车",
                                          "有17.5米平板车回程", "求6.8米冷藏车"};
    static const char* const kCompanies[] = {"顺达物流", "鸿运货运代理有限公司", "天天快运", "",
                                             "中原配货站"};
    std::string page = head + "@@";
    for (int n = 0; n < count; ++n) {
        page += std::to_string(2000000 + n) + "||C" + std::to_string(n % 97) + "||" +
                std::to_string(n % 2) + "||" + (n % 3 ? "陆运" : "拼箱") + "||" + kCities[n % 12] + "到" +
                kCities[(n * 7 + 3) % 12] + " " + kGoods[n % 8] + " " + kTrucks[n % 5] +
                " 价格面议，欢迎来电||138" + std::to_string(10000000 + n * 37 % 89999999) + " 王先生||" +
                (n % 4 ? "" : "8001") + "||" + (n % 3 ? std::to_string(100000 + n) : "") + "||user" +
                std::to_string(n % 50) + "||3||" + std::to_string(1000 + n % 500) + "||" + kCompanies[n % 5] +
                "||" + (n % 11 ? "0" : "1") + "||2026-3-" + std::to_string(1 + n % 28) + " " +
                std::to_string(n % 24) + ":" + std::to_string(n % 60) + ":" + std::to_string(n * 7 % 60) + "@@";
    }
    return page;
}

// The wire form: GBK bytes, URL-encoded, "%" written as "@", Base64.
std::string FeedWire(const std::string& utf8) {
    std::string enc = tarvo::UrlEncode(tarvo::Utf8ToGbk(utf8));
    std::replace(enc.begin(), enc.end(), '%', '@');
    return tarvo::Base64Encode(enc);
}

const std::tm kNow = [] {
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    return tm;
}();

// A first page as it arrives: decode the reply, then parse it.
void BM_DecodeAndParseTopPage(benchmark::State& state) {
    const std::string reply = FeedWire(FeedPageText("3@123456", kRecords));
    std::size_t parsed = 0;
    for (auto _ : state) {
        tarvo::TopPage page = tarvo::ParseTopPage(tarvo::FeedReplyText(reply), kNow);
        parsed = page.records.size();
        benchmark::DoNotOptimize(page.records.data());
    }
    if (parsed != kRecords) state.SkipWithError("not every record was parsed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_DecodeAndParseTopPage)->Unit(benchmark::kMillisecond);

// New postings as they arrive: decode and parse under the strict regime.
void BM_DecodeAndParseNewPage(benchmark::State& state) {
    const std::string reply = FeedWire(FeedPageText("9", kRecords));
    std::size_t parsed = 0;
    for (auto _ : state) {
        auto records = tarvo::ParseNewPage(tarvo::FeedReplyText(reply), 42, kNow);
        parsed = records ? records->size() : 0;
        benchmark::DoNotOptimize(records);
    }
    if (parsed != kRecords) state.SkipWithError("not every record was parsed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_DecodeAndParseNewPage)->Unit(benchmark::kMillisecond);

// The parsers alone, on text already decoded.
void BM_ParseTopPage(benchmark::State& state) {
    const std::string text = FeedPageText("3@123456", kRecords);
    for (auto _ : state) {
        tarvo::TopPage page = tarvo::ParseTopPage(text, kNow);
        benchmark::DoNotOptimize(page.records.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_ParseTopPage)->Unit(benchmark::kMillisecond);

void BM_ParseNewPage(benchmark::State& state) {
    const std::string text = FeedPageText("9", kRecords);
    for (auto _ : state) {
        auto records = tarvo::ParseNewPage(text, 42, kNow);
        benchmark::DoNotOptimize(records);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRecords);
}
BENCHMARK(BM_ParseNewPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
