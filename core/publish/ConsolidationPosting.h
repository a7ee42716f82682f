#pragma once
// Container-consolidation ("拼箱") postings: the lists of their composer,
// the text "自动生成" writes from the pick-up point, destination, container
// and terms, and the checks of their "发布".
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/publish/PublishAction.h"

namespace tarvo {

struct UserProfile;

namespace consolidation {

inline constexpr std::string_view kKindCargo = "货源";
inline constexpr std::string_view kKindBulk = "散货";
std::span<const std::string_view> Kinds();         // 货源, 散货
std::span<const std::string_view> Times();         // 现在 今天 明天 后天
std::span<const std::string_view> Marriages();     // (empty) 嫁 娶 外派 嫁娶
std::span<const std::string_view> Movements();     // 进 提 还
std::span<const std::string_view> ContainerTypes();  // (empty) 大箱 小箱 20 40 45
std::span<const std::string_view> ContainerLoads();  // 重箱 ... 超重箱
std::span<const std::string_view> Modes();         // (empty) 拼进 ... 高价急发
inline constexpr std::string_view kDefaultTime = "今天";
inline constexpr std::string_view kDefaultMovement = "进";

inline constexpr std::string_view kCustomsDeclare = "报关";
inline constexpr std::string_view kCustomsClear = "清关";
inline constexpr std::string_view kPackingLoad = "装箱";
inline constexpr std::string_view kPackingUnload = "拆箱";

inline constexpr std::string_view kNoPickupCity = "请选择门点城市";
inline constexpr std::string_view kNoDestinationCity = "请选择目的城市";
inline constexpr std::string_view kNoBulkRight = "对不起,您没有权限发布散货信息!";

}  // namespace consolidation

// What the consolidation composer's pickers and fields hold.
struct ConsolidationFields {
    std::string time;           // 现在, 今天, 明天, 后天
    std::string marriage;       // 嫁/娶
    std::string pickupCity;     // 门点
    std::string pickupCounty;
    std::string movement;       // 进/提/还
    std::string destinationCity;
    std::string destinationCounty;
    std::string containerType;  // 箱型
    std::string containerCount; // "个"
    std::string customs;        // 报关, 清关 or empty
    std::string load;           // 箱重
    std::string weight;         // "吨"
    std::string packing;        // 装箱, 拆箱 or empty
    std::string mode;           // 拼进/拼出
    std::string price;          // "元"
};

struct ConsolidationText {
    std::optional<std::string> text;
    bool pickupCityMissing = false;       // "请选择门点城市"
    bool destinationCityMissing = false;  // "请选择目的城市"
};

// "自动生成": the route (time, 嫁/娶, pick-up city and county, 进/提/还,
// destination city and county; no provinces) and the details, without
// separators; every ",," becomes ",".
ConsolidationText GenerateConsolidationText(const ConsolidationFields& fields);

// Kind "散货", or any text with "散货" in it, is published as Type "1".
bool IsBulkPosting(std::string_view kind, std::string_view text);

// The checks of "发布" (permission, empty text silently, length, the member
// type's right to the kind) and the PendingPosting: the text alone as its
// content, information kind "1". `input.kind` is "货源" or "散货".
PrepareResult PrepareConsolidationPosting(const ComposerInput& input, const UserProfile& member);

}  // namespace tarvo
