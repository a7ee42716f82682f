/*
 * Turns the service's member record into a UserProfile. A table of member pointers in reply order
 * says, for each field, whether it lands in a long or a string and how many bytes the string may
 * hold. ApplyMemberRecord clears the text members and the raw copies and takes the session token
 * from after field 43. It then splits the record and stores each non-empty field: integers are
 * parsed and clamped into long, and texts are cut on character boundaries to their capacity. Field
 * 14 also passes through the municipality rule. The helpers are static, so callers can split,
 * measure or cut a record the same way without a profile.
 */
#include "core/account/UserProfile.h"

#include <climits>

#include "core/net/Codecs.h"
#include "core/net/MemberScope.h"
#include "core/net/TextCodec.h"

namespace tarvo {

namespace {

// One rule per field, and exactly one of the two member pointers is set. That pointer is how
// ApplyMemberRecord and IsIntegerField tell integer fields from text fields.
struct FieldRule {
    std::string UserProfile::*text;  // null for an integer member
    long UserProfile::*number;       // null for a text member
    int capacity;                    // bytes, terminator included
};

// T makes a text rule; N makes an integer rule with capacity 0, which FieldCapacity then reports
// for integer fields.
constexpr FieldRule T(std::string UserProfile::*m, int cap) { return {m, nullptr, cap}; }
constexpr FieldRule N(long UserProfile::*m) { return {nullptr, m, 0}; }

// Reply order of the member record.
const FieldRule kFields[UserProfile::kFieldCount] = {
    N(&UserProfile::memberId),                 // 1
    T(&UserProfile::contactName, 20),          // 2
    T(&UserProfile::text3, 5),                 // 3
    T(&UserProfile::company, 100),             // 4
    T(&UserProfile::telephone, 50),            // 5
    T(&UserProfile::mobile, 50),               // 6
    N(&UserProfile::int7),                     // 7
    N(&UserProfile::publishPermission),        // 8
    N(&UserProfile::int9),                     // 9
    T(&UserProfile::titleText1, 100),          // 10
    T(&UserProfile::titleText2, 100),          // 11
    T(&UserProfile::netPhone, 50),             // 12
    T(&UserProfile::telephone2, 50),           // 13
    T(&UserProfile::ownCity, 50),              // 14
    T(&UserProfile::ownProvince, 50),          // 15
    T(&UserProfile::text16, 50),               // 16
    T(&UserProfile::text17, 20),               // 17
    T(&UserProfile::text18, 100),              // 18
    T(&UserProfile::text19, 10),               // 19
    N(&UserProfile::publishInterval),          // 20
    N(&UserProfile::postingCount),             // 21
    N(&UserProfile::maxContentLength),         // 22
    N(&UserProfile::int23),                    // 23
    N(&UserProfile::int24),                    // 24
    N(&UserProfile::memberType),               // 25
    N(&UserProfile::memberClass),              // 26
    N(&UserProfile::int27),                    // 27
    T(&UserProfile::text28, 20),               // 28
    T(&UserProfile::qq, 30),                   // 29
    T(&UserProfile::text30, 20),               // 30
    T(&UserProfile::text31, 50),               // 31
    T(&UserProfile::text32, 50),               // 32
    T(&UserProfile::text33, 100),              // 33
    T(&UserProfile::text34, 50),               // 34
    T(&UserProfile::text35, 20),               // 35
    T(&UserProfile::vehicleDescription3, 50),  // 36
    T(&UserProfile::vehicleDescription1, 20),  // 37
    T(&UserProfile::vehicleDescription2, 20),  // 38
    T(&UserProfile::vehicleLoad, 10),          // 39
    T(&UserProfile::vehicleLength, 20),        // 40
    T(&UserProfile::text41, 100),              // 41
    T(&UserProfile::text42, 50),               // 42
    T(&UserProfile::text43, 50),               // 43
};

// 1-based field number of ownCity, compared against i + 1 in ApplyMemberRecord.
constexpr int kOwnCityField = 14;

// Length of the UTF-8 sequence starting with byte `b` (1 for a stray byte, so
// that broken input still advances).
std::size_t Utf8SequenceLength(unsigned char b) {
    // Only 0xF0..0xF4 open four-byte sequences. 0xF5..0xFF, 0xC0, 0xC1 and continuation bytes
    // 0x80..0xBF count as single bytes. Examples: 0xE5 gives 3, 0xC3 gives 2, 0xA0 gives 1.
    if (b >= 0xF0 && b <= 0xF4) return 4;
    if (b >= 0xE0) return b <= 0xEF ? 3 : 1;
    if (b >= 0xC2) return 2;
    return 1;
}

}  // namespace

const std::string& UserProfile::RawField(int n) const {
    // A function-local static, so out-of-range n still returns a reference that stays valid after
    // the call.
    static const std::string kEmpty;
    if (n < 1 || n > kFieldCount) return kEmpty;
    return rawFields[static_cast<std::size_t>(n - 1)];
}

// The table index is n - 1; n = 2 (contactName) gives 20, and n = 1 (memberId, an integer) gives
// 0.
int UserProfile::FieldCapacity(int n) {
    if (n < 1 || n > kFieldCount) return 0;
    return kFields[n - 1].capacity;
}

bool UserProfile::IsIntegerField(int n) {
    return n >= 1 && n <= kFieldCount && kFields[n - 1].number != nullptr;
}

// Walks whole UTF-8 sequences and adds each one's GbkLength. It stops before the first sequence
// that would push the total past maxBytes, then returns the UTF-8 prefix up to that point.
// Example: maxBytes 5 with three sequences measuring 2 each stops after the second, with used = 4.
std::string UserProfile::CutToGbkBytes(std::string_view text, std::size_t maxBytes) {
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t len = Utf8SequenceLength(static_cast<unsigned char>(text[pos]));
        // A sequence cut short by the end of the text is measured as what remains, so pos always
        // advances and the loop ends.
        if (pos + len > text.size()) len = text.size() - pos;
        const std::size_t gbk = GbkLength(text.substr(pos, len));
        if (used + gbk > maxBytes) break;
        used += gbk;
        pos += len;
    }
    return std::string(text.substr(0, pos));
}

