// The texts of chat: sending rules with an exact character count, the
// "<br>" wire form, the service's replies, the view's headers and notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/net/TextCodec.h"
#include "core/social/ChatText.h"

namespace tarvo {
namespace {

// Builds text from copies of a piece, used to land exactly on 100 and 101 characters.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

struct CountCase {
    const char* name;
    std::string text;
    std::size_t characters;
};

// The count matches the visible characters whatever their encoded length. A CR LF counts as two,
// so "a\r\nb" is 4, and empty text is 0.
TEST(ChatTextTest, CharacterCountIsExactForEveryKindOfCharacter) {
    // "丂" is GBK 0x81 0x40: its second byte is below 0x80 (an "@"), which
    // a scan from the end would pair with the character before it.
    ASSERT_EQ(Utf8ToGbk("丂"), std::string("\x81\x40"));
    const std::vector<CountCase> cases = {
        {"ascii", "abc", 3},
        {"chinese", "中文", 2},
        {"low trail byte", "丂丂丂", 3},
        {"mixed", "a中b丂c", 5},
        {"line break is CR LF", "a\r\nb", 4},
        {"outside GBK", "\xF0\xA0\x80\x80", 1},  // U+20000, four bytes in GB18030
        {"empty", "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChatCharacterCount(c.text), c.characters) << c.name;
    }
}

struct CheckCase {
    const char* name;
    std::string text;
    ChatTextCheck expected;
};

// The limit is 100 characters counted as above. A lone CR LF is empty, but two of them pass, and
// so does a single space. 49 + CR LF + 49 is 100 and passes. 50 + CR LF + 49 is 101 and is
// refused.
TEST(ChatTextTest, EmptyAndMoreThanHundredCharactersAreRefused) {
    const std::vector<CheckCase> cases = {
        {"empty", "", ChatTextCheck::kEmpty},
        {"one line break", "\r\n", ChatTextCheck::kEmpty},
        {"two line breaks", "\r\n\r\n", ChatTextCheck::kOk},
        {"blank", " ", ChatTextCheck::kOk},
        {"100 chinese", Repeat("货", 100), ChatTextCheck::kOk},
        {"101 chinese", Repeat("货", 101), ChatTextCheck::kTooLong},
        {"100 ascii", Repeat("a", 100), ChatTextCheck::kOk},
        {"101 ascii", Repeat("a", 101), ChatTextCheck::kTooLong},
        {"100 low-trail characters", Repeat("丂", 100), ChatTextCheck::kOk},
        {"101 low-trail characters", Repeat("丂", 101), ChatTextCheck::kTooLong},
        {"98 + line break", Repeat("货", 49) + "\r\n" + Repeat("货", 49), ChatTextCheck::kOk},
        {"99 + line break", Repeat("货", 50) + "\r\n" + Repeat("货", 49), ChatTextCheck::kTooLong},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckChatText(c.text), c.expected) << c.name;
    }
}

TEST(ChatTextTest, LineBreaksTravelAsBr) {
    // WithCrLf turns a lone LF or CR into CR LF and leaves an existing CR LF alone.
    EXPECT_EQ(WithCrLf("a\nb"), "a\r\nb");
    EXPECT_EQ(WithCrLf("a\r\nb"), "a\r\nb");
    EXPECT_EQ(WithCrLf("a\rb\n"), "a\r\nb\r\n");

    EXPECT_EQ(ToChatWire("第一行\r\n第二行"), "第一行<br>第二行");
    EXPECT_EQ(ToChatWire("a\nb\rc"), "a<br>b<br>c");
    EXPECT_EQ(FromChatWire("第一行<br>第二行"), "第一行\n第二行");
    // Only complete "<br>" tokens turn back into newlines; a trailing "<br" is kept as text.
    EXPECT_EQ(FromChatWire("<br><br>x<br"), "\n\nx<br");
    EXPECT_EQ(ToChatWire(FromChatWire("a<br>b<br>")), "a<br>b<br>");
}

// Records are separated by "@@" and fields by "||". The text is everything after the second field,
// so it may hold "||" or a single "@". A record lacking the two fields is skipped, and a final
// record without "@@" is ignored.
TEST(ChatTextTest, MessagesReplyGivesTheTextOfEachRecord) {
    EXPECT_EQ(ParseChatMessages("OK@@1||5||你好@@2||5||a||b<br>c@@"),
              (std::vector<std::string>{"你好", "a||b<br>c"}));
    EXPECT_EQ(ParseChatMessages("OK@@1||5||a@b@@"), (std::vector<std::string>{"a@b"}));
    // A record without its fields carries no text; an empty text is one.
    EXPECT_EQ(ParseChatMessages("@@broken@@3||5||@@4||5||x@@"), (std::vector<std::string>{"", "x"}));
    for (const char* nothing : {"", "Error", "OK", "OK@@", "OK@@1||5||cut off"}) {
        EXPECT_TRUE(ParseChatMessages(nothing).empty()) << nothing;
    }
}

// Each record gives name, number, phone and member id, in reply order. A record with three fields
// or with an empty member id is skipped, and a final record without "@@" still counts.
TEST(ChatTextTest, WaitingSendersReplyGivesEachSenderInOrder) {
    const auto senders = ParseWaitingSenders("OK@@张三物流||12345||||77@@李四||||0531-1||78@@");
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[0], (ChatPartner{"张三物流", "12345", "", "77"}));
    EXPECT_EQ(senders[1], (ChatPartner{"李四", "", "0531-1", "78"}));
    // Too few fields or no member id: skipped; a last record without "@@" counts.
    const auto mixed = ParseWaitingSenders("@@a||b||c@@x||||||@@王五||1||2||79");
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed[0].memberId, "79");
    EXPECT_TRUE(ParseWaitingSenders("OK@@").empty());
    EXPECT_TRUE(ParseWaitingSenders("Error").empty());
    EXPECT_TRUE(ParseWaitingSenders("").empty());
}

// Leading spaces are skipped and the leading decimal digits are read. Anything that is not a
// number gives 0, and the overlong value gives 999999999, as the last case shows.
TEST(ChatTextTest, OnlineStatusIsADecimalNumber) {
    const std::vector<std::pair<std::string, long>> cases = {
        {"1", 1}, {"0", 0}, {"2", 2}, {"Error", 0}, {"", 0}, {"abc", 0}, {" 1", 1}, {"1abc", 1}, {"-1", -1},
        {"99999999999999999999", 999999999},
    };
    for (const auto& [reply, value] : cases) {
        EXPECT_EQ(ParseOnlineStatus(reply), value) << reply;
    }
}

// The hour is not padded, while minutes and seconds take two digits. The header adds a space after
// both the name and the time. The key is the name followed by the member id in brackets.
TEST(ChatTextTest, HeadersNotesAndKeys) {
    EXPECT_EQ(ChatClockText(9, 5, 7), "9:05:07");
    EXPECT_EQ(ChatClockText(23, 45, 10), "23:45:10");
    EXPECT_EQ(ChatClockText(0, 0, 0), "0:00:00");
    EXPECT_EQ(ChatHeader("济南通达物流", "9:05:07"), "济南通达物流 9:05:07 ");
    EXPECT_EQ(ChatKey(ChatPartner{"上海远航", "1", "2", "88"}), "上海远航(88)");
    EXPECT_EQ(ChatSendFailedNote("a<br>b"), "　您刚才发送的消息：＂a<br>b＂没有发送成功(服务器超时)。　 \n");
}

}  // namespace
}  // namespace tarvo
