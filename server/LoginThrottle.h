#pragma once
// Slows down password guessing. Failed password checks are counted for an
// account from one address and for the account from everywhere; beyond a
// number of free failures each further check of that account is spaced out
// and each further failure answered late, the delay doubling from
// `firstDelay` up to `maxDelay` (kept below the client's request time-out,
// so a member typing a wrong password still sees the usual message).
//
// Spacing the checks, not only delaying the answers, is what stops a guesser
// who opens many connections at once: their checks are handed slots one
// delay apart, and a check whose slot lies further away than `maxDelay` is
// not made at all (it is answered as a wrong password after `maxDelay`).
// A right password clears the account's counts; counts are forgotten
// `forgetAfter` after the last failure.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tarvo {

struct ThrottleSettings {
    int freeFailures = 5;          // per account from one address
    int accountFreeFailures = 20;  // per account from all addresses together
    std::chrono::milliseconds firstDelay{1000};
    std::chrono::milliseconds maxDelay{10000};
    std::chrono::milliseconds forgetAfter{15 * 60 * 1000};
};

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit LoginThrottle(ThrottleSettings settings = {});

    struct Admission {
        bool check = true;                     // false: do not check, answer as wrong
        std::chrono::milliseconds wait{0};     // before checking (or answering)
    };
    // Before a password check of `account` from `address`.
    Admission Admit(const std::string& account, const std::string& address, Clock::time_point now);
    // After a failed check: how long to hold the answer.
    std::chrono::milliseconds Failed(const std::string& account, const std::string& address,
                                     Clock::time_point now);
    // After a successful check.
    void Succeeded(const std::string& account, const std::string& address);

    const ThrottleSettings& Settings() const { return settings_; }
    std::size_t Entries() const;

private:
    struct Entry {
        int failures = 0;
        Clock::time_point last;
        Clock::time_point nextSlot;
    };
    std::chrono::milliseconds DelayAfter(int failures, int free) const;
    Entry& Fresh(const std::string& key, Clock::time_point now);
    void Sweep(Clock::time_point now);

    ThrottleSettings settings_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace tarvo
