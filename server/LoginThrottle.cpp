/*
 * Keeps, under one mutex, a map of failure records keyed both by account with address and by
 * account alone. Admit reads both records to hand each check a slot spaced one delay after the
 * previous one. Failed counts a failure in both records and returns how long to hold the answer,
 * and Succeeded erases them. A record goes stale after forgetAfter and is reset on its next use,
 * while Sweep, run on each failure, bounds how many records the map holds.
 */
#include "server/LoginThrottle.h"

#include <algorithm>

namespace tarvo {

namespace {

// Entries kept before expired ones are swept out; beyond twice as many even
// live ones go (a flood of made-up addresses must not grow memory for good).
constexpr std::size_t kSweepAbove = 100000;

// The "a|" and "p|" prefixes keep the two kinds of record apart in the single map.
std::string AccountKey(const std::string& account) {
    return "a|" + account;
}

std::string PairKey(const std::string& account, const std::string& address) {
    return "p|" + account + "|" + address;
}

}  // namespace

LoginThrottle::LoginThrottle(ThrottleSettings settings) : settings_(settings) {
    if (settings_.freeFailures < 0) settings_.freeFailures = 0;
    if (settings_.accountFreeFailures < 0) settings_.accountFreeFailures = 0;
    // A maxDelay below firstDelay is raised to it, so the cap in DelayAfter never undercuts the
    // first step.
    if (settings_.maxDelay < settings_.firstDelay) settings_.maxDelay = settings_.firstDelay;
}

// With free 5, firstDelay 1 s and maxDelay 10 s: 6 failures give 1 s, 7 give 2 s, 9 give 8 s, and
// 10 give 16 s, which is capped to 10 s.
std::chrono::milliseconds LoginThrottle::DelayAfter(int failures, int free) const {
    if (failures <= free) return std::chrono::milliseconds(0);
    int doublings = failures - free - 1;
    // Beyond 30 doublings the shifted factor would grow past what the multiplication can hold, so
    // the cap is returned directly.
    if (doublings > 30) return settings_.maxDelay;
    auto delay = settings_.firstDelay * (1LL << doublings);
    return std::min<std::chrono::milliseconds>(delay, settings_.maxDelay);
}

LoginThrottle::Entry& LoginThrottle::Fresh(const std::string& key, Clock::time_point now) {
    // operator[] creates a zeroed record when the key is absent. A record whose last failure is
    // older than forgetAfter is reset whole, nextSlot included.
    Entry& e = entries_[key];
    if (e.failures > 0 && now - e.last > settings_.forgetAfter) e = Entry{};
    return e;
}

void LoginThrottle::Sweep(Clock::time_point now) {
    // Only records that are both forgotten and have no slot reserved ahead are dropped. If more
    // than twice the threshold are still live afterwards, every record goes.
    if (entries_.size() <= kSweepAbove) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        bool expired = now - it->second.last > settings_.forgetAfter && it->second.nextSlot <= now;
        it = expired ? entries_.erase(it) : std::next(it);
    }
    if (entries_.size() > 2 * kSweepAbove) entries_.clear();
}

LoginThrottle::Admission LoginThrottle::Admit(const std::string& account, const std::string& address,
                                              Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto pairIt = entries_.find(PairKey(account, address));
    auto accountIt = entries_.find(AccountKey(account));
    // When neither record exists the check goes ahead at once and nothing is inserted, so checks
    // of accounts with no failures do not grow the map.
    if (pairIt == entries_.end() && accountIt == entries_.end()) return {};
    Entry& pair = Fresh(PairKey(account, address), now);
    Entry& whole = Fresh(AccountKey(account), now);
    auto delay = std::max(DelayAfter(pair.failures, settings_.freeFailures),
                          DelayAfter(whole.failures, settings_.accountFreeFailures));
    if (delay.count() == 0) return {};
    // The slot is the latest of now and both reserved slots. With a 1 s delay and twelve checks
    // arriving together, they wait 0, 1, … 11 s. The twelfth, 11 s away, is over a 10 s maxDelay
    // and is refused without reserving anything.
    Clock::time_point slot = std::max({now, pair.nextSlot, whole.nextSlot});
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(slot - now);
    if (wait > settings_.maxDelay) return {false, settings_.maxDelay};
    // Reserving the following slot one delay after this one is what spaces out checks made at the
    // same time.
    pair.nextSlot = slot + delay;
    whole.nextSlot = slot + delay;
    return {true, wait};
}

std::chrono::milliseconds LoginThrottle::Failed(const std::string& account, const std::string& address,
                                                Clock::time_point now) {
    std::lock_guard lock(mutex_);
    // The sweep runs before the failure is recorded, so a record it cleared is simply recreated by
    // Fresh below.
    Sweep(now);
    Entry& pair = Fresh(PairKey(account, address), now);
    Entry& whole = Fresh(AccountKey(account), now);
    ++pair.failures;
    ++whole.failures;
    pair.last = now;
    whole.last = now;
    return std::max(DelayAfter(pair.failures, settings_.freeFailures),
                    DelayAfter(whole.failures, settings_.accountFreeFailures));
}

void LoginThrottle::Succeeded(const std::string& account, const std::string& address) {
    std::lock_guard lock(mutex_);
    // Only this address's pair record and the account-wide record are erased.
    entries_.erase(PairKey(account, address));
    entries_.erase(AccountKey(account));
}

std::size_t LoginThrottle::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace tarvo
