#pragma once
// Sending a posting to the service: `PublishPosting` for the composers (the
// interval between two publications, the service's answers as messages, the
// acceptance steps with the resend list) and `ResendPosting` for the resend
// scheduler (the same request, no interval, no messages, no resend step).
//
// Acceptance of a posting ("AddOK"): its new id and the service's version of
// its text are fetched, it is echoed at the top of the feed when it belongs
// to the listing on screen (an earlier copy of it leaves the grid), a row is
// written to the local history, and for a publication the pending resend
// entry is completed and appended.
//
// Threads: PublishPosting runs on the user-interface thread and blocks it for
// the exchange, as the composers expect. ResendPosting runs on the resend
// worker; the grid is only ever touched on the user-interface thread, so its
// echo goes through the Dispatcher.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/common/Effects.h"
#include "core/feed/FeedRecord.h"
#include "core/publish/PendingPosting.h"

namespace tarvo {

class FeedEngine;
class LocalDatabase;
class ResendList;
class Transport;
struct UserProfile;

namespace publish_messages {
inline constexpr std::string_view kNetworkFailed = "信息发送失败,请检查网络是否正常或与网管中心联系!";
inline constexpr std::string_view kDuplicate =
    "      相同信息不能重复发布    \n\n       请更改发布信息的内容!    ";
inline constexpr std::string_view kQuotaReached =
    "您今天发布的信息条数已经达到规定要求\n\n如果想增加发布的信息条数,请与管理员联系!";
// %d: the configured interval in seconds.
inline constexpr const char* kIntervalFormat = "您刚刚发布完信息,请 %d 秒后发布!";
inline constexpr std::string_view kResendListFull =
    "自动重发列表已满(最多200条),\n\n本条信息已经发布,但不会自动重发!";
}  // namespace publish_messages

// The listing the main window shows, as far as the echo cares.
struct ListingState {
    int mode = 1;          // 0 departure, 1 arrival, 2 a member's postings, 3 favourites, 4 consolidation, 8 recent
    int infoType = 8;      // 8 all, 0 cargo, 1 vehicle (2 generic)
    std::string codeText;  // site list joined by ","
    std::string memberFlag;
};

class PublishSubmission {
public:
    struct Services {
        Transport& transport;
        std::function<std::string()> serviceHost;
        Clock& clock;
        Dispatcher& dispatcher;
        const UserProfile& member;
        LocalDatabase& history;
        ResendList& resends;
        FeedEngine* feed = nullptr;  // no echo without one
    };

    // At most this many sends of one posting while the service answers "Error".
    static constexpr int kAttempts = 4;
    static constexpr int kRetryPauseMs = 100;

    explicit PublishSubmission(Services services);

    // Where the composers' messages go (the notice box over the open composer).
    void SetMessageSink(std::function<void(const std::string&)> sink);
    // Told of every accepted posting on the user-interface thread, whether it
    // belongs to the feed's listing or not (the search pane echoes it too):
    // the row as the feed shows it and the posting as it was sent.
    using AcceptedListener = std::function<void(const FeedRecord&, const PendingPosting&)>;
    void SetAcceptedListener(AcceptedListener listener);

    // Sends the composer's posting. False when it was refused or could not
    // be sent (its message was shown); true otherwise.
    bool PublishPosting(const PendingPosting& posting);
    // Sends a resend record again; false only when it could not be sent.
    // After "AddOK", `newId` (when given) receives the id of the new copy
    // (empty when the service did not tell it).
    bool ResendPosting(const PendingPosting& record, std::string* newId = nullptr);

    // The id of the member's newest posting, as the service answers it.
    std::string FetchNewPostingId(const std::string& flag);
    // The service's version of a text.
    std::string NormalizeContent(const std::string& text);

    // Whether an accepted posting belongs to the listing on screen.
    static bool BelongsToListing(const ListingState& listing, const PendingPosting& posting);
    // The grid's kind text for a Type: "货源", "车源", otherwise "信息".
    static std::string KindTextOfType(const std::string& type);

    // False while the publish interval started by the last attempt runs.
    bool PublishReady() const;

private:
    enum class Reply { Accepted, Duplicate, QuotaReached, Failed, Other };
    Reply Send(const PendingPosting& posting);
    std::string AddInfoPath(const PendingPosting& posting) const;
    // The acceptance steps shared by both operations (id, normalised text,
    // echo, history row); hands back the normalised text and the id for the
    // resend entry. `onUiThread`: echo at once, else through the dispatcher.
    void Accept(const PendingPosting& posting, bool onUiThread, std::string* normalizedOut,
                std::string* idOut);
    void Echo(const FeedRecord& record, const PendingPosting& posting);
    void Message(std::string_view text);

    Services s_;
    std::function<void(const std::string&)> messages_;
    AcceptedListener accepted_;
    // The interval: running from the start of the last publish attempt until
    // readyAtMs_ on the monotonic clock.
    bool intervalRunning_ = false;
    std::int64_t readyAtMs_ = 0;
};

}  // namespace tarvo
