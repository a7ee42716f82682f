#pragma once
// The fixed lists and texts of the two publish composers: the information
// kinds, the structured fields of the quick composer, the auto-resend
// choices and the region-picker placeholders. The dialogs fill their
// controls from these tables.
#include <span>
#include <string_view>

namespace tarvo::composer {

// ---- Information kind ---------------------------------------------------
inline constexpr std::string_view kKindCargo = "即时货源";
inline constexpr std::string_view kKindVehicle = "即时车源";
// Not offered by the list, but understood wherever a kind is read.
inline constexpr std::string_view kKindLongCargo = "长期货源";
inline constexpr std::string_view kKindLongVehicle = "长期车源";
std::span<const std::string_view> Kinds();  // the two offered kinds
bool IsCargoKind(std::string_view kind);
bool IsVehicleKind(std::string_view kind);

// ---- Quick composer fields ----------------------------------------------
std::span<const std::string_view> Goods();         // 54, the first empty
std::span<const std::string_view> BodyTypes();     // 17, the first empty
std::span<const std::string_view> Notes();         // 18, the first empty
std::span<const std::string_view> Units();         // 吨 方 件 车 个 部 台 公斤
std::span<const std::string_view> PriceUnits();    // 17
std::span<const std::string_view> VehicleCounts(); // "", 1, 2, 3, 多
std::span<const std::string_view> Lengths();       // "", 5.8 ... 17
std::span<const std::string_view> AxleTypes();     // 12
// Put into both goods fields when the quick composer opens.
inline constexpr std::string_view kDefaultGoods = "普货";

// ---- Region pickers -----------------------------------------------------
inline constexpr std::string_view kQuickCityPlaceholder = "请选择地级市";
inline constexpr std::string_view kQuickCountyPlaceholder = "请选择县级市";
inline constexpr std::string_view kPhraseCityPlaceholder = "地级市";
inline constexpr std::string_view kPhraseCountyPlaceholder = "市、县级市、县";

// ---- Auto-resend --------------------------------------------------------
struct ResendChoice {
    std::string_view text;
    int value;  // minutes for an interval, sends for a count
};
std::span<const ResendChoice> ResendIntervals();  // "不自动重发" (0) first
std::span<const ResendChoice> ResendCounts();     // "一共重发 1次" ... "一共重发 50次"
// What a composer selects when it opens, and the count an interval choice selects.
inline constexpr int kDefaultResendInterval = 10;
inline constexpr int kDefaultResendCount = 10;
// Index in ResendIntervals()/ResendCounts() of a value; -1 when none has it.
int ResendIntervalIndex(int minutes);
int ResendCountIndex(int count);

// ---- Notice lines ---------------------------------------------------------
inline constexpr std::string_view kNotice1 = "注意：";
inline constexpr std::string_view kNotice2 = "您应保证发布信息内容的真实性，并确保不违背相关的法规。";
inline constexpr std::string_view kNotice3 = "如果不符合以上条件，您可能要负担相应的法律责任。";
inline constexpr std::string_view kQuickNotice = "车主会员选好出发到达城市，直接发布!";

}  // namespace tarvo::composer
