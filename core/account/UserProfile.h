#pragma once
// The logged-in member: the user name and password as typed in the login
// dialog and the 43 fields of the service's member record, in reply order.
// Members that other windows read have names of their own; the rest are kept
// under their field number so that nothing the service sends is dropped.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

struct UserProfile {
    static constexpr int kFieldCount = 43;
    // Separator between the fields of the member record.
    static constexpr std::string_view kFieldDelimiter = "@@@@@";

    // As typed in the login dialog (UTF-8).
    std::string userName;
    std::string password;

    // ---- the member record (field number in the comment) -------------------
    long memberId = 0;               // 1  sent as "userid" by other requests
    std::string contactName;         // 2
    std::string text3;               // 3
    std::string company;             // 4
    std::string telephone;           // 5  must not be empty
    std::string mobile;              // 6
    long int7 = 0;                   // 7  must be present
    long publishPermission = 0;      // 8  non-zero allows publishing; 0 for a guest
    long int9 = 0;                   // 9
    std::string titleText1;          // 10 first part of the main window title
    std::string titleText2;          // 11 second part of the main window title
    std::string netPhone;            // 12
    std::string telephone2;          // 13
    std::string ownCity;             // 14 the four municipalities without the final "市"
    std::string ownProvince;         // 15
    std::string text16;              // 16
    std::string text17;              // 17
    std::string text18;              // 18
    std::string text19;              // 19
    long publishInterval = 0;        // 20 seconds between two publications
    long postingCount = 0;           // 21 sent as "InfoNum"
    long maxContentLength = 0;       // 22 publish editor limit when > 0
    long int23 = 0;                  // 23
    long int24 = 0;                  // 24
    long memberType = 0;             // 25 0, 1 or 2 (2 = vehicle owner); 0 for a guest
    long memberClass = 0;            // 26 sent as "Msg_Class"
    long int27 = 0;                  // 27
    std::string text28;              // 28
    std::string qq;                  // 29
    std::string text30;              // 30
    std::string text31;              // 31
    std::string text32;              // 32
    std::string text33;              // 33
    std::string text34;              // 34
    std::string text35;              // 35
    std::string vehicleDescription3; // 36
    std::string vehicleDescription1; // 37
    std::string vehicleDescription2; // 38
    std::string vehicleLoad;         // 39 tonnes
    std::string vehicleLength;       // 40 metres
    std::string text41;              // 41
    std::string text42;              // 42
    std::string text43;              // 43

    // The session the service opened with this login: the text after field
    // 43 (between the 44th delimiter and the next), kept only when it is a
    // well-formed token (IsSessionToken); "" from a service that sends none.
    std::string sessionToken;

    // The field texts of the last member record as received (UTF-8, not cut),
    // index 0 = field 1. Empty for a field the record did not carry.
    std::array<std::string, kFieldCount> rawFields;

    // Field n (1-based) of the last record, "" out of range.
    const std::string& RawField(int n) const;

    // Reads a decoded member record (UTF-8). Every text member is cleared
    // first; then fields 1..43 are taken in order. Text before the first
    // delimiter is ignored, field n runs from the n-th delimiter to the next
    // one (the last field to the end of the text). An empty or missing field
    // leaves its member unchanged. Texts longer than their member's capacity
    // are cut to it, never inside a character.
    void ApplyMemberRecord(std::string_view record);

    // The fields of a member record, cut at the delimiter (index 0 = field 1;
    // at most kFieldCount entries, fewer when the record has fewer).
    static std::vector<std::string> SplitMemberRecord(std::string_view record);
    // The session token a member record carries after its 43 fields, "" when
    // none (or when what stands there is not a token).
    static std::string SessionTokenOf(std::string_view record);

    // Own-city rule: "北京市", "天津市", "上海市" and "重庆市" lose the final
    // "市"; every other name, longer ones that merely begin with these
    // included, is kept as it is.
    static std::string OwnCityName(std::string_view city);

    // Capacity of text member n in bytes, terminator included (0 for the
    // integer members and out of range).
    static int FieldCapacity(int n);
    // True for the integer members.
    static bool IsIntegerField(int n);

    // `text` cut to at most `maxBytes` GBK bytes, whole characters only.
    static std::string CutToGbkBytes(std::string_view text, std::size_t maxBytes);
};

}  // namespace tarvo
