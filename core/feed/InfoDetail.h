#pragma once
// What the detail view ("查看信息") shows of one posting and which of its
// buttons may act, decided from the selected posting when the view opens.
// The source line and the credit stars are worked out apart (CreditOf), on
// a worker of the view, as the view fills them after it has opened.
#include <string>

#include "core/feed/SelectedPosting.h"

namespace tarvo {

// The service hotline a guest sees instead of a poster's contact.
inline constexpr const char* kServiceHotline = "400-555-0188";
inline constexpr const char* kStaffSource = "人工/坐席";
inline constexpr const char* kStatusClosed = "已成交！";
inline constexpr const char* kStatusOpen = "未成交！";
inline constexpr const char* kStatusUnknown = "未知！";
inline constexpr const char* kMemberSourceTip = "点击查看会员资料";
// Pictures of the credit levels 1 to 6.
inline constexpr int kFirstCreditIcon = 228;
inline constexpr int kCreditLevels = 6;
// A level beyond this from the service shows this many stars: the line has
// room for a few, and a number like 1000000 must not become a million.
inline constexpr int kMaxCreditStars = 10;

enum class DetailStatus { kClosed, kOpen, kUnknown };

struct InfoDetail {
    std::string content;  // "%s:%s": kind text and posting text
    std::string contact;  // the contact text, or the hotline for a guest
    std::string city;     // column 1
    std::string time;     // column 6
    // The poster is a member (member id other than "0"): the source becomes
    // a link to the member page and the credit is shown, both from CreditOf.
    bool memberSource = false;
    DetailStatus status = DetailStatus::kUnknown;
    std::string statusText;

    // Buttons.
    bool collect = true;
    bool addFriend = true;
    bool chat = true;
    bool qq = true;
    bool netPhone = true;
    bool sms = true;
};

InfoDetail DescribePosting(const SelectedPosting& posting, bool guest);

struct PostingCredit {
    std::string source;  // "会员ID %s" with the poster's member number, or "人工/坐席"
    int level = 0;       // the credit level read as a number (empty: 3), kept within -1..kMaxCreditStars + 1
    std::string stars;   // "★" per level, none below 1, at most kMaxCreditStars
    int icon = 0;        // kFirstCreditIcon + level - 1 for levels 1 to 6, else 0 (none)
};

PostingCredit CreditOf(const SelectedPosting& posting);

}  // namespace tarvo
