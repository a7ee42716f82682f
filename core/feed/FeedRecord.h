#pragma once
// One posting as the service delivers it, and the 19-column row it becomes in
// every feed-like grid (main feed, search pane, favourites, own postings).
// All text is UTF-8.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// The fourteen fields in wire order: fields 0-12 are each followed by "||",
// the time runs to the end of the record.
struct FeedRecord {
    std::string id;        // decimal posting id; key of the deleted/closed lists
    std::string code;      // service text, carried for the detail view
    std::string kind;      // "0" cargo, "1" vehicle, anything else generic
    std::string cls;       // "陆运"/"0" land, "拼箱"/"1" consolidation
    std::string content;
    std::string contact;
    std::string netPhone;  // empty when none
    std::string qq;        // empty when none
    std::string extra8;    // service text, carried for the detail view
    std::string extra9;    // service text, carried for the detail view
    std::string poster;    // member id; "0" or empty for a non-member
    std::string company;
    std::string closed;    // "1" when the deal is closed
    std::string time;      // "Y-M-D h:m:s", leading zeros optional

    bool operator==(const FeedRecord&) const = default;
};

inline constexpr int kFeedRecordFields = 14;

constexpr int kFeedColumns = 19;
using FeedRow = std::array<std::string, kFeedColumns>;

// Only the icon columns and the display text are visible; the rest are data
// the commands read back. Icon columns hold the image number as decimal text.
enum FeedColumn : int {
    kColId = 0,
    kColCode,
    kColKindText,
    kColContent,
    kColContact,
    kColPoster,
    kColTime,
    kColKindIcon,
    kColDisplay,
    kColNetPhone,
    kColChatIcon,
    kColQqIcon,
    kColNetPhoneIcon,
    kColClosed,
    kColQq,
    kColCompany,
    kColExtra8,
    kColExtra9,
    kColClass,
};

// Inline colour markers of the display text. Each is one double-byte GBK
// character on the wire; inside the program they are these UTF-8 characters.
// The cell renderer switches colour at a marker and does not draw it.
inline constexpr std::string_view kMarkContact = "\xCE\xA8";    // Ψ  contact / hint
inline constexpr std::string_view kMarkNotice = "\xCE\x9E";     // Ξ  closed / deleted
inline constexpr std::string_view kMarkTime = "\xCE\xB4";       // δ  short time
inline constexpr std::string_view kMarkService = "\xCE\xB6";    // ζ  service texts
inline constexpr std::string_view kMarkHighlight = "\xCE\xB7";  // η  search keyword
inline constexpr std::string_view kMarkEnd = "\xC2\xA7";        // §  back to normal

struct FeedMarkerColour {
    std::string_view marker;
    int red, green, blue;
};
// The colour each marker starts; kMarkEnd returns to the cell's own colour.
inline constexpr std::array<FeedMarkerColour, 5> kFeedMarkerColours{{
    {kMarkContact, 128, 0, 0},
    {kMarkNotice, 0, 0, 255},
    {kMarkTime, 128, 128, 128},
    {kMarkService, 33, 151, 33},
    {kMarkHighlight, 255, 0, 0},
}};

// A display text as a person would read or paste it: the colour markers
// taken out, everything else kept.
std::string PlainText(std::string_view displayText);

// The fourteen fields joined by "||" (the record as a page carries it,
// without the closing "@@").
std::string SerializeRecord(const FeedRecord& record);

// Id lists: entries "B" + id + "E" joined by "|". The delimiters keep 98 from
// matching B198E. An empty id is never listed.
bool IsListed(std::string_view list, std::string_view id);
void AppendListed(std::string& list, std::string_view id);

}  // namespace tarvo
