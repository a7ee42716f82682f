#pragma once
// The postings the member asked to have sent again automatically: up to 200
// entries, occupied ones first in the order they were accepted, and the
// pending entry the composers write their interval and count into, which
// becomes an entry of the list only when a posting is accepted.
//
// The scheduler: the main window's timer 60 ticks once a minute; each tick
// counts a minute and starts a resend pass on a worker, which sends every
// entry whose interval has come round again. Two passes never run at once:
// a pass still running when the next tick comes is asked to stop, and stops
// between two entries, never in the middle of one; the new pass waits for
// it. An entry the stopped pass did not reach is overdue, and the next pass
// sends it. A failed resend is tried again one interval after the failure.
//
// Each resend replaces the entry's current posting on the service (its id
// goes out as the old id), so the posting really returns to the top of the
// other members' feeds, and the entry takes the id the service gives the new
// copy.
//
// The list is shared between the user-interface thread (composers, the
// submission, the manager dialog) and the pass, so every read and change
// happens under the one lock of the list. A pass holds it while it examines
// or updates an entry, not across the network exchange, so that deleting an
// entry or publishing never waits for the service.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/publish/PendingPosting.h"

namespace tarvo {

class Clock;
class TaskRunner;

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
    int lastSent = 0;         // minute count when added, last sent or last tried
    // The list's own handle on an occupied entry, unchanged while its posting
    // id moves on with every resend; 0 for the pending entry.
    std::uint64_t key = 0;

    static constexpr const char* kFreeId = "0";
    bool Free() const { return postingId == kFreeId; }
    bool operator==(const ResendEntry&) const = default;
};

class ResendList {
public:
    static constexpr int kCapacity = 200;
    // Pause before each send of a pass.
    static constexpr int kPauseBeforeSendMs = 500;

    enum class AppendResult {
        Appended,
        NotChosen,   // the pending entry's interval is 0 ("不自动重发")
        Duplicate,   // an entry already holds the same content
        Full,        // all 200 entries are in use; the posting is not resent
    };

    // What one resend came to: `sent` false when the posting could not be
    // sent; `newId` the id of the new copy after "AddOK" (empty otherwise,
    // or when the service did not tell it).
    struct SendOutcome {
        bool sent = false;
        std::string newId;
    };
    using Sender = std::function<SendOutcome(const PendingPosting& record)>;

    ResendList() = default;
    ResendList(const ResendList&) = delete;
    ResendList& operator=(const ResendList&) = delete;
    ~ResendList();  // Shutdown()

    // Starting and stopping the window's resend timer. Called outside the lock.
    void SetTimerControl(std::function<void()> start, std::function<void()> stop);
    // Where passes run, the clock of their pause, and the send itself
    // (ResendPosting). Set once, before the first tick.
    void SetPassRunner(TaskRunner* runner, Clock* clock, Sender send);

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
    // The timer stopped, a running pass asked to end (between two entries)
    // and the minute count set to 0.
    void StopResendTimer();
    // Removes every occupied entry with that posting id, keeping the order of
    // the others; stops the timer when the list becomes empty. Returns how
    // many went.
    int RemoveEntry(const std::string& postingId);
    // The same for the one entry with that key (ResendEntry::key).
    int RemoveKeyed(std::uint64_t key);

    // Timer 60 (user-interface thread): counts the minute and starts a pass
    // on the pass runner.
    void OnResendTimer();
    // One whole pass on the calling thread: counts the minute, then sends
    // every entry that is due, in list order.
    void ResendPass();
    // Asks a running pass to stop at its next entry and waits for it; no
    // pass starts afterwards. Safe to call more than once.
    void Shutdown();
    bool PassRunning() const { return runningPasses_.load() > 0; }
    // True once Shutdown has been asked for (it may still be waiting).
    bool ShutDownRequested() const { return shutDown_.load(); }

    // "货源", "车源", "散货", "信息" or empty, from an entry's info type and type.
    static std::string TypeWord(const std::string& infoType, const std::string& type);
    // The resend record an entry is sent from.
    static PendingPosting ResendRecord(const ResendEntry& entry);

private:
    // Stops as soon as `generation` is no longer the newest pass.
    void RunPass(std::uint64_t generation, int minute);
    bool Superseded(std::uint64_t generation) const;
    int RemoveIf(const std::function<bool(const ResendEntry&)>& match);

    mutable std::mutex mutex_;  // the list's one lock
    std::vector<ResendEntry> entries_;  // occupied entries only
    ResendEntry pending_;
    int minuteCount_ = 0;
    std::uint64_t nextKey_ = 1;
    std::function<void()> startTimer_;
    std::function<void()> stopTimer_;

    TaskRunner* runner_ = nullptr;
    Clock* clock_ = nullptr;
    Sender send_;
    // The newest pass; an older one seeing a newer number stops.
    std::atomic<std::uint64_t> passGeneration_{0};
    std::atomic<bool> shutDown_{false};
    // Held by a pass for its whole length: the next one waits on it.
    std::mutex passMutex_;
    std::atomic<int> runningPasses_{0};  // started and not yet ended
    std::mutex doneMutex_;
    std::condition_variable done_;
};

}  // namespace tarvo
