/*
 * Joins a record into its "||"-separated wire form, strips the inline colour markers from a
 * display text, and keeps the "B<id>E" id lists behind the deleted and closed lists.
 */
#include "core/feed/FeedRecord.h"

namespace tarvo {

std::string SerializeRecord(const FeedRecord& r) {
    // The array order is the wire order. The loop writes "||" only before fields 1 to 13, so the
    // time field closes the record with no separator after it. Example: id "5" with every other
    // field empty gives "5" followed by thirteen "||".
    const std::string* fields[kFeedRecordFields] = {
        &r.id,     &r.code,   &r.kind,   &r.cls,    &r.content, &r.contact, &r.netPhone,
        &r.qq,     &r.extra8, &r.extra9, &r.poster, &r.company, &r.closed,  &r.time};
    std::string out;
    for (int i = 0; i < kFeedRecordFields; ++i) {
        if (i > 0) out += "||";
        out += *fields[i];
    }
    return out;
}

std::string PlainText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool marker = false;
        for (const auto& m : kFeedMarkerColours) {
            // compare clips its count to the bytes left, so a marker cut off at the end of the
            // text does not match. A matched marker is skipped whole, so its multi-byte sequence
            // is never split.
            if (text.compare(i, m.marker.size(), m.marker) == 0) {
                i += m.marker.size();
                marker = true;
                break;
            }
        }
        if (marker) continue;
        if (text.compare(i, kMarkEnd.size(), kMarkEnd) == 0) {
            i += kMarkEnd.size();
            continue;
        }
        // Any other byte is copied one at a time, so other UTF-8 characters pass through
        // unchanged.
        out += text[i++];
    }
    return out;
}

// Searching for the delimited entry makes only a whole id match.
static std::string ListEntry(std::string_view id) {
    std::string entry = "B";
    entry += id;
    entry += 'E';
    return entry;
}

bool IsListed(std::string_view list, std::string_view id) {
    if (id.empty()) return false;
    return list.find(ListEntry(id)) != std::string_view::npos;
}

void AppendListed(std::string& list, std::string_view id) {
    if (id.empty()) return;
    // The "|" goes only between entries, so the first entry has none before it.
    if (!list.empty()) list += '|';
    list += ListEntry(id);
}

}  // namespace tarvo
