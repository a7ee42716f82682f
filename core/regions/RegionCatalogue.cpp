#include "core/regions/RegionCatalogue.h"

#include <array>
#include <unordered_map>

#include "core/regions/RegionTables.h"

namespace tarvo {
namespace {

constexpr std::size_t kTableCount = static_cast<std::size_t>(RegionTableId::AreaCode) + 1;

// The phrase-keyboard publish dialog has always carried the publish table
// without this one row.
constexpr RegionPair kMissingFromPhraseCopy{"河北省", "康保"};

struct TableIndex {
    std::vector<RegionPair> rows;
    std::unordered_map<std::string_view, std::vector<std::string_view>> children;
};

struct Catalogue {
    std::array<TableIndex, kTableCount> tables;

    Catalogue() {
        for (std::size_t i = 0; i < kTableCount; ++i) {
            auto id = static_cast<RegionTableId>(i);
            auto rows = regiondata::GeneratedTable(id);
            tables[i].rows.assign(rows.begin(), rows.end());
        }
        auto& publish = tables[static_cast<std::size_t>(RegionTableId::Publish)].rows;
        auto& phrase = tables[static_cast<std::size_t>(RegionTableId::PublishPhraseDialog)].rows;
        phrase.reserve(publish.size());
        for (const RegionPair& row : publish) {
            if (row.parent == kMissingFromPhraseCopy.parent && row.child == kMissingFromPhraseCopy.child)
                continue;
            phrase.push_back(row);
        }
        for (TableIndex& table : tables) {
            for (const RegionPair& row : table.rows)
                table.children[row.parent].push_back(row.child);
        }
    }
};

// Built on first use; the function-local static makes that safe from any
// thread.
const Catalogue& Instance() {
    static const Catalogue catalogue;
    return catalogue;
}

const TableIndex& IndexOf(RegionTableId id) {
    auto i = static_cast<std::size_t>(id);
    if (i >= kTableCount) {
        static const TableIndex empty;
        return empty;
    }
    return Instance().tables[i];
}

}  // namespace

const std::vector<RegionPair>& RegionCatalogue::Table(RegionTableId table) {
    return IndexOf(table).rows;
}

std::vector<std::string> RegionCatalogue::ChildrenOf(RegionTableId table, std::string_view parent) {
    const auto& children = IndexOf(table).children;
    auto it = children.find(parent);
    if (it == children.end())
        return {};
    return {it->second.begin(), it->second.end()};
}

std::vector<std::string> RegionCatalogue::ProvinceList(ProvinceListId consumer) {
    auto names = regiondata::GeneratedProvinceList(consumer);
    return {names.begin(), names.end()};
}

std::string RegionCatalogue::AreaCodeOf(std::string_view place) {
    // An empty text is contained in every name; it would hand out 北京's code
    // to a member whose city is unknown.
    if (place.empty())
        return {};
    // The first row containing the text wins, so this stays a scan in table
    // order (a few hundred rows, run when a picker changes).
    for (const RegionPair& row : Table(RegionTableId::AreaCode)) {
        if (row.parent.find(place) != std::string_view::npos)
            return std::string(row.child);
    }
    return {};
}

bool RegionCatalogue::MatchesOwnRegion(std::string_view item, std::string_view own) {
    if (own.empty())
        return false;
    return item.find(own) != std::string_view::npos;
}

}  // namespace tarvo
