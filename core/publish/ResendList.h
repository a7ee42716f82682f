#pragma once
// The postings the member asked to have sent again automatically: up to 200
// entries, occupied ones first in the order they were accepted, and the
// pending entry the composers write their interval and count into, which
// becomes an entry of the list only when a posting is accepted.
//
// The list is shared between the user-interface thread (composers, the
// submission, the manager dialog) and the resend scheduler's worker, so
// every read and change happens under the one lock of the list; a resend
// pass takes the same lock, which keeps list changes and passes apart. The
// resend timer itself is the main window's timer 60, reached through the
// two functions given to SetTimerControl.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tarvo {

struct ResendEntry {
    int interval = 0;         // minutes between sends; 0: no resend
    int remaining = 0;        // sends still to do
    std::string postingId = std::string(kFreeId);  // the service's id; "0" marks a free entry
    std::string oldId;        // OldId of the first publish
    std::string ownCity;      // Msg_Code
    std::string startCity;    // Msg_StartCity
    std::string type;         // "0" cargo, "1" vehicle
    std::string infoType;     // "0" ordinary, "1" consolidation
    std::string content;      // the service's normalised text
    std::string signature;    // Msg_Tel
    std::string flag;         // Msg_Flag
    int lastSent = 0;         // minute count when added or last sent

    static constexpr const char* kFreeId = "0";
    bool Free() const { return postingId == kFreeId; }
    bool operator==(const ResendEntry&) const = default;
};

class ResendList {
public:
    static constexpr int kCapacity = 200;

    enum class AppendResult {
        Appended,
        NotChosen,   // the pending entry's interval is 0 ("不自动重发")
        Duplicate,   // an entry already holds the same content
        Full,        // all 200 entries are in use; the posting is not resent
    };

    ResendList() = default;
    ResendList(const ResendList&) = delete;
    ResendList& operator=(const ResendList&) = delete;

    // Starting and stopping the window's resend timer. Called outside the lock.
    void SetTimerControl(std::function<void()> start, std::function<void()> stop);

    // The composers' choice for the next accepted posting.
    void SetPending(int interval, int remaining);
    ResendEntry Pending() const;

    int Count() const;
    bool Empty() const;
    // Copies of the occupied entries, in list order.
    std::vector<ResendEntry> Entries() const;
    // Minutes since the resend timer was last started.
    int MinuteCount() const;

    // True when an occupied entry's content equals `content` exactly.
    bool ContainsContent(const std::string& content) const;

    // Completes the pending entry with the accepted posting's fields (all
    // but interval, remaining and last sent, which come from the pending
    // entry and the minute count) and appends it. The pending entry is free
    // again afterwards. Refused as the result says, changing nothing.
    AppendResult AppendAccepted(const ResendEntry& accepted);

    // Minute count to 0 and the timer started.
    void StartResendTimer();
    // The timer stopped and the minute count set to 0.
    void StopResendTimer();
    // Removes every occupied entry with that posting id, keeping the order of
    // the others; stops the timer when the list becomes empty. Returns how
    // many went.
    int RemoveEntry(const std::string& postingId);

private:
    mutable std::mutex mutex_;
    std::vector<ResendEntry> entries_;  // occupied entries only
    ResendEntry pending_;
    int minuteCount_ = 0;
    std::function<void()> startTimer_;
    std::function<void()> stopTimer_;
};

}  // namespace tarvo
