/*
 * Builds the quick composer's posting text from the pickers and the structured rows. Generate
 * first records the chosen arrival through AddArrival, which keeps arrivals_ free of repeats and
 * makes lastArrival_ the one the text is for. It then joins the departure and lastArrival_ into a
 * route and hands it to CargoText or VehicleText, as the kind says. Both lists stay filled across
 * calls until Clear empties them.
 */
#include "core/publish/QuickGenerator.h"

#include <algorithm>

#include "core/account/UserProfile.h"
#include "core/publish/ComposerLists.h"

namespace tarvo {

std::string CutAtProvinceSuffix(std::string_view province) {
    const auto at = province.find("省");
    return std::string(at == std::string_view::npos ? province : province.substr(0, at));
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    std::string out;
    std::size_t pos = 0;
    // Each search starts after the previous hit, so hits never overlap and the result is not
    // scanned again: "货货货" with "货货" gives "货货", not "货".
    for (std::size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, pos)) {
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string BuildRoute(const RegionChoice& departure, const std::string& arrival) {
    const std::string province = CutAtProvinceSuffix(departure.province);
    const std::string& county = departure.county;
    if (!county.empty() && county != composer::kQuickCountyPlaceholder && county != departure.city)
        return province + departure.city + county + "->" + arrival;
    return province + departure.city + "->" + arrival;
}

std::string CargoText(const std::string& route, const CargoFields& c) {
    std::string have = "有" + c.goods;
    if (!c.quantity.empty()) have += c.quantity + c.unit;
    // Collapses a "货" doubled where two joined fields each supply it.
    have = ReplaceAll(have, "货货", "货");

    std::string want = "求";
    if (!c.vehicleCount.empty()) want += c.vehicleCount + "辆";
    if (!c.length.empty()) want += c.length + "米";
    want += c.body;
    // The template always adds "车", so a body such as "平板车" would give "平板车车"; this turns it back
    // into "平板车".
    want = ReplaceAll(want + "车", "车车", "车");

    std::string terms;
    if (!c.price.empty()) terms = c.price + "元/" + c.priceUnit;
    if (!c.note.empty()) terms += "," + c.note;

    std::string text = route + "," + have + "," + want;
    if (!terms.empty()) text += "," + terms;
    // An empty field leaves two commas together: with no price but a note, terms is ",note", and
    // the text gets ",,note", which becomes ",note".
    return ReplaceAll(text, ",,", ",");
}

std::string VehicleText(const std::string& route, const VehicleFields& v, const UserProfile& member) {
    std::string text;
    // Member type 2 takes the vehicle from the profile and ignores every field of the vehicle row.
    if (member.memberType == 2) {
        std::string car = member.vehicleDescription1 + " " + member.vehicleDescription2 + " " +
                          member.vehicleDescription3 + " " + member.vehicleLength + "米";
        if (!member.vehicleLoad.empty()) car += " 载重" + member.vehicleLoad + "吨";
        // A profile length that already ends in "米" would give "米米"; this collapses it.
        text = route + "," + ReplaceAll(car, "米米", "米");
    } else {
        std::string have = "有";
        if (!v.length.empty()) have += v.length + "米";
        have += v.body + v.axle;
        have = ReplaceAll(have, "车车", "车");
        if (!v.count.empty()) have += v.count + "辆";

        std::string want = "求";
        if (!v.quantity.empty()) want += v.quantity + v.unit;
        want = ReplaceAll(want + v.goods, "货货", "货");
        text = route + "," + have + "," + want;
    }
    return ReplaceAll(text, ",,", ",");
}

bool QuickGenerator::AddArrival(const RegionChoice& arrival) {
    // Returns before lastArrival_ is touched, so an arrival added earlier still stands.
    if (arrival.city == composer::kQuickCityPlaceholder) return false;
    std::string text = CutAtProvinceSuffix(arrival.province) + arrival.city;
    if (arrival.county != composer::kQuickCountyPlaceholder) text += arrival.county;
    if (std::find(arrivals_.begin(), arrivals_.end(), text) == arrivals_.end()) arrivals_.push_back(text);
    // The arrival on screen is the one the member means, also when it was
    // added once before and another one since.
    lastArrival_ = std::move(text);
    return true;
}

void QuickGenerator::Clear() {
    arrivals_.clear();
    lastArrival_.clear();
}

QuickGenerator::Outcome QuickGenerator::Generate(const std::string& kind, const RegionChoice& departure,
                                                 const RegionChoice& arrival, const CargoFields& cargo,
                                                 const VehicleFields& vehicle, const UserProfile& member) {
    Outcome out;
    // A placeholder city does not end Generate: with an earlier arrival still in lastArrival_,
    // both arrivalCityMissing and text are set.
    out.arrivalCityMissing = !AddArrival(arrival);
    if (lastArrival_.empty()) {
        out.noArrival = true;
        return out;
    }
    const std::string route = BuildRoute(departure, lastArrival_);
    // A kind that is neither cargo nor vehicle leaves text empty.
    if (composer::IsCargoKind(kind)) {
        out.text = CargoText(route, cargo);
    } else if (composer::IsVehicleKind(kind)) {
        out.text = VehicleText(route, vehicle, member);
    }
    return out;
}

}  // namespace tarvo
