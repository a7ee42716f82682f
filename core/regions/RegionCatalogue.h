#pragma once
// The built-in region tables: provinces, cities, counties and telephone area
// codes. A region is known by its name text, so every table is held in the
// written form its pickers show and send ("湖北省" here, "湖北" there). The
// data is generated into RegionTables.cpp by tools/regions/.
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// One (parent name, child name) row; in the area-code table the child is the
// code. Both point into constant data that lives as long as the program.
struct RegionPair {
    std::string_view parent;
    std::string_view child;
};

enum class RegionTableId {
    Publish,               // province -> city short name; city -> county full name
    PublishPhraseDialog,   // the same without 河北省 -> 康保
    CityShort,             // "山东" -> "济宁"; "北京" -> "北京" (main window tree)
    CityMunicipalityFull,  // "山东" -> "济宁"; "北京" -> "北京市" (multi-area customisation)
    CitySearch,            // "山东省" -> capital first; "北京" -> "北京市" (route search)
    CityRegistration,      // "山东省" -> capital first; "北京" -> "北京" (registration)
    ShortCounty,           // "山东省" -> "济南"; "北京市" -> "北京"; "济宁" -> "嘉祥"
    AreaCode,              // place full name -> telephone area code
};

// Whose list of top-level names.
enum class ProvinceListId {
    Publish,       // publish dialogs: "北京", "湖北省", ...
    MainTree,      // main window region tree: "北京", "湖北", ...
    MultiArea,     // multi-area customisation
    Search,        // search dialog with county list: "北京市", "山东省", ...
    RouteSearch,   // route search: "全国" first
    Registration,  // registration
};

class RegionCatalogue {
public:
    // Every row of a table in table order.
    static const std::vector<RegionPair>& Table(RegionTableId table);

    // Children of a parent in table order: nothing sorted, nothing merged.
    // Unknown parents give an empty list.
    static std::vector<std::string> ChildrenOf(RegionTableId table, std::string_view parent);

    // A picker's top-level names in display order.
    static std::vector<std::string> ProvinceList(ProvinceListId consumer);

    // Code of the first place whose name contains the text ("张掖" finds
    // "张掖市"); empty when none does, and for an empty text.
    static std::string AreaCodeOf(std::string_view place);

    // Whether a picker item is the member's own province or city: equal, or
    // containing it ("湖北省" for "湖北", "北京市" for "北京"). An empty own
    // value matches nothing.
    static bool MatchesOwnRegion(std::string_view item, std::string_view own);
};

}  // namespace tarvo
