/*
 * Holds the composers' option lists as constexpr arrays of string views. They are handed out as
 * spans over that static storage, so the views stay valid for the life of the program. Each resend
 * table pairs a label with its number, and the index functions search those tables by number. The
 * kind tests accept the long-term kinds as well as the two that Kinds offers.
 */
#include "core/publish/ComposerLists.h"

#include <array>

namespace tarvo::composer {
namespace {

// Only the immediate kinds are offered. The long-term ones are recognised by IsCargoKind and
// IsVehicleKind but never listed.
constexpr std::array<std::string_view, 2> kKinds{kKindCargo, kKindVehicle};

// The leading empty entry lets a control show no choice. Units, PriceUnits and AxleTypes have no
// such entry, so their first item is a real value.
constexpr std::array<std::string_view, 54> kGoods{
    "", "整车", "零担", "重货", "抛货", "设备", "配件", "珍珠沙", "珍珠岩粉", "保温板", "助滤剂",
    "闭孔珍珠岩", "珠光沙", "白土", "树苗", "茶籽", "板栗", "钢材", "木材", "花生米", "花生果",
    "大米", "食品", "药材", "饮料", "水果", "家具", "石粉", "袋装重货", "散装整货", "电器",
    "钢铁", "化肥", "化工产品", "建材", "矿产", "粮食", "煤炭", "普货", "牲畜", "蔬菜",
    "铁粉", "危险品", "烟花", "医药", "自带棉被", "米糠", "花树", "保温沙浆", "沸石粉", "板粟",
    "茶叶", "蜂蜜", "压缩麦草"};

constexpr std::array<std::string_view, 17> kBodyTypes{
    "", "高栏", "中栏", "低栏", "平板", "高低板", "保温", "半封闭", "全封闭", "集装箱",
    "冷藏", "自卸", "水泥搅拌", "油罐", "配货", "危险品运输", "特种运输"};

// "随时装车" is in the list twice, as it always was.
constexpr std::array<std::string_view, 18> kNotes{
    "", "急走", "高价急走", "马上装车", "随时装车", "今天定车 明天装货", "今天定车 后天装货",
    "运价好商量", "有车报价", "货在本站", "货主在本站", "随时装车", "货到付款", "预付全款",
    "回单结运费", "要押回单", "雨雪天可装车", "老板跟车"};

constexpr std::array<std::string_view, 8> kUnits{"吨", "方", "件", "车", "个", "部", "台", "公斤"};

constexpr std::array<std::string_view, 17> kPriceUnits{
    "吨", "方", "件", "车", "米", "个", "元", "部", "台", "长", "宽", "高", "半", "多台", "每吨",
    "公斤", "立方米"};

constexpr std::array<std::string_view, 5> kVehicleCounts{"", "1", "2", "3", "多"};

constexpr std::array<std::string_view, 17> kLengths{
    "", "5.8", "6", "6.3", "6.5", "7", "7.2", "7.8", "8", "8.8", "9", "9.6", "12.5", "13", "15", "16", "17"};

constexpr std::array<std::string_view, 12> kAxleTypes{
    "车", "单车", "前四后四", "前四后六", "前四后八", "前四后十", "前四后十二", "一托二", "一托三",
    "二托二", "二托三", "后八轮"};

// Labels and values must agree, because callers find an entry by its value: an interval of 10
// minutes is index 4, the entry labelled for 10 minutes.
constexpr std::array<ResendChoice, 8> kIntervals{{
    {"不自动重发", 0},
    {"每 1分钟重发一次", 1},
    {"每 3分钟重发一次", 3},
    {"每 5分钟重发一次", 5},
    {"每10分钟重发一次", 10},
    {"每20分钟重发一次", 20},
    {"每30分钟重发一次", 30},
    {"每60分钟重发一次", 60},
}};

constexpr std::array<ResendChoice, 8> kCounts{{
    {"一共重发 1次", 1},
    {"一共重发 3次", 3},
    {"一共重发 5次", 5},
    {"一共重发 8次", 8},
    {"一共重发 10次", 10},
    {"一共重发 20次", 20},
    {"一共重发 30次", 30},
    {"一共重发 50次", 50},
}};

// Linear scan that returns the first entry whose value matches. For example, ResendCountIndex(8)
// gives 3, while ResendCountIndex(7) gives -1 because no count entry holds 7.
int IndexOf(std::span<const ResendChoice> choices, int value) {
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == value) return static_cast<int>(i);
    return -1;
}

}  // namespace

std::span<const std::string_view> Kinds() { return kKinds; }
// Either the offered word or the long-term word counts, compared as exact text.
bool IsCargoKind(std::string_view kind) { return kind == kKindCargo || kind == kKindLongCargo; }
bool IsVehicleKind(std::string_view kind) { return kind == kKindVehicle || kind == kKindLongVehicle; }

std::span<const std::string_view> Goods() { return kGoods; }
std::span<const std::string_view> BodyTypes() { return kBodyTypes; }
std::span<const std::string_view> Notes() { return kNotes; }
std::span<const std::string_view> Units() { return kUnits; }
std::span<const std::string_view> PriceUnits() { return kPriceUnits; }
std::span<const std::string_view> VehicleCounts() { return kVehicleCounts; }
std::span<const std::string_view> Lengths() { return kLengths; }
std::span<const std::string_view> AxleTypes() { return kAxleTypes; }

std::span<const ResendChoice> ResendIntervals() { return kIntervals; }
std::span<const ResendChoice> ResendCounts() { return kCounts; }
int ResendIntervalIndex(int minutes) { return IndexOf(kIntervals, minutes); }
int ResendCountIndex(int count) { return IndexOf(kCounts, count); }

}  // namespace tarvo::composer
