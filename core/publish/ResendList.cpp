#include "core/publish/ResendList.h"

#include <algorithm>
#include <memory>

#include "core/common/Effects.h"
#include "core/feed/TaskRunner.h"
#include "core/store/HistoryText.h"

namespace tarvo {

ResendList::~ResendList() { Shutdown(); }

void ResendList::SetTimerControl(std::function<void()> start, std::function<void()> stop) {
    std::lock_guard<std::mutex> lock(mutex_);
    startTimer_ = std::move(start);
    stopTimer_ = std::move(stop);
}

void ResendList::SetPassRunner(TaskRunner* runner, Clock* clock, Sender send) {
    std::lock_guard<std::mutex> lock(mutex_);
    runner_ = runner;
    clock_ = clock;
    send_ = std::move(send);
}

void ResendList::SetPending(int interval, int remaining) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.interval = std::max(0, interval);
    pending_.remaining = std::max(0, remaining);
}

ResendEntry ResendList::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_;
}

int ResendList::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(entries_.size());
}

bool ResendList::Empty() const { return Count() == 0; }

std::vector<ResendEntry> ResendList::Entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
}

int ResendList::MinuteCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return minuteCount_;
}

bool ResendList::ContainsContent(const std::string& content) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const ResendEntry& e) { return e.content == content; });
}

ResendList::AppendResult ResendList::AppendAccepted(const ResendEntry& accepted) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_.interval == 0) return AppendResult::NotChosen;
    if (std::any_of(entries_.begin(), entries_.end(),
                    [&](const ResendEntry& e) { return e.content == accepted.content; }))
        return AppendResult::Duplicate;
    if (static_cast<int>(entries_.size()) >= kCapacity) return AppendResult::Full;

    ResendEntry entry = accepted;
    entry.interval = pending_.interval;
    entry.remaining = pending_.remaining;
    entry.lastSent = minuteCount_;
    entry.key = nextKey_++;
    entries_.push_back(std::move(entry));
    pending_ = ResendEntry{};
    return AppendResult::Appended;
}

void ResendList::StartResendTimer() {
    std::function<void()> start;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        minuteCount_ = 0;
        start = startTimer_;
    }
    if (start) start();
}

void ResendList::StopResendTimer() {
    std::function<void()> stop;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        minuteCount_ = 0;
        stop = stopTimer_;
    }
    // A pass still running has nothing left to send; it ends at its next entry.
    ++passGeneration_;
    if (stop) stop();
}

int ResendList::RemoveIf(const std::function<bool(const ResendEntry&)>& match) {
    int removed = 0;
    bool nowEmpty = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto before = entries_.size();
        std::erase_if(entries_, match);
        removed = static_cast<int>(before - entries_.size());
        nowEmpty = removed > 0 && entries_.empty();
    }
    if (nowEmpty) StopResendTimer();
    return removed;
}

int ResendList::RemoveEntry(const std::string& postingId) {
    return RemoveIf([&](const ResendEntry& e) { return e.postingId == postingId; });
}

int ResendList::RemoveKeyed(std::uint64_t key) {
    if (key == 0) return 0;
    return RemoveIf([key](const ResendEntry& e) { return e.key == key; });
}

// ---- The scheduler -------------------------------------------------------------

std::string ResendList::TypeWord(const std::string& infoType, const std::string& type) {
    return CategoryWord(infoType, type);
}

PendingPosting ResendList::ResendRecord(const ResendEntry& e) {
    PendingPosting r;
    // The copy on the service now: the resend replaces it. (The first
    // publish's old id is long gone by then, and without an old id the
    // service would refuse the same text as a duplicate.)
    r.oldId = e.postingId;
    r.ownCity = e.ownCity;
    r.startCity = e.startCity;
    r.content = e.content;
    r.flag = e.flag;
    r.signature = e.signature;
    r.type = e.type;
    r.infoType = e.infoType;
    r.historyLine = TypeWord(e.infoType, e.type) + "：" + e.content;
    return r;
}

bool ResendList::Superseded(std::uint64_t generation) const {
    return shutDown_.load() || passGeneration_.load() != generation;
}

void ResendList::OnResendTimer() {
    if (shutDown_.load()) return;
    int minute = 0;
    TaskRunner* runner = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The minute is counted by the tick itself, so a pass that had to
        // wait for the previous one still works with its own minute.
        minute = ++minuteCount_;
        runner = runner_;
    }
    if (!runner) return;
    const std::uint64_t generation = ++passGeneration_;

    // Counts the pass as running until the job is gone, whether the runner
    // ran it or dropped it.
    struct Token {
        explicit Token(ResendList* l) : list(l) {}
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        ResendList* list;
        ~Token() {
            std::lock_guard<std::mutex> lock(list->doneMutex_);
            --list->runningPasses_;
            list->done_.notify_all();
        }
    };
    ++runningPasses_;
    auto token = std::make_shared<Token>(this);
    runner->Run([this, token, generation, minute] {
        std::lock_guard<std::mutex> pass(passMutex_);
        RunPass(generation, minute);
    });
}

void ResendList::ResendPass() {
    int minute = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        minute = ++minuteCount_;
    }
    const std::uint64_t generation = ++passGeneration_;
    std::lock_guard<std::mutex> pass(passMutex_);
    RunPass(generation, minute);
}

void ResendList::RunPass(std::uint64_t generation, int minute) {
    Sender send;
    Clock* clock = nullptr;
    std::vector<std::uint64_t> keys;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        send = send_;
        clock = clock_;
        for (const auto& e : entries_) keys.push_back(e.key);
    }
    if (!send) return;

    auto find = [this](std::uint64_t key) {
        return std::find_if(entries_.begin(), entries_.end(), [key](const ResendEntry& e) { return e.key == key; });
    };

    for (std::uint64_t key : keys) {
        // Stopping happens here, between two entries, and nowhere else.
        if (Superseded(generation)) return;
        PendingPosting record;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = find(key);
            if (it == entries_.end()) continue;  // deleted meanwhile
            // At least (not exactly) the interval: an entry a stopped pass
            // did not reach is sent by the next one rather than never.
            const bool due = it->remaining > 0 && it->interval > 0 && minute - it->lastSent >= it->interval;
            if (!due) continue;
            record = ResendRecord(*it);
        }
        if (clock) clock->SleepMs(kPauseBeforeSendMs);
        if (Superseded(generation)) return;  // nothing of this entry sent yet

        const SendOutcome outcome = send(record);

        std::lock_guard<std::mutex> lock(mutex_);
        auto it = find(key);
        if (it == entries_.end()) continue;
        if (outcome.sent) {
            --it->remaining;
            if (!outcome.newId.empty()) it->postingId = outcome.newId;
        }
        // Sent or not, the next try is one interval from now.
        it->lastSent = minute;
    }
}

void ResendList::Shutdown() {
    shutDown_.store(true);
    ++passGeneration_;
    std::unique_lock<std::mutex> lock(doneMutex_);
    done_.wait(lock, [this] { return runningPasses_.load() == 0; });
}

}  // namespace tarvo
