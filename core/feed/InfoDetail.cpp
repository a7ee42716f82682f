/*
 * Works out what the detail view shows for a selected posting. DescribePosting picks the texts,
 * the deal status and which buttons are enabled. CreditOf builds the source line, the credit
 * level, its stars and its icon.
 */
#include "core/feed/InfoDetail.h"

#include <algorithm>

#include "core/net/Codecs.h"

namespace tarvo {

namespace {
// Only "0" counts as a non-member here, while HasMemberId also rejects an empty id. So an empty
// poster shows a member source and the open status, but offers no chat or add-friend.
bool IsMemberPoster(const std::string& poster) { return poster != "0"; }
bool HasMemberId(const std::string& poster) { return !poster.empty() && poster != "0"; }
}  // namespace

InfoDetail DescribePosting(const SelectedPosting& p, bool guest) {
    InfoDetail d;
    d.content = p.kindText + ":" + p.content;
    d.contact = guest ? std::string(kServiceHotline) : p.contact;
    d.city = p.code;
    d.time = p.time;
    d.memberSource = IsMemberPoster(p.poster);
    // A closed deal wins over the member check, so a member's closed posting shows the closed
    // status.
    if (p.closed == "1") {
        d.status = DetailStatus::kClosed;
        d.statusText = kStatusClosed;
    } else if (d.memberSource) {
        d.status = DetailStatus::kOpen;
        d.statusText = kStatusOpen;
    } else {
        d.status = DetailStatus::kUnknown;
        d.statusText = kStatusUnknown;
    }
    d.addFriend = d.chat = HasMemberId(p.poster);
    d.qq = !p.qq.empty();
    d.netPhone = !p.netPhone.empty();
    // A guest loses every button, collect and sms included; for anyone else those two keep their
    // default true.
    if (guest) d.collect = d.addFriend = d.chat = d.qq = d.netPhone = d.sms = false;
    return d;
}

PostingCredit CreditOf(const SelectedPosting& p) {
    PostingCredit c;
    if (!IsMemberPoster(p.poster)) {
        c.source = kStaffSource;
        return c;
    }
    c.source = "会员ID " + p.extra8;
    // Examples: empty extra9 gives level 3, three stars and icon 230. "8" gives eight stars and no
    // icon, since 8 is above kCreditLevels. "1000000" clamps to 11 and shows 10 stars. Non-digits
    // read as 0, which gives neither stars nor an icon.
    const long long level = p.extra9.empty() ? 3 : ToInt(p.extra9);
    c.level = static_cast<int>(std::clamp<long long>(level, -1, kMaxCreditStars + 1));
    for (int i = 0; i < std::min(c.level, kMaxCreditStars); ++i) c.stars += "★";
    if (c.level >= 1 && c.level <= kCreditLevels) c.icon = kFirstCreditIcon + c.level - 1;
    return c;
}

}  // namespace tarvo
