/*
 * Copies the fourteen data columns of a grid row into a SelectedPosting and writes them back to
 * the same columns. The icon and display columns are neither read nor written, so a row rebuilt by
 * ToRow has them empty. ToRecord goes through ToRow and RecordFromRow.
 */
#include "core/feed/SelectedPosting.h"

#include "core/feed/FeedParser.h"

namespace tarvo {

SelectedPosting SelectedPosting::FromRow(const FeedRow* row) {
    SelectedPosting p;
    // With no row, every field stays empty, so Empty() reports true.
    if (row == nullptr) return p;
    const FeedRow& r = *row;
    p.id = r[kColId];
    p.code = r[kColCode];
    p.kindText = r[kColKindText];
    p.content = r[kColContent];
    p.contact = r[kColContact];
    p.poster = r[kColPoster];
    p.time = r[kColTime];
    p.netPhone = r[kColNetPhone];
    p.closed = r[kColClosed];
    p.qq = r[kColQq];
    p.company = r[kColCompany];
    p.extra8 = r[kColExtra8];
    p.extra9 = r[kColExtra9];
    p.cls = r[kColClass];
    return p;
}

FeedRow SelectedPosting::ToRow() const {
    FeedRow r;
    r[kColId] = id;
    r[kColCode] = code;
    r[kColKindText] = kindText;
    r[kColContent] = content;
    r[kColContact] = contact;
    r[kColPoster] = poster;
    r[kColTime] = time;
    r[kColNetPhone] = netPhone;
    r[kColClosed] = closed;
    r[kColQq] = qq;
    r[kColCompany] = company;
    r[kColExtra8] = extra8;
    r[kColExtra9] = extra9;
    r[kColClass] = cls;
    return r;
}

// Mapping the kind text back to a kind code is left entirely to RecordFromRow.
FeedRecord SelectedPosting::ToRecord() const { return RecordFromRow(ToRow()); }

}  // namespace tarvo
