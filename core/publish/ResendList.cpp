#include "core/publish/ResendList.h"

#include <algorithm>

namespace tarvo {

void ResendList::SetTimerControl(std::function<void()> start, std::function<void()> stop) {
    std::lock_guard<std::mutex> lock(mutex_);
    startTimer_ = std::move(start);
    stopTimer_ = std::move(stop);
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
    if (stop) stop();
}

int ResendList::RemoveEntry(const std::string& postingId) {
    int removed = 0;
    bool nowEmpty = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto before = entries_.size();
        std::erase_if(entries_, [&](const ResendEntry& e) { return e.postingId == postingId; });
        removed = static_cast<int>(before - entries_.size());
        nowEmpty = removed > 0 && entries_.empty();
    }
    if (nowEmpty) StopResendTimer();
    return removed;
}

}  // namespace tarvo
