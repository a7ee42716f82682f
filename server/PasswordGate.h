#pragma once
// Where every password check and every password hash of the service runs.
//
// A hash (libsodium's interactive limits) takes tens of milliseconds and
// about 64 MiB, so hashing stays off the I/O threads: a small pool of
// `threads` hashers runs at most that many at once and the rest queue (at
// most `queueLimit`; beyond that the answer is a busy "Error"), so a burst
// of logins neither stalls the polls nor exhausts memory. Every route that
// checks a password goes through Check, which puts the LoginThrottle in
// front of the pool; the throttle's waits run on a timer thread of their
// own, never holding an I/O thread or a hasher.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/HttpMessage.h"
#include "server/LoginThrottle.h"

namespace tarvo {

struct PasswordGateSettings {
    int threads = 0;  // 0: one per core
    std::size_t queueLimit = 256;
    ThrottleSettings throttle;
};

class PasswordGate {
public:
    explicit PasswordGate(PasswordGateSettings settings = {});
    ~PasswordGate();
    PasswordGate(const PasswordGate&) = delete;
    PasswordGate& operator=(const PasswordGate&) = delete;

    // Runs `work` on a hasher. False (and `work` dropped) when the queue is
    // full or the gate has stopped.
    bool Run(std::function<void()> work);
    // Runs `work` on the timer thread after `delay`.
    void After(std::chrono::milliseconds delay, std::function<void()> work);

    // A password check of member `account` asked from `address`: `verify`
    // runs on a hasher and tells whether the password is right; `answer`
    // builds the reply from that (on the hasher too, so it may hash again,
    // as a password change does), and `reply` gets it, late when the
    // throttle says so. A check the throttle refuses is answered
    // answer(false) without verifying.
    void Check(long long account, const std::string& address, std::function<bool()> verify,
               std::function<HttpResponse(bool right)> answer, Reply reply);

    // The answer when the hashers' queue is full.
    static HttpResponse Busy();

    // Stops the hashers and the timer; work not started is dropped.
    void Stop();

    LoginThrottle& Throttle() { return throttle_; }
    int Threads() const { return static_cast<int>(hashers_.size()); }
    // Most hashes that ran at the same moment so far, and answers or checks
    // waiting on the timer now (for tests).
    int PeakRunning() const;
    std::size_t PendingTimers();

private:
    void HasherLoop();
    void TimerLoop();

    LoginThrottle throttle_;
    std::size_t queueLimit_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> hashers_;
    int running_ = 0;
    int peakRunning_ = 0;
    bool stopping_ = false;

    std::mutex timerMutex_;
    std::condition_variable timerWake_;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timers_;
    std::thread timer_;
    bool timerStopping_ = false;
};

}  // namespace tarvo
