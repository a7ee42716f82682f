#pragma once
// What a search dialog needs of the main window: the settings file (for the
// keyword history), where a search starts from, and where a search goes.
#include <functional>

#include "core/search/SearchForms.h"
#include "core/search/SearchRequest.h"

namespace tarvo {

class ProfileFile;

struct SearchDialogContext {
    ProfileFile* settings = nullptr;
    // Read when the dialog opens and again at every search.
    std::function<SearchOriginInputs()> origin;
    // Stores the search as the current one and shows its results.
    std::function<void(const SearchRequest&)> submit;
};

}  // namespace tarvo
