// Every feed reply goes through the feed codec (Base64, "@" back to "%",
// URL-decoding) and then from GBK to UTF-8 before it is parsed. A page of a
// large listing is about a mebibyte on the wire; decoding it must stay well
// under the time the user notices (target: 150 MB/s or better).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"

namespace {

// A feed page as the service writes it, in UTF-8: lead-in, total, "@@", then
// records of fourteen "||"-separated fields each closed by "@@".
std::string FeedPageText(std::size_t minBytes, int* records = nullptr) {
    static const char* const kCities[] = {"北京", "上海", "广州", "深圳", "武汉", "成都",
                                          "济南", "郑州", "西安", "乌鲁木齐", "哈尔滨", "石家庄"};
    static const char* const kGoods[] = {"钢材30吨", "家具 轻泡货", "水泥 袋装", "蔬菜 需冷藏",
                                         "机械设备 一台", "日用百货 20方", "建材 瓷砖", "化肥 50吨"};
    static const char* const kTrucks[] = {"求9.6米高栏车", "求13米半挂", "求4.2米厢式车",
                                          "有17.5米平板车回程", "求6.8米冷藏车"};
    static const char* const kCompanies[] = {"顺达物流", "鸿运货运代理有限公司", "天天快运", "",
                                             "中原配货站"};
    std::string page = "3@100000@@";
    int n = 0;
    for (; page.size() < minBytes; ++n) {
        const char* from = kCities[n % 12];
        const char* to = kCities[(n * 7 + 3) % 12];
        std::string r = std::to_string(2000000 + n) + "||C" + std::to_string(n % 97) + "||" +
                        std::to_string(n % 2) + "||" + (n % 3 ? "陆运" : "拼箱") + "||" + from + "到" +
                        to + " " + kGoods[n % 8] + " " + kTrucks[n % 5] + " 价格面议，欢迎来电-" +
                        std::to_string(n % 13) + "||" + "138" + std::to_string(10000000 + n * 37 % 89999999) +
                        " 王先生||" + (n % 4 ? "" : "8001") + "||" + (n % 3 ? std::to_string(100000 + n) : "") +
                        "||user" + std::to_string(n % 50) + "||3||" + std::to_string(n % 9 ? 1000 + n % 500 : 0) +
                        "||" + kCompanies[n % 5] + "||" + (n % 11 ? "0" : "1") + "||2026-3-" +
                        std::to_string(1 + n % 28) + " " + std::to_string(n % 24) + ":" +
                        std::to_string(n % 60) + ":" + std::to_string(n * 7 % 60);
        page += r + "@@";
    }
    if (records) *records = n;
    return page;
}

// The wire form: GBK bytes, URL-encoded, "%" written as "@", Base64.
std::string FeedWire(const std::string& utf8) {
    std::string enc = tarvo::UrlEncode(tarvo::Utf8ToGbk(utf8));
    std::replace(enc.begin(), enc.end(), '%', '@');
    return tarvo::Base64Encode(enc);
}

// About one mebibyte of reply text.
const std::string& Reply() {
    static const std::string reply = [] {
        // Size the page once from a sample, then build it.
        constexpr double kTarget = 1024.0 * 1024.0;
        const std::size_t sample = 64 * 1024;
        const double growth = static_cast<double>(FeedWire(FeedPageText(sample)).size()) / sample;
        return FeedWire(FeedPageText(static_cast<std::size_t>(kTarget / growth)));
    }();
    return reply;
}

void BM_FeedReplyToUtf8(benchmark::State& state) {
    const std::string& reply = Reply();
    for (auto _ : state) {
        std::string text = tarvo::GbkToUtf8(tarvo::DecodeFeedReply(reply));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
}
BENCHMARK(BM_FeedReplyToUtf8)->Unit(benchmark::kMillisecond);

// The two halves on their own, to see where the time goes.
void BM_DecodeFeedReply(benchmark::State& state) {
    const std::string& reply = Reply();
    for (auto _ : state) {
        std::string bytes = tarvo::DecodeFeedReply(reply);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(reply.size()));
}
BENCHMARK(BM_DecodeFeedReply)->Unit(benchmark::kMillisecond);

void BM_GbkToUtf8(benchmark::State& state) {
    const std::string gbk = tarvo::DecodeFeedReply(Reply());
    for (auto _ : state) {
        std::string text = tarvo::GbkToUtf8(gbk);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(gbk.size()));
}
BENCHMARK(BM_GbkToUtf8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
