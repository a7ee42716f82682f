// The engine and the thread runner with real threads: jobs run off the
// calling thread, results only reach the table through the dispatcher, and
// Shutdown cuts pauses short and waits for running jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

#include "FeedEngineTestSupport.h"
#include "core/feed/FeedEngine.h"
#include "core/feed/TaskRunner.h"

namespace tarvo {
namespace {

using namespace testing_support;

// Posted work waits here until the test thread, standing in for the
// user-interface thread, pumps it.
class QueueDispatcher : public Dispatcher {
public:
    void Post(std::function<void()> work) override {
        std::lock_guard<std::mutex> lock(mutex_);
        work_.push_back(std::move(work));
    }
    int Pump() {
        int n = 0;
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (work_.empty()) return n;
                next = std::move(work_.front());
                work_.pop_front();
            }
            next();
            ++n;
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> work_;
};

// Sleeps for real, but briefly, and counts the time asked for.
class BriefClock : public Clock {
public:
    std::int64_t NowMs() override { return asked_.load(); }
    void SleepMs(std::int64_t ms) override {
        asked_ += ms;
        ++calls_;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::int64_t Asked() const { return asked_.load(); }
    int Calls() const { return calls_.load(); }

private:
    std::atomic<std::int64_t> asked_{0};
    std::atomic<int> calls_{0};
};

template <typename Pred>
bool WaitFor(Pred pred) {
    for (int i = 0; i < 5000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pred();
}

TEST(ThreadTaskRunnerTest, RunsJobsOnOtherThreadsAndJoinsThemOnShutdown) {
    ThreadTaskRunner runner;
    const auto self = std::this_thread::get_id();
    std::atomic<int> done{0};
    std::atomic<bool> otherThread{true};
    for (int i = 0; i < 4; ++i) {
        runner.Run([&] {
            if (std::this_thread::get_id() == self) otherThread = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ++done;
        });
    }
    runner.Run([] { throw 1; });  // must not end the program
    runner.Shutdown();
    EXPECT_EQ(done.load(), 4);  // joined, not abandoned
    EXPECT_TRUE(otherThread.load());
    EXPECT_EQ(runner.ThreadCount(), 0);

    runner.Run([&] { ++done; });  // refused after shutdown
    EXPECT_EQ(done.load(), 4);
}

TEST(ThreadTaskRunnerTest, FinishedThreadsAreReaped) {
    ThreadTaskRunner runner;
    std::atomic<int> done{0};
    runner.Run([&] { ++done; });
    ASSERT_TRUE(WaitFor([&] { return done.load() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return runner.ThreadCount() == 0; }));
}

class FeedEngineThreadTest : public ::testing::Test {
protected:
    FeedEngineThreadTest() : app(transport, TestDeployment(), ::testing::TempDir()) {
        app.SetServiceHost("svc1");
        app.SetNetworkCheck([] { return true; });
    }
    FakeTransport transport;
    BriefClock clock;
    QueueDispatcher dispatcher;
    ThreadTaskRunner runner;
    FakeHost host;
    FeedTable table;
    AppObject app;
};

TEST_F(FeedEngineThreadTest, ResultsReachTheTableOnlyThroughTheDispatcher) {
    FeedEngine engine(transport, app, clock, dispatcher, runner, host, table);
    engine.SetMode(0);
    engine.SetSiteList({"武汉"});
    transport.Script("GetTopDatas", EncodeFeed(TopPageText(3, {Rec("1"), Rec("2")})));
    engine.StartListingFetch();
    ASSERT_TRUE(WaitFor([&] { return !transport.Requests().empty(); }));
    runner.Shutdown();  // the fetch job has finished
    EXPECT_EQ(table.RowCount(), 0);  // nothing written from the worker
    EXPECT_GE(dispatcher.Pump(), 1);
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.Cell(1, kColId), "2");
    EXPECT_TRUE(engine.ListingIdle());
}

TEST_F(FeedEngineThreadTest, ShutdownCutsThePauseShortAndDropsPendingRows) {
    FeedEngine engine(transport, app, clock, dispatcher, runner, host, table);
    engine.SetMode(0);
    // Two new postings: 2000 ms after each.
    transport.Script("GetNewDatas", EncodeFeed(NewPageText({Rec("1", "7"), Rec("2", "7")})));
    engine.OnTimer(FeedEngine::kNewPageTimer);
    ASSERT_TRUE(WaitFor([&] { return clock.Calls() > 0; }));  // inside the first pause

    engine.Shutdown();  // returns once the job has left its pause
    EXPECT_LT(clock.Asked(), 4000);
    dispatcher.Pump();  // the first insertion was posted, but arrives after shutdown
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(engine.Total(), 0);

    engine.OnTimer(FeedEngine::kSyncTimer);  // no new work after shutdown
    runner.Shutdown();
    EXPECT_TRUE(transport.RequestsContaining("GetNewDelInfoID").empty());
}

}  // namespace
}  // namespace tarvo
