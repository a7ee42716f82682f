#pragma once
// Access to the generated constant tables (RegionTables.cpp). Only
// RegionCatalogue uses this; everyone else goes through it.
#include "core/regions/RegionCatalogue.h"

#include <span>
#include <string_view>

namespace tarvo::regiondata {

// Rows as generated; empty for tables derived at run time.
std::span<const RegionPair> GeneratedTable(RegionTableId id);
std::span<const std::string_view> GeneratedProvinceList(ProvinceListId id);

}  // namespace tarvo::regiondata
