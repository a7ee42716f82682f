/*
 * Supplies the consolidation composer's option lists and turns its structured fields into one
 * posting line. It also checks a composed text against the member's rights before building the
 * posting that is sent. GenerateConsolidationText needs both cities and joins the other fields in
 * a fixed order. PrepareConsolidationPosting runs its checks in turn, from permission through
 * length to member type, and stops at the first failure with a message. When every check passes it
 * fills a PendingPosting, using the same bulk test that IsBulkPosting exposes.
 */
#include "core/publish/ConsolidationPosting.h"

#include <array>

#include "core/account/UserProfile.h"
#include "core/publish/ContactLine.h"

namespace tarvo {
namespace consolidation {
namespace {

// Empty first entries in Marriages, ContainerTypes and Modes stand for no choice. Times, Movements
// and ContainerLoads always hold a value.
constexpr std::array<std::string_view, 2> kKinds{kKindCargo, kKindBulk};
constexpr std::array<std::string_view, 4> kTimes{"现在", "今天", "明天", "后天"};
constexpr std::array<std::string_view, 5> kMarriages{"", "嫁", "娶", "外派", "嫁娶"};
constexpr std::array<std::string_view, 3> kMovements{"进", "提", "还"};
constexpr std::array<std::string_view, 6> kContainerTypes{"", "大箱", "小箱", "20", "40", "45"};
constexpr std::array<std::string_view, 6> kContainerLoads{"重箱", "轻箱", "空箱", "冷藏箱", "超高箱", "超重箱"};
constexpr std::array<std::string_view, 15> kModes{"",       "拼进",     "拼出",     "外发",     "急拼",
                                                  "急发",   "双拖",     "单拖",     "摆尾",     "要锁",
                                                  "转关",   "嫁娶都可", "高价外发", "现金外发", "高价急发"};

}  // namespace

std::span<const std::string_view> Kinds() { return kKinds; }
std::span<const std::string_view> Times() { return kTimes; }
std::span<const std::string_view> Marriages() { return kMarriages; }
std::span<const std::string_view> Movements() { return kMovements; }
std::span<const std::string_view> ContainerTypes() { return kContainerTypes; }
std::span<const std::string_view> ContainerLoads() { return kContainerLoads; }
std::span<const std::string_view> Modes() { return kModes; }

}  // namespace consolidation

namespace {

// The search resumes after the inserted text, so a replacement that itself contains `from` cannot
// loop forever.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// An empty value adds neither itself nor its unit suffix, so an unset weight leaves no bare "吨".
void AppendWhenSet(std::string& out, const std::string& value, std::string_view suffix = {}) {
    if (value.empty()) return;
    out += value;
    out += suffix;
}

}  // namespace

ConsolidationText GenerateConsolidationText(const ConsolidationFields& f) {
    ConsolidationText out;
    // The pickup city is checked first, so when both cities are empty only pickupCityMissing is
    // set and the text stays empty.
    if (f.pickupCity.empty()) {
        out.pickupCityMissing = true;
        return out;
    }
    if (f.destinationCity.empty()) {
        out.destinationCityMissing = true;
        return out;
    }
    // The core of the line, in reading order: time "明天", pickup "宁波", movement "进" and destination
    // "上海" give "明天宁波进上海".
    std::string text = f.time + f.marriage + f.pickupCity + f.pickupCounty + f.movement + f.destinationCity +
                       f.destinationCounty;
    AppendWhenSet(text, f.containerType);
    AppendWhenSet(text, f.containerCount, "个");
    // Customs and packing go in as they are, with no suffix.
    text += f.customs;
    AppendWhenSet(text, f.load);
    AppendWhenSet(text, f.weight, "吨");
    text += f.packing;
    AppendWhenSet(text, f.mode);
    AppendWhenSet(text, f.price, "元");
    ReplaceAll(text, ",,", ",");
    out.text = std::move(text);
    return out;
}

// A posting is bulk when its kind says so or when its text contains the bulk word anywhere.
bool IsBulkPosting(std::string_view kind, std::string_view text) {
    return kind == consolidation::kKindBulk || text.find(consolidation::kKindBulk) != std::string_view::npos;
}

PrepareResult PrepareConsolidationPosting(const ComposerInput& input, const UserProfile& member) {
    using namespace publish_messages;
    PrepareResult out;
    if (member.publishPermission == 0) {
        out.message = kNoPermission;
        return out;
    }
    // Empty text returns with neither a message nor a posting.
    if (input.text.empty()) return out;  // silently
    // A positive limit is counted in characters, and reaching it fails: with maxContentLength 200,
    // 199 characters pass and 200 are refused. A limit of zero or less means no limit.
    if (member.maxContentLength > 0 &&
        CharacterCount(input.text) >= static_cast<std::size_t>(member.maxContentLength)) {
        out.message = kTooLong;
        return out;
    }
    // The contact line and signature are built before the member-type checks, but they are used
    // only when a posting results.
    const std::string contactLine = BuildContactLine(member, input.contacts, ComposerKind::Consolidation);
    const std::string signature = BuildSignature(member, input.contacts, contactLine);

    const bool bulk = IsBulkPosting(input.kind, input.text);
    // Member type 1 may post only cargo and type 2 only bulk; any other type passes both checks.
    if (member.memberType == 1 && bulk) {
        out.message = consolidation::kNoBulkRight;
        return out;
    }
    if (member.memberType == 2 && !bulk) {
        out.message = kNoCargoRight;
        return out;
    }

    PendingPosting p;
    p.oldId = input.oldId;
    p.ownCity = member.ownCity;
    p.startCity = input.startCity;
    p.content = input.text;
    p.flag = std::to_string(member.memberId);
    p.signature = signature;
    // Type "1" marks bulk and "0" marks cargo, while infoType is always "1" here. The history line
    // puts the kind word and a full-width colon before the text.
    p.type = bulk ? "1" : "0";
    p.infoType = "1";
    p.historyLine = std::string(bulk ? consolidation::kKindBulk : consolidation::kKindCargo) + "：" + input.text;
    out.posting = std::move(p);
    return out;
}

}  // namespace tarvo
