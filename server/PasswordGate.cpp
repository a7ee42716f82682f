/*
 * Runs work on a fixed pool of hasher threads fed from a bounded queue, and runs delayed work on
 * one timer thread that keeps a time-ordered multimap. Each side has its own mutex and condition
 * variable. Check chains the two: the throttle's admission wait runs on the timer, the
 * verification on a hasher, and a failed check's held answer goes back to the timer. Stop shuts
 * down the hashers before the timer and drops whatever work neither had started.
 */
#include "server/PasswordGate.h"

#include <algorithm>
#include <memory>

#include "server/RouteTable.h"

namespace tarvo {

PasswordGate::PasswordGate(PasswordGateSettings settings)
    : throttle_(settings.throttle), queueLimit_(std::max<std::size_t>(1, settings.queueLimit)) {
    // A queue limit of 0 is raised to 1. hardware_concurrency may report 0, so at least one hasher
    // is started.
    int threads = settings.threads;
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 0; i < threads; ++i) hashers_.emplace_back([this] { HasherLoop(); });
    timer_ = std::thread([this] { TimerLoop(); });
}

PasswordGate::~PasswordGate() {
    Stop();
}

void PasswordGate::Stop() {
    {
        std::lock_guard lock(mutex_);
        // A second call finds stopping_ set and the hashers already cleared, and returns.
        if (stopping_ && hashers_.empty()) return;
        stopping_ = true;
    }
    wake_.notify_all();
    // Hashers are joined before the timer stops, so work they were finishing can still hand
    // answers to After; those land in timers_ and are dropped with it below.
    for (auto& t : hashers_) {
        if (t.joinable()) t.join();
    }
    hashers_.clear();
    {
        std::lock_guard lock(timerMutex_);
        timerStopping_ = true;
    }
    timerWake_.notify_all();
    if (timer_.joinable()) timer_.join();
    // Work that never ran goes now, outside the locks: its Reply, dropped,
    // answers the waiting connection itself.
    std::deque<std::function<void()>> queued;
    std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> timers;
    {
        std::lock_guard lock(mutex_);
        queued.swap(queue_);
    }
    {
        std::lock_guard lock(timerMutex_);
        timers.swap(timers_);
    }
}

bool PasswordGate::Run(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        // Fails while stopping, or when queueLimit_ items already wait; work that is already
        // running does not count against the limit.
        if (stopping_ || queue_.size() >= queueLimit_) return false;
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
    return true;
}

void PasswordGate::After(std::chrono::milliseconds delay, std::function<void()> work) {
    // A zero or negative delay runs the work at once on the caller's thread. Once the timer is
    // stopping, the work is destroyed here without running.
    if (delay.count() <= 0) {
        work();
        return;
    }
    {
        std::lock_guard lock(timerMutex_);
        if (timerStopping_) return;
        timers_.emplace(std::chrono::steady_clock::now() + delay, std::move(work));
    }
    timerWake_.notify_one();
}

void PasswordGate::HasherLoop() {
    while (true) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            // Once stopping_ is set, a hasher returns even with work still queued; Stop drops that
            // work.
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            work = std::move(queue_.front());
            queue_.pop_front();
            ++running_;
            peakRunning_ = std::max(peakRunning_, running_);
        }
        try {
            work();
        } catch (...) {
            // The work's Reply, dropped with it, answers for it.
        }
        // Destroying the work before retaking the lock keeps whatever its captures do on
        // destruction outside mutex_.
        work = nullptr;
        std::lock_guard lock(mutex_);
        --running_;
    }
}

void PasswordGate::TimerLoop() {
    std::unique_lock lock(timerMutex_);
    while (!timerStopping_) {
        // After's notify wakes this wait, so a timer added earlier than the current head is picked
        // up on the next pass.
        if (timers_.empty()) {
            timerWake_.wait(lock);
            continue;
        }
        auto first = timers_.begin();
        if (std::chrono::steady_clock::now() < first->first) {
            // Waits until the earliest deadline. A spurious or early wake just loops back to
            // recheck the head.
            timerWake_.wait_until(lock, first->first);
            continue;
        }
        std::function<void()> work = std::move(first->second);
        timers_.erase(first);
        // The lock is released while the work runs, so the work may itself call After without
        // deadlocking, as the steps of Check do.
        lock.unlock();
        try {
            work();
        } catch (...) {
        }
        work = nullptr;
        lock.lock();
    }
}

int PasswordGate::PeakRunning() const {
    std::lock_guard lock(mutex_);
    return peakRunning_;
}

std::size_t PasswordGate::PendingTimers() {
    std::lock_guard lock(timerMutex_);
    return timers_.size();
}

HttpResponse PasswordGate::Busy() {
    // The usual "Error" reply, but with status 503.
    HttpResponse res = StatusResponse("Error");
    res.status = 503;
    return res;
}

void PasswordGate::Check(long long account, const std::string& address, std::function<bool()> verify,
                         std::function<HttpResponse(bool right)> answer, Reply reply) {
    const std::string key = std::to_string(account);
    // The account id's decimal text keys the throttle.
    LoginThrottle::Admission admission = throttle_.Admit(key, address, LoginThrottle::Clock::now());
    if (!admission.check) {
        // A refused check is still answered only after the throttle's wait. Here answer(false)
        // runs on the timer thread, not on a hasher.
        After(admission.wait, [answer, reply] { reply(answer(false)); });
        return;
    }
    auto check = [this, key, address, verify = std::move(verify), answer = std::move(answer), reply] {
        bool right = verify();
        if (right) {
            throttle_.Succeeded(key, address);
            reply(answer(true));
            return;
        }
        // Failed returns zero while the failures are within the free counts, and After then sends
        // the answer at once from this hasher.
        auto delay = throttle_.Failed(key, address, LoginThrottle::Clock::now());
        HttpResponse wrong = answer(false);
        After(delay, [reply, wrong = std::move(wrong)]() mutable { reply(std::move(wrong)); });
    };
    auto submit = [this, check = std::move(check), reply]() mutable {
        // The hasher queue is tried only once the admission wait ends, so a waiting check holds no
        // queue place. A full queue at that point gets Busy.
        if (!Run(std::move(check))) reply(Busy());
    };
    After(admission.wait, std::move(submit));
}

}  // namespace tarvo
