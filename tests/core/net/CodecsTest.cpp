#include <gtest/gtest.h>

#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"

namespace tarvo {
namespace {

struct UrlCase {
    std::string in;
    std::string out;
};

TEST(UrlEncode, BytesAreEncodedOneByOne) {
    const UrlCase cases[] = {
        {"", ""},
        {"a b", "a+b"},
        {"5-6", "5%2D6"},
        {"x_y.z", "x%5Fy%2Ez"},
        {"\t\n\r", "+++"},
        {"Az09", "Az09"},
        {Utf8ToGbk("京"), "%BE%A9"},
        {Utf8ToGbk("全国信息"), "%C8%AB%B9%FA%D0%C5%CF%A2"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
    EXPECT_EQ(UrlEncodeText("京"), "%BE%A9");
}

TEST(UrlDecode, HexGroupsInEitherCase) {
    EXPECT_EQ(UrlDecode("%4a"), "J");
    EXPECT_EQ(UrlDecode("%4A"), "J");
    EXPECT_EQ(UrlDecode("a+b"), "a b");
    EXPECT_EQ(UrlDecode("100%"), "100%");
    EXPECT_EQ(UrlDecode("%zz%4"), "%zz%4");
    EXPECT_EQ(UrlDecode(UrlEncode(Utf8ToGbk("山东省 济南-1"))), Utf8ToGbk("山东省 济南-1"));
}

TEST(Base64, RoundTripAndPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"TestOK", "VGVzdE9L"}, {"AddOK", "QWRkT0s="},
    };
    for (const auto& [plain, enc] : cases) {
        EXPECT_EQ(Base64Encode(plain), enc);
        EXPECT_EQ(Base64Decode(enc), plain);
    }
    // Stored without its padding, a value decodes the same.
    EXPECT_EQ(Base64Decode("Zg"), "f");
    EXPECT_EQ(Base64Decode("QWRkT0s"), "AddOK");
    EXPECT_EQ(Base64DecodeText(Base64EncodeText("张三")), "张三");
}

TEST(DecodeStatusReply, PadsAndZeroesForeignCharacters) {
    EXPECT_EQ(DecodeStatusReply("QWRkT0s="), "AddOK");
    EXPECT_EQ(DecodeStatusReply("QWRkT0s"), "AddOK");
    EXPECT_EQ(DecodeStatusReply(""), "");
    // "*" counts as six zero bits: "A" would give the same bytes.
    EXPECT_EQ(DecodeStatusReply("*GVzdE9L"), DecodeStatusReply("AGVzdE9L"));
    EXPECT_EQ(StatusReplyText(Base64Encode(Utf8ToGbk("注册成功"))), "注册成功");
}

TEST(DecodeFeedReply, SkipsForeignCharactersThenUrlDecodes) {
    // The service writes "%" as "@" inside the Base64 text.
    std::string wire = "3@@1||" + UrlEncode(Utf8ToGbk("北京")) + "@@";
    for (char& c : wire)
        if (c == '%') c = '@';
    std::string reply = Base64Encode(wire);
    std::string expect = "3%%1||" + Utf8ToGbk("北京") + "%%";
    // Note: "@@" separators become "%%" and stay, since "%%" is no hex group.
    EXPECT_EQ(DecodeFeedReply(reply), expect);
    // Line breaks and stray characters inside the Base64 text are skipped.
    std::string broken = reply.substr(0, 4) + "\r\n*" + reply.substr(4);
    EXPECT_EQ(DecodeFeedReply(broken), expect);
    EXPECT_EQ(DecodeFeedReply(""), "");
}

TEST(TextCodec, GbkRoundTripAndLenientDecoding) {
    EXPECT_EQ(GbkToUtf8(Utf8ToGbk("货源 车源 ABC")), "货源 车源 ABC");
    EXPECT_EQ(GbkLength("货源A"), 5u);
    EXPECT_EQ(GbkLength(""), 0u);
    // A lead byte followed by nothing, and a byte that starts no character.
    EXPECT_EQ(GbkToUtf8("ab\x81"), "ab\xEF\xBF\xBD");
    EXPECT_EQ(GbkToUtf8(std::string("x\xFFy")), "x\xEF\xBF\xBDy");
    // A GBK character whose trail byte is "@" stays one character.
    std::string at = Utf8ToGbk("丂");  // 0x81 0x40
    ASSERT_EQ(at, "\x81\x40");
    EXPECT_EQ(GbkToUtf8(at), "丂");
}

TEST(ToInt, LeadingDigitsOnly) {
    EXPECT_EQ(ToInt("123abc"), 123);
    EXPECT_EQ(ToInt("abc"), 0);
    EXPECT_EQ(ToInt(""), 0);
    EXPECT_EQ(ToInt("-5"), -5);
    EXPECT_EQ(ToInt("99999999999999999999999"), LLONG_MAX);
}

}  // namespace
}  // namespace tarvo
