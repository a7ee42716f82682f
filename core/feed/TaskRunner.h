#pragma once
// Where the feed's background jobs run. Each fetch, poll and synchronisation
// is one short job that waits on the network and then posts its results to
// the user-interface thread; it ends by itself and is never killed.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvo {

class TaskRunner {
public:
    virtual ~TaskRunner() = default;
    virtual void Run(std::function<void()> job) = 0;
};

// A thread per job. Finished threads are joined as new jobs arrive; Shutdown
// (and the destructor) refuses further jobs and joins the running ones.
class ThreadTaskRunner : public TaskRunner {
public:
    ThreadTaskRunner() = default;
    ThreadTaskRunner(const ThreadTaskRunner&) = delete;
    ThreadTaskRunner& operator=(const ThreadTaskRunner&) = delete;
    ~ThreadTaskRunner() override;

    // Ignored after Shutdown. A job that throws ends its thread quietly.
    void Run(std::function<void()> job) override;
    void Shutdown();
    // Threads started and not yet joined (finished ones included until reaped).
    int ThreadCount();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void ReapFinishedLocked();

    std::mutex mutex_;
    std::vector<Worker> workers_;
    bool closed_ = false;
};

// Runs the job at once on the calling thread (tests, and callers that are
// already on a worker).
class InlineTaskRunner : public TaskRunner {
public:
    void Run(std::function<void()> job) override { job(); }
};

}  // namespace tarvo