// Field n is the text after the n-th delimiter up to the next one. Adjacent delimiters give an
// empty field. A record with no delimiter gives an empty vector. The count limit keeps the session
// token after field 43 out of the result. Example: "x@@@@@7@@@@@Li" gives {"7", "Li"}.
std::vector<std::string> UserProfile::SplitMemberRecord(std::string_view record) {
    std::vector<std::string> fields;
    std::size_t at = record.find(kFieldDelimiter);
    while (at != std::string_view::npos && static_cast<int>(fields.size()) < kFieldCount) {
        const std::size_t begin = at + kFieldDelimiter.size();
        const std::size_t next = record.find(kFieldDelimiter, begin);
        const std::size_t end = next == std::string_view::npos ? record.size() : next;
        fields.emplace_back(record.substr(begin, end - begin));
        at = next;
    }
    return fields;
}

std::string UserProfile::SessionTokenOf(std::string_view record) {
    std::size_t at = record.find(kFieldDelimiter);
    // Starting at the first delimiter, 43 further finds land on the 44th delimiter. With fewer
    // delimiters at becomes npos and the result is "".
    for (int n = 1; n <= kFieldCount && at != std::string_view::npos; ++n)
        at = record.find(kFieldDelimiter, at + kFieldDelimiter.size());
    if (at == std::string_view::npos) return {};
    const std::size_t begin = at + kFieldDelimiter.size();
    const std::size_t next = record.find(kFieldDelimiter, begin);
    const std::string_view token = record.substr(begin, next == std::string_view::npos ? std::string_view::npos : next - begin);
    return IsSessionToken(token) ? std::string(token) : std::string();
}

// Only exact matches lose the suffix, by dropping as many trailing bytes as "市" occupies: "上海市"
// becomes "上海".
std::string UserProfile::OwnCityName(std::string_view city) {
    static const char* const kMunicipalities[] = {"北京市", "天津市", "上海市", "重庆市"};
    for (const char* m : kMunicipalities) {
        if (city == m) return std::string(city.substr(0, city.size() - std::string_view("市").size()));
    }
    return std::string(city);
}

void UserProfile::ApplyMemberRecord(std::string_view record) {
    for (const FieldRule& rule : kFields) {
        // Only text members are cleared. An integer field that is missing or empty in this record
        // keeps its value from the previous record.
        if (rule.text) (this->*rule.text).clear();
    }
    rawFields.fill(std::string());
    // Replaced on every call, so a record without a valid token clears the previous token.
    sessionToken = SessionTokenOf(record);

    const std::vector<std::string> fields = SplitMemberRecord(record);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& value = fields[i];
        rawFields[i] = value;
        if (value.empty()) continue;
        const FieldRule& rule = kFields[i];
        if (rule.number) {
            // ToInt yields long long; clamping to LONG_MIN..LONG_MAX keeps the cast from wrapping
            // where long is narrower.
            const long long v = ToInt(value);
            this->*rule.number = static_cast<long>(v < LONG_MIN ? LONG_MIN : v > LONG_MAX ? LONG_MAX : v);
        } else {
            // Capacity counts a terminator, so text3 (capacity 5) keeps at most 4 GBK bytes.
            std::string text = CutToGbkBytes(value, static_cast<std::size_t>(rule.capacity - 1));
            // The city rule runs on the already-cut text.
            if (static_cast<int>(i) + 1 == kOwnCityField) text = OwnCityName(text);
            this->*rule.text = std::move(text);
        }
    }
}

}  // namespace tarvo
