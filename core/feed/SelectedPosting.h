#pragma once
// The main window's copy of the grid row last double-clicked or right-clicked
// in any feed-like grid. The detail view, the social commands and the web
// tools read the posting from here, never from the grid, which may have
// rolled on in the meantime.
#include <string>

#include "core/feed/FeedRecord.h"

namespace tarvo {

struct SelectedPosting {
    std::string id;        // column 0
    std::string code;      // column 1
    std::string kindText;  // column 2: "货源", "车源", ...
    std::string content;   // column 3
    std::string contact;   // column 4
    std::string poster;    // column 5: poster's member id
    std::string time;      // column 6
    std::string netPhone;  // column 9
    std::string closed;    // column 13: "1" when the deal is closed
    std::string qq;        // column 14
    std::string company;   // column 15
    std::string extra8;    // column 16
    std::string extra9;    // column 17
    std::string cls;       // column 18

    // A blank row (nullptr) gives an empty posting.
    static SelectedPosting FromRow(const FeedRow* row);
    static SelectedPosting FromRow(const FeedRow& row) { return FromRow(&row); }

    // The columns above in their grid places; icons and display text empty.
    FeedRow ToRow() const;
    // As a record, the kind mapped back from the kind text.
    FeedRecord ToRecord() const;

    bool Empty() const { return id.empty(); }
    bool operator==(const SelectedPosting&) const = default;
};

}  // namespace tarvo
