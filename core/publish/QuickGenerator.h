#pragma once
// "自动生成" of the quick composer: the arrivals added so far and the
// posting text assembled from the route and the structured fields.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

struct UserProfile;

// The cargo row: "有" goods quantity unit, "求" count "辆" length "米" body
// "车", "说明" note, "价" price "元/" price unit.
struct CargoFields {
    std::string goods, quantity, unit;
    std::string vehicleCount, length, body;
    std::string note, price, priceUnit;
};

// The vehicle row: "有" length "米" body axle count "辆", "求" quantity unit goods.
struct VehicleFields {
    std::string length, body, axle, count;
    std::string quantity, unit, goods;
};

// A region as the three pickers show it.
struct RegionChoice {
    std::string province, city, county;
};

// "湖北省" -> "湖北": everything from "省" on goes; other names stay whole.
std::string CutAtProvinceSuffix(std::string_view province);
// Every non-overlapping `from`, left to right, becomes `to` (one pass).
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// The departure as the route writes it, then "->" and the arrival. A county
// that is the placeholder, empty or the city's own name is left out.
std::string BuildRoute(const RegionChoice& departure, const std::string& arrival);

std::string CargoText(const std::string& route, const CargoFields& cargo);
// A vehicle owner (member type 2) always offers the registered vehicle,
// whatever the row holds.
std::string VehicleText(const std::string& route, const VehicleFields& vehicle, const UserProfile& member);

class QuickGenerator {
public:
    // What pressing "自动生成" came to.
    struct Outcome {
        // The arrival city is still the placeholder: focus that list.
        bool arrivalCityMissing = false;
        // No arrival was ever added: focus the arrival province and say
        // "请选择添加 到达城市"; the editor keeps its text.
        bool noArrival = false;
        // The new editor text, when one was generated.
        std::optional<std::string> text;
    };

    static constexpr std::string_view kNoArrivalMessage = "请选择添加 到达城市";

    // Adds the chosen arrival (see AddArrival), then builds the text for the
    // last chosen arrival from the cargo or the vehicle row as the kind says.
    Outcome Generate(const std::string& kind, const RegionChoice& departure, const RegionChoice& arrival,
                     const CargoFields& cargo, const VehicleFields& vehicle, const UserProfile& member);

    // Province (cut at "省") + city, plus the county unless it is the
    // placeholder. Nothing happens while the city is the placeholder. An
    // arrival is listed once; the one chosen now is the one the text is for.
    // Returns false when the city was the placeholder.
    bool AddArrival(const RegionChoice& arrival);

    const std::vector<std::string>& Arrivals() const { return arrivals_; }
    const std::string& LastArrival() const { return lastArrival_; }
    // After a successful publish.
    void Clear();

private:
    std::vector<std::string> arrivals_;
    std::string lastArrival_;
};

}  // namespace tarvo
