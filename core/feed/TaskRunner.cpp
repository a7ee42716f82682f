#include "core/feed/TaskRunner.h"


namespace tarvo {

ThreadTaskRunner::~ThreadTaskRunner() { Shutdown(); }

void ThreadTaskRunner::Run(std::function<void()> job) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || !job) return;
    ReapFinishedLocked();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([job = std::move(job), done]() {
        try {
            job();
        } catch (...) {
            // A job reports through the dispatcher; an escaped exception must
            // not take the whole program down with std::terminate.
        }
        done->store(true);
    });
    workers_.push_back(Worker{std::move(thread), std::move(done)});
}

void ThreadTaskRunner::Shutdown() {
    std::vector<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        workers.swap(workers_);
    }
    // Joined outside the lock: a finishing job may still call Run, which is
    // then refused instead of deadlocking.
    for (auto& w : workers) {
        if (w.thread.joinable()) w.thread.join();
    }
}

int ThreadTaskRunner::ThreadCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    ReapFinishedLocked();
    return static_cast<int>(workers_.size());
}

void ThreadTaskRunner::ReapFinishedLocked() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done->load()) {
            // The flag is the job's last act, so this join returns at once.
            if (it->thread.joinable()) it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace tarvo
