// Feed pages as a broken or hostile network can deliver them: random bytes,
// pages cut off anywhere, odd counts. The parsers never crash, never invent a
// record and never hand on one that breaks their own rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "core/feed/FeedParser.h"
#include "core/net/Codecs.h"

namespace tarvo {
namespace {

std::tm Now() {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    return tm;
}

FeedRecord Record(int n) {
    FeedRecord r;
    r.id = std::to_string(1000 + n);
    r.code = "C" + std::to_string(n);
    r.kind = std::to_string(n % 2);
    r.cls = n % 3 ? "陆运" : "拼箱";
    r.content = "武汉到北京 整车 求9.6米高栏车 " + std::to_string(n);
    r.contact = "1380000" + std::to_string(n);
    r.qq = n % 2 ? "12345" : "";
    r.poster = std::to_string(70 + n);
    r.company = "物流";
    r.closed = "0";
    r.time = "2026-3-4 9:5:" + std::to_string(n);
    return r;
}

std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The rules every record a parser hands on must meet.
void ExpectUsable(const std::vector<FeedRecord>& records, bool strict, const std::string& text) {
    for (const FeedRecord& r : records) {
        ASSERT_FALSE(r.id.empty()) << text;
        ASSERT_EQ(r.id.find_first_of("@|"), std::string::npos) << text;
        ASSERT_FALSE(r.time.empty()) << text;
        for (const std::string* f : {&r.code, &r.kind, &r.cls, &r.content, &r.contact, &r.poster, &r.closed})
            ASSERT_FALSE(f->empty()) << text;
        if (strict) {
            ASSERT_NE(ToInt(r.poster), 77) << "own posting kept\n" << text;
        }
    }
}

void CheckAllParsers(const std::string& text) {
    const TopPage top = ParseTopPage(text, Now());
    ASSERT_GE(top.total, 0) << text;
    if (top.total == 0) {
        ASSERT_TRUE(top.records.empty()) << text;
    }
    // Every record is closed by its own "@@".
    ASSERT_LE(top.records.size(), Count(text, "@@")) << text;
    ExpectUsable(top.records, false, text);

    const auto fresh = ParseNewPage(text, 77, Now());
    const auto further = ParseFurtherPage(text, Now());
    const bool marked = text.find("@@") != std::string::npos;
    ASSERT_EQ(fresh.has_value(), marked) << text;
    ASSERT_EQ(further.has_value(), marked) << text;
    if (marked) {
        ExpectUsable(*fresh, true, text);
        ExpectUsable(*further, false, text);
        ASSERT_LE(fresh->size(), further->size()) << text;
    }
}

TEST(FeedParserBadInput, RandomInputGivesDefinedResults) {
    std::mt19937 rng(4242);
    // Pieces that make random text look like a page often enough to reach
    // every branch: markers, separators, numbers, multi-byte characters.
    const std::vector<std::string> pieces = {"@@", "@", "||", "|", "0", "1", "77", "12", "-", " ",
                                             "北京", "货", "\xE4", "\xFF", "\x80", "2026-3-4 9:5:7", "x"};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int n = static_cast<int>(rng() % 40);
        if (round % 5 == 0) {
            for (int i = 0; i < n * 2; ++i) text += static_cast<char>(rng() & 0xFF);
        } else {
            for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
        }
        CheckAllParsers(text);
        if (HasFatalFailure()) return;
    }
    // Random wire bytes through the reply decoder, as a reply arrives.
    for (int round = 0; round < 3000; ++round) {
        std::string wire;
        const int n = static_cast<int>(rng() % 200);
        for (int i = 0; i < n; ++i) wire += static_cast<char>(rng() & 0xFF);
        CheckAllParsers(FeedReplyText(wire));
        if (HasFatalFailure()) return;
    }
}

TEST(FeedParserBadInput, PageCutAnywhereGivesTheRecordsBeforeTheCut) {
    std::vector<FeedRecord> records;
    std::string body;
    for (int i = 0; i < 6; ++i) {
        records.push_back(Record(i));
        body += SerializeRecord(records.back()) + "@@";
    }
    const std::string top = "OK6@@" + body;
    const std::string fresh = "9@@" + body;
    const TopPage whole = ParseTopPage(top, Now());
    ASSERT_EQ(whole.records, records);

    for (std::size_t cut = 0; cut <= top.size(); ++cut) {
        const std::string text = top.substr(0, cut);
        const TopPage page = ParseTopPage(text, Now());
        // Only whole records, in order; a half record is never taken.
        const std::size_t closed = text.size() >= 5 ? Count(text.substr(3), "@@") : 0;
        const std::size_t expect = closed > 0 ? closed - 1 : 0;
        ASSERT_EQ(page.records.size(), expect) << cut;
        ASSERT_TRUE(std::equal(page.records.begin(), page.records.end(), records.begin())) << cut;
        ASSERT_EQ(page.total, cut >= 5 ? 6 : 0) << cut;
    }
    for (std::size_t cut = 0; cut <= fresh.size(); ++cut) {
        const std::string text = fresh.substr(0, cut);
        const auto page = ParseFurtherPage(text, Now());
        ASSERT_EQ(page.has_value(), cut >= 3) << cut;
        if (!page) continue;
        ASSERT_EQ(page->size(), Count(text, "@@") - 1) << cut;
        ASSERT_TRUE(std::equal(page->begin(), page->end(), records.begin())) << cut;
    }
}

TEST(FeedParserBadInput, CountsThatAreNotPlainNumbers) {
    const std::string rec = SerializeRecord(Record(1)) + "@@";
    struct Case {
        std::string count;
        long total;
    } cases[] = {
        {"12x", 12},                      // leading digits count
        {" 7", 7},                        // blanks before the number
        {"+5", 5},
        {"99999999999999999999", LONG_MAX},  // saturates instead of overflowing
        {"", 0},                          // no number at all
        {"１２", 0},                       // full-width digits are not digits
        {"0x10", 0},
        {"--1", 0},
    };
    for (const auto& c : cases) {
        const TopPage page = ParseTopPage("OK" + c.count + "@@" + rec, Now());
        EXPECT_EQ(page.total, c.total) << c.count;
        EXPECT_EQ(page.records.size(), c.total > 0 ? 1u : 0u) << c.count;
    }
}

}  // namespace
}  // namespace tarvo
