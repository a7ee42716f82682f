/*
 * Tests the feed text layer end to end on fixed input. Records are split on "||" and pages on
 * "@@". Three page parsers apply lenient or strict rules to empty fields. A GBK wire round trip
 * must keep records whole, and kind, short time and display text are derived for each row.
 * Delimited id lists mark deleted and closed postings. Sample builds a record with every field
 * set, Page joins records with their markers, FeedWire encodes text for the wire, and FixedNow
 * stands in for the clock so filled-in times can be compared with kNowText.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/feed/FeedParser.h"
#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"

namespace tarvo {
namespace {

// Fixed clock passed to every parser; a record without a time gets LocalTimeText of this value, so
// kNowText must agree with it: tm_mon 2 plus one gives month 3, hour 7 stays unpadded, minute 6
// and second 5 become "06:05".
std::tm FixedNow() {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;  // March
    tm.tm_mday = 4;
    tm.tm_hour = 7;
    tm.tm_min = 6;
    tm.tm_sec = 5;
    return tm;
}
const std::string kNowText = "2026-3-4 7:06:05";

// Every field is non-empty, so the record passes the strict rules and round-trips exactly. The
// poster "77" equals the member id used in the own-posting test, which is why the other
// ParseNewPage calls pass member id 0.
FeedRecord Sample(const std::string& id = "105") {
    FeedRecord r;
    r.id = id;
    r.code = "C01";
    r.kind = "0";
    r.cls = "陆运";
    r.content = "上海到北京 求车";
    r.contact = "021-5555";
    r.netPhone = "8001";
    r.qq = "12345";
    r.extra8 = "alice";
    r.extra9 = "3";
    r.poster = "77";
    r.company = "物流公司";
    r.closed = "0";
    r.time = "2015-8-5 9:5:7";
    return r;
}

// Each record is closed by its own "@@" and the tail is not, so Page("OK2", {"a", "b"}, "c") gives
// "OK2@@a@@b@@c", of which a parser takes only a and b.
std::string Page(const std::string& head, const std::vector<std::string>& records,
                 const std::string& tail = "") {
    std::string page = head + "@@";
    for (const auto& r : records) page += r + "@@";
    return page + tail;
}

// Wire form of a feed reply: GBK, URL-encoded, "%" written as "@", Base64.
std::string FeedWire(const std::string& utf8) {
    std::string enc = UrlEncode(Utf8ToGbk(utf8));
    // After URL encoding, every escape starts with '@' instead of '%', so the wire text itself
    // holds '@' characters; the round trip in the trail-byte test checks that FeedReplyText undoes
    // each step before any "@@" split.
    std::replace(enc.begin(), enc.end(), '%', '@');
    return Base64Encode(enc);
}

// Reduces records to their ids in page order, so which records survived, and in what order, is
// checked with one vector comparison.
std::vector<std::string> Ids(const std::vector<FeedRecord>& records) {
    std::vector<std::string> ids;
    for (const auto& r : records) ids.push_back(r.id);
    return ids;
}

// Each marker must be a single GBK double-byte character; checking both conversion directions and
// the UTF-8 literal makes a change to either the constants or the codec fail here.
TEST(FeedMarkers, AreTheGbkCharactersOfTheWire) {
    struct Case {
        std::string_view marker;
        std::string gbk;
    } cases[] = {
        {kMarkContact, "\xA6\xB7"}, {kMarkNotice, "\xA6\xAE"},    {kMarkTime, "\xA6\xC4"},
        {kMarkService, "\xA6\xC6"}, {kMarkHighlight, "\xA6\xC7"}, {kMarkEnd, "\xA1\xEC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToGbk(c.marker), c.gbk) << c.marker;
        EXPECT_EQ(GbkToUtf8(c.gbk), c.marker);
    }
    EXPECT_EQ(kMarkContact, "Ψ");
    EXPECT_EQ(kMarkNotice, "Ξ");
    EXPECT_EQ(kMarkTime, "δ");
    EXPECT_EQ(kMarkService, "ζ");
    EXPECT_EQ(kMarkHighlight, "η");
    EXPECT_EQ(kMarkEnd, "§");
}

// Splitting must invert serializing for a full record. A record with only three fields fills id,
// code and kind and leaves the rest empty instead of failing, and the last field, the time,
// absorbs any extra separators.
TEST(SplitRecord, SerializeRoundTripsAndShortRecordsLeaveFieldsEmpty) {
    FeedRecord r = Sample();
    EXPECT_EQ(SplitRecord(SerializeRecord(r)), r);

    FeedRecord shortRec = SplitRecord("9||X||1");
    EXPECT_EQ(shortRec.id, "9");
    EXPECT_EQ(shortRec.code, "X");
    EXPECT_EQ(shortRec.kind, "1");
    EXPECT_EQ(shortRec.cls, "");
    EXPECT_EQ(shortRec.time, "");

    // The time runs to the end of the record, further "||" included.
    EXPECT_EQ(SplitRecord(SerializeRecord(r) + "||x").time, r.time + "||x");
}

// The count is read from the digits after the two-character lead-in, so "OK250" gives a total of
// 250, and records keep the order they had on the page.
TEST(ParseTopPage, TotalAndRecordsInPageOrder) {
    FeedRecord a = Sample("105"), b = Sample("98");
    TopPage page = ParseTopPage(
        Page("OK250", {SerializeRecord(a), SerializeRecord(b)}, SerializeRecord(Sample("1"))),
        FixedNow());
    EXPECT_EQ(page.total, 250);
    ASSERT_EQ(page.records.size(), 2u);  // the trailing piece has no closing "@@"
    EXPECT_EQ(page.records[0], a);
    EXPECT_EQ(page.records[1], b);
}

// Every case must give total 0 and no records. The first case shows records are dropped whenever
// the count is zero, even when whole records follow it.
TEST(ParseTopPage, TotalsThatGiveNoRecords) {
    const std::string rec = SerializeRecord(Sample());
    struct Case {
        std::string text;
    } cases[] = {
        {Page("OK0", {rec, rec})},  // count 0 with records after it
        {Page("OKabc", {rec})},     // not a number
        {Page("OK-3", {rec})},      // negative
        {"OK12" + rec},             // no "@@" at all
        {""},
        {"O"},
    };
    for (const auto& c : cases) {
        TopPage page = ParseTopPage(c.text, FixedNow());
        EXPECT_EQ(page.total, 0) << c.text;
        EXPECT_TRUE(page.records.empty()) << c.text;
    }
}

// The lead-in is counted in characters, not bytes: "信息" is two characters of three bytes each in
// UTF-8, and the count 7 is still read right after them.
TEST(ParseTopPage, LeadInIsTwoCharactersEvenWhenNotAscii) {
    // The recently-viewed page starts with "@@" as its lead-in.
    TopPage page = ParseTopPage("@@1@@" + SerializeRecord(Sample()) + "@@", FixedNow());
    EXPECT_EQ(page.total, 1);
    EXPECT_EQ(page.records.size(), 1u);
    page = ParseTopPage("信息7@@" + SerializeRecord(Sample()) + "@@", FixedNow());
    EXPECT_EQ(page.total, 7);
    EXPECT_EQ(page.records.size(), 1u);
}

// On the top page a record holding only an id is kept. Its seven core fields become "0", the
// optional ones stay empty and the time comes from the fixed clock; the strict pages drop such a
// record instead.
TEST(ParseTopPage, LenientRegimeFillsEmptyFields) {
    FeedRecord r;
    r.id = "5";
    TopPage page = ParseTopPage(Page("OK1", {SerializeRecord(r)}), FixedNow());
    ASSERT_EQ(page.records.size(), 1u);
    const FeedRecord& got = page.records[0];
    for (const std::string* f : {&got.code, &got.kind, &got.cls, &got.content, &got.contact,
                                 &got.poster, &got.closed})
        EXPECT_EQ(*f, "0");
    for (const std::string* f : {&got.netPhone, &got.qq, &got.extra8, &got.extra9, &got.company})
        EXPECT_EQ(*f, "");
    EXPECT_EQ(got.time, kNowText);

    // A record with only a few fields is treated the same way.
    page = ParseTopPage(Page("OK1", {"6||X||1"}), FixedNow());
    ASSERT_EQ(page.records.size(), 1u);
    EXPECT_EQ(page.records[0].kind, "1");
    EXPECT_EQ(page.records[0].cls, "0");
    EXPECT_EQ(page.records[0].contact, "0");
    EXPECT_EQ(page.records[0].time, kNowText);
}

// The bad entries come before the good one, so a bad record must be skipped without ending the
// parse; only "105" survives on all three parsers.
TEST(FeedPages, UnusableIdsAreSkippedByEveryParser) {
    FeedRecord good = Sample("105");
    std::string records[] = {
        SerializeRecord(Sample("1|05")),  // shifted record
        SerializeRecord(Sample("10@5")),
        SerializeRecord(Sample("")),
        "",  // "@@@@"
        SerializeRecord(good),
    };
    std::vector<std::string> list(std::begin(records), std::end(records));
    std::vector<std::string> want{"105"};

    EXPECT_EQ(Ids(ParseTopPage(Page("OK9", list), FixedNow()).records), want);
    // Member id 0, so Sample's poster "77" is not treated as the member's own posting and filtered
    // out.
    auto np = ParseNewPage(Page("x", list), 0, FixedNow());
    ASSERT_TRUE(np);
    EXPECT_EQ(Ids(*np), want);
    auto fp = ParseFurtherPage(Page("x", list), FixedNow());
    ASSERT_TRUE(fp);
    EXPECT_EQ(Ids(*fp), want);
}

// Page("", ...) starts the text with "@@", which is enough marker for the strict parsers to return
// a value; the record in it is still dropped there, while the top page keeps it with contact "0".
TEST(FeedPages, EmptyContactKeptOnTopPageSkippedOnStrictPages) {
    FeedRecord r = Sample();
    r.contact = "";
    TopPage top = ParseTopPage(Page("OK1", {SerializeRecord(r)}), FixedNow());
    ASSERT_EQ(top.records.size(), 1u);
    EXPECT_EQ(top.records[0].contact, "0");

    EXPECT_TRUE(ParseNewPage(Page("", {SerializeRecord(r)}), 0, FixedNow())->empty());
    EXPECT_TRUE(ParseFurtherPage(Page("", {SerializeRecord(r)}), FixedNow())->empty());
}

// The pointer-to-member loop blanks one required field at a time in an otherwise valid record
// followed by a good record "2"; only "2" may survive. The optional fields may then all be empty,
// with class and time filled in as on the top page.
TEST(FeedPages, StrictRegimeRequiredAndFilledFields) {
    // Each of these fields empty makes the record unusable on a strict page.
    std::string FeedRecord::*required[] = {&FeedRecord::code,    &FeedRecord::kind,
                                           &FeedRecord::content, &FeedRecord::contact,
                                           &FeedRecord::poster,  &FeedRecord::closed};
    for (auto field : required) {
        FeedRecord r = Sample();
        r.*field = "";
        auto got = ParseFurtherPage(Page("", {SerializeRecord(r), SerializeRecord(Sample("2"))}),
                                    FixedNow());
        ASSERT_TRUE(got);
        EXPECT_EQ(Ids(*got), std::vector<std::string>{"2"});
    }
    // These may be empty; class and time are filled in.
    FeedRecord r = Sample();
    r.cls = r.time = r.netPhone = r.qq = r.extra8 = r.extra9 = r.company = "";
    auto got = ParseNewPage(Page("", {SerializeRecord(r)}), 0, FixedNow());
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ((*got)[0].cls, "0");
    EXPECT_EQ((*got)[0].time, kNowText);
    EXPECT_EQ((*got)[0].qq, "");

    // A record with fewer fields lacks the required ones.
    EXPECT_TRUE(ParseNewPage(Page("", {"6||X||1"}), 0, FixedNow())->empty());
}

// With member 77, record 3 is dropped while 4 and 5 keep their order.
TEST(ParseNewPage, OwnPostingsAreSkipped) {
    FeedRecord mine = Sample("3"), other = Sample("4"), guest = Sample("5");
    mine.poster = "77";
    other.poster = "78";
    guest.poster = "0";
    std::string page =
        Page("new", {SerializeRecord(mine), SerializeRecord(other), SerializeRecord(guest)});

    EXPECT_EQ(Ids(*ParseNewPage(page, 77, FixedNow())), (std::vector<std::string>{"4", "5"}));
    // Member id 0 (no member) never matches the poster "0".
    EXPECT_EQ(Ids(*ParseNewPage(page, 0, FixedNow())), (std::vector<std::string>{"3", "4", "5"}));
    // Further pages do not apply the rule.
    EXPECT_EQ(Ids(*ParseFurtherPage(page, FixedNow())), (std::vector<std::string>{"3", "4", "5"}));

    // A page with only the member's own posting yields nothing, but is usable.
    auto only = ParseNewPage(Page("", {SerializeRecord(mine)}), 77, FixedNow());
    // An empty but present result means the page was read and had nothing new, which the caller
    // can tell apart from an unusable page that has no value.
    ASSERT_TRUE(only);
    EXPECT_TRUE(only->empty());
}

// Without any "@@" neither strict parser returns a value, not even for a whole serialized record;
// "lead@@" is the smallest usable page.
TEST(FeedPages, PageWithoutMarkerIsUnusable) {
    for (std::string text : {std::string(""), std::string("Error"), SerializeRecord(Sample())}) {
        EXPECT_FALSE(ParseNewPage(text, 0, FixedNow())) << text;
        EXPECT_FALSE(ParseFurtherPage(text, FixedNow())) << text;
    }
    // One marker and nothing after it: usable, no records.
    auto got = ParseNewPage("lead@@", 0, FixedNow());
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->empty());
}

TEST(FeedPages, GbkTrailBytesNeverSplitRecords) {
    // 亅 is 81 7C and 丂 is 81 40 in GBK: their trail bytes are "|" and "@".
    FeedRecord a = Sample("11"), b = Sample("12");
    a.content = "货物亅";           // followed by the "||" separator: 81 7C 7C 7C
    a.company = "丂公司亅";
    b.time = "2015-8-5 9:5:7丂";  // followed by the "@@" separator: 81 40 40 40
    std::string text = Page("OK2", {SerializeRecord(a), SerializeRecord(b)});

    // These asserts prove the sample really puts a trail byte right before each separator, so the
    // test cannot pass without exercising the case; a plain byte search would find "||" or "@@"
    // one byte too early there.
    std::string gbk = Utf8ToGbk(text);
    ASSERT_NE(gbk.find("\x81|||"), std::string::npos);
    ASSERT_NE(gbk.find("\x81@@@"), std::string::npos);

    std::string decoded = FeedReplyText(FeedWire(text));
    ASSERT_EQ(decoded, text);
    TopPage page = ParseTopPage(decoded, FixedNow());
    ASSERT_EQ(page.records.size(), 2u);
    EXPECT_EQ(page.records[0], a);
    EXPECT_EQ(page.records[1], b);
    // The character after the seconds does not stop ShortTime from producing the short form.
    EXPECT_EQ(ShortTime(page.records[1].time), "8-5 9:05");
}

// From the table: kind "0" gives "货源" in every class, kind "1" depends on the class, other or
// empty kinds give "信息", and under "空运" the kind passes through unchanged. The icon is "2" exactly
// when the text is "货源" and "3" otherwise.
TEST(KindText, Table) {
    struct Case {
        std::string kind, cls, text, icon;
    } cases[] = {
        {"0", "陆运", "货源", "2"}, {"1", "陆运", "车源", "3"}, {"7", "陆运", "信息", "3"},
        {"0", "0", "货源", "2"},    {"1", "0", "车源", "3"},    {"", "0", "信息", "3"},
        {"0", "拼箱", "货源", "2"}, {"1", "拼箱", "散货", "3"}, {"2", "拼箱", "散货", "3"},
        {"0", "1", "货源", "2"},    {"1", "1", "散货", "3"},    {"1", "空运", "1", "3"},
        {"货源", "空运", "货源", "2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KindText(c.kind, c.cls), c.text) << c.kind << "/" << c.cls;
        FeedRecord r = Sample();
        r.kind = c.kind;
        r.cls = c.cls;
        FeedRow row = MakeRow(r, true, "");
        EXPECT_EQ(row[kColKindText], c.text);
        EXPECT_EQ(row[kColKindIcon], c.icon) << c.kind << "/" << c.cls;
        // The row keeps only the kind text; going back must give the same text.
        EXPECT_EQ(KindText(RecordFromRow(row).kind, c.cls), c.text);
    }
}

// Year and seconds are dropped, leading zeros of month, day and hour are removed, and the minute
// is padded to two digits, so "2015-01-02 03:09:00" gives "1-2 3:09". Text that does not parse,
// such as a missing time or an hour without a minute, comes back unchanged.
TEST(ShortTime, Table) {
    struct Case {
        std::string time, shortTime;
    } cases[] = {
        {"2015-8-5 9:5:7", "8-5 9:05"},
        {"2015-12-31 23:45:00", "12-31 23:45"},
        {"2015-01-02 03:09:00", "1-2 3:09"},
        {"2015-01-02 00:10:00", "1-2 0:10"},
        {"2015-1-2 10:00", "1-2 10:00"},  // seconds missing
        {"", ""},
        {"yesterday", "yesterday"},
        {"2015-1-2", "2015-1-2"},
        {"2015-1-2 3", "2015-1-2 3"},
        {" 2015 - 1-2  3:4:5", " 2015 - 1-2  3:4:5"},  // no blank allowed before "-"
        {"2015- 1- 2 3: 4", "1-2 3:04"},             // blanks before numbers are read
    };
    for (const auto& c : cases) EXPECT_EQ(ShortTime(c.time), c.shortTime) << c.time;
    // A month too large for any integer is read without overflow.
    std::string huge = ShortTime("2015-99999999999999999999-2 3:4:5");
    EXPECT_EQ(huge.substr(huge.find('-')), "-2 3:04");
    // A wrapped, negative month would show up as a leading '-'.
    EXPECT_NE(huge[0], '-');
}

// The text is content, then the contact in Ψ…§, then the short time in δ[…]§. Closed "1" adds the
// Ξ【已成交】§ prefix, closed "2" adds nothing, and a hidden contact becomes a prompt. An id on the
// deleted list replaces everything, whatever the closed or shown state. DisplayText, the row
// column and DisplayTextFromRow must agree in every case.
TEST(DisplayText, OpenClosedDeletedAndHiddenContact) {
    FeedRecord r = Sample("98");
    r.content = "上海到北京";
    r.contact = "021-5555";
    r.time = "2015-12-31 23:45:00";
    struct Case {
        std::string closed;
        bool shown;
        std::string deleted;
        std::string text;
    } cases[] = {
        {"0", true, "", "上海到北京 Ψ021-5555§ δ[12-31 23:45]§"},
        {"0", false, "", "上海到北京 Ψ双击查看电话§ δ[12-31 23:45]§"},
        {"1", true, "B105E", "Ξ【已成交】§上海到北京 Ψ021-5555§ δ[12-31 23:45]§"},
        {"2", true, "B198E", "上海到北京 Ψ021-5555§ δ[12-31 23:45]§"},
        {"0", true, "B105E|B98E", "Ξ该条信息已被删除!§"},
        {"1", false, "B98E", "Ξ该条信息已被删除!§"},
    };
    for (const auto& c : cases) {
        r.closed = c.closed;
        EXPECT_EQ(DisplayText(r, c.shown, c.deleted), c.text);
        FeedRow row = MakeRow(r, c.shown, c.deleted);
        EXPECT_EQ(row[kColDisplay], c.text);
        EXPECT_EQ(DisplayTextFromRow(row, c.shown, c.deleted), c.text);
    }
}

// Each id is stored wrapped as "B" + id + "E", entries are joined by '|' and an empty id is
// ignored; because matching uses the wrapped form, "98" is found neither in "B198E" nor in
// "B981E".
TEST(IdLists, DelimitersPreventPartialMatches) {
    std::string list;
    AppendListed(list, "105");
    AppendListed(list, "98");
    AppendListed(list, "");
    EXPECT_EQ(list, "B105E|B98E");
    EXPECT_TRUE(IsListed(list, "105"));
    EXPECT_TRUE(IsListed(list, "98"));
    EXPECT_FALSE(IsListed(list, "10"));
    EXPECT_FALSE(IsListed(list, "8"));
    EXPECT_FALSE(IsListed(list, ""));
    EXPECT_FALSE(IsListed("B198E", "98"));
    EXPECT_FALSE(IsListed("B981E", "98"));
}

// Every field lands in its own column and RecordFromRow rebuilds the record exactly. In the cases
// the icons follow single fields: chat is "5" for a non-zero poster and "8" for "0" or empty, qq
// is "6" when set and "7" otherwise, net phone is "0" when set and "1" otherwise.
TEST(MakeRow, ColumnsAndIcons) {
    FeedRecord r = Sample();
    FeedRow row = MakeRow(r, true, "");
    EXPECT_EQ(row[kColId], "105");
    EXPECT_EQ(row[kColCode], "C01");
    EXPECT_EQ(row[kColKindText], "货源");
    EXPECT_EQ(row[kColContent], r.content);
    EXPECT_EQ(row[kColContact], r.contact);
    EXPECT_EQ(row[kColPoster], "77");
    EXPECT_EQ(row[kColTime], "2015-8-5 9:5:7");
    EXPECT_EQ(row[kColNetPhone], "8001");
    EXPECT_EQ(row[kColClosed], "0");
    EXPECT_EQ(row[kColQq], "12345");
    EXPECT_EQ(row[kColCompany], "物流公司");
    EXPECT_EQ(row[kColExtra8], "alice");
    EXPECT_EQ(row[kColExtra9], "3");
    EXPECT_EQ(row[kColClass], "陆运");
    EXPECT_EQ(row[kColChatIcon], "5");
    EXPECT_EQ(row[kColQqIcon], "6");
    EXPECT_EQ(row[kColNetPhoneIcon], "0");
    EXPECT_EQ(RecordFromRow(row), r);

    struct Case {
        std::string poster, qq, netPhone, chat, qqIcon, phoneIcon;
    } cases[] = {
        {"0", "", "", "8", "7", "1"},
        {"", "1", "", "8", "6", "1"},
        {"12", "", "5", "5", "7", "0"},
    };
    for (const auto& c : cases) {
        r.poster = c.poster;
        r.qq = c.qq;
        r.netPhone = c.netPhone;
        row = MakeRow(r, false, "");
        EXPECT_EQ(row[kColChatIcon], c.chat);
        EXPECT_EQ(row[kColQqIcon], c.qqIcon);
        EXPECT_EQ(row[kColNetPhoneIcon], c.phoneIcon);
    }
}

// Month, day and hour are unpadded while minute and second are padded; the last check only needs
// ShortTime to change the real clock's text, which shows it could parse it.
TEST(LocalTimeText, HourUnpaddedMinuteAndSecondPadded) {
    std::tm tm = FixedNow();
    EXPECT_EQ(LocalTimeText(tm), kNowText);
    tm.tm_hour = 23;
    tm.tm_min = 45;
    tm.tm_sec = 0;
    EXPECT_EQ(LocalTimeText(tm), "2026-3-4 23:45:00");
    // The real clock gives something ShortTime can read.
    EXPECT_NE(ShortTime(LocalTimeText()), LocalTimeText());
}

}  // namespace
}  // namespace tarvo
