/*
 * Keeps the chosen cities in a vector that Add, RemoveAt and Clear edit. Joined turns them into
 * the stored "+"-joined value, and Split turns it back. The list lookups and the settings reads
 * and writes are passed through to RegionCatalogue and ProfileFile.
 */
#include "core/prefs/MultiAreaChoice.h"

#include <algorithm>

#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"
#include "core/regions/RegionCatalogue.h"

namespace tarvo {

MultiAreaChoice::AddResult MultiAreaChoice::Add(const std::string& city) {
    if (city.empty()) return AddResult::NoCity;
    // The checks run in this order, so a city already in a full list reports AlreadyChosen rather
    // than Full.
    if (std::find(cities_.begin(), cities_.end(), city) != cities_.end()) return AddResult::AlreadyChosen;
    if (cities_.size() >= kMaxCities) return AddResult::Full;
    cities_.push_back(city);
    return AddResult::Added;
}

bool MultiAreaChoice::RemoveAt(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= cities_.size()) return false;
    cities_.erase(cities_.begin() + index);
    return true;
}

std::string MultiAreaChoice::Joined() const {
    std::string joined;
    for (const auto& city : cities_) {
        if (!joined.empty()) joined += kSeparator;
        joined += city;
    }
    return joined;
}

std::vector<std::string> MultiAreaChoice::Provinces() { return RegionCatalogue::ProvinceList(ProvinceListId::MultiArea); }

std::vector<std::string> MultiAreaChoice::CitiesOf(const std::string& province) {
    return RegionCatalogue::ChildrenOf(RegionTableId::CityMunicipalityFull, province);
}

std::vector<std::string> MultiAreaChoice::Split(const std::string& value) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The bound is inclusive so that a piece ending the string is still taken. For "北京市++天津市+" the
    // empty pieces between and after the separators are skipped, giving two cities; "" gives none.
    while (start <= value.size()) {
        std::size_t end = value.find(kSeparator, start);
        if (end == std::string::npos) end = value.size();
        if (end > start) pieces.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string MultiAreaChoice::ReadStored(const ProfileFile& settings) {
    return settings.Read(settings::kSectionSetting, settings::kKeyMutiArea, settings::kDefaultMutiArea);
}

bool MultiAreaChoice::WriteStored(ProfileFile& settings, const std::string& value) {
    return settings.Write(settings::kSectionSetting, settings::kKeyMutiArea, value);
}

}  // namespace tarvo
