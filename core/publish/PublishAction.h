#pragma once
// The checks of the composers' "发布" and the PendingPosting it fills.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/publish/ContactLine.h"
#include "core/publish/PendingPosting.h"

namespace tarvo {

struct UserProfile;

// What a composer holds when "发布" is pressed.
struct ComposerInput {
    ComposerKind composer = ComposerKind::Phrase;
    std::string kind;       // "即时货源", "即时车源" (or a long-term kind)
    std::string text;       // the editor's text
    std::string startCity;  // the departure city list's selection
    std::string oldId;      // the hidden old-posting id
    ContactChoice contacts;
};

struct PrepareResult {
    // Set when the posting may go to the submission.
    std::optional<PendingPosting> posting;
    // Shown when not empty; the quick composer stops silently on an empty
    // text, its generator has already said why.
    std::string message;
};

namespace publish_messages {
inline constexpr std::string_view kNoPermission = "对不起，您暂时没有权限使用该发布功能";
inline constexpr std::string_view kEmpty = "      发布信息内容不能为空      ";
inline constexpr std::string_view kTooLong = "      发布信息内容太长,请精简后再发      ";
inline constexpr std::string_view kNoVehicleRight = "对不起,您没有权限发布车源信息!";
inline constexpr std::string_view kNoCargoRight = "对不起,您没有权限发布货源信息!";
inline constexpr std::string_view kPublished = "发布信息成功! 您可以继续发布您的其他货源或车源信息";
}  // namespace publish_messages

// Characters of a UTF-8 text, a double-byte character counting one: the
// unit of the member's maximum content length.
std::size_t CharacterCount(std::string_view utf8);

// Runs the checks in order (permission, empty text, length, the member
// type's right to the kind) and fills the PendingPosting.
PrepareResult PreparePosting(const ComposerInput& input, const UserProfile& member);

}  // namespace tarvo
