#include "core/publish/ResendList.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/feed/TaskRunner.h"
#include "tests/core/feed/FeedEngineTestSupport.h"

namespace tarvo {
namespace {

ResendEntry Accepted(const std::string& id, const std::string& content) {
    ResendEntry e;
    e.postingId = id;
    e.content = content;
    e.type = "0";
    e.infoType = "0";
    e.flag = "1001";
    return e;
}

TEST(ResendListTest, ThePendingChoiceBecomesAnEntryOnlyWhenAccepted) {
    ResendList list;
    EXPECT_TRUE(list.Empty());
    EXPECT_TRUE(list.Pending().Free());
    list.SetPending(5, 3);
    EXPECT_EQ(list.Count(), 0);

    EXPECT_EQ(list.AppendAccepted(Accepted("11", "甲")), ResendList::AppendResult::Appended);
    ASSERT_EQ(list.Count(), 1);
    const ResendEntry e = list.Entries()[0];
    EXPECT_EQ(e.interval, 5);
    EXPECT_EQ(e.remaining, 3);
    EXPECT_EQ(e.postingId, "11");
    EXPECT_EQ(e.lastSent, 0);
    // The next free entry starts empty: without a new choice nothing is resent.
    EXPECT_EQ(list.Pending(), ResendEntry{});
    EXPECT_EQ(list.AppendAccepted(Accepted("12", "乙")), ResendList::AppendResult::NotChosen);

    // The same content is never listed twice.
    list.SetPending(10, 10);
    EXPECT_TRUE(list.ContainsContent("甲"));
    EXPECT_FALSE(list.ContainsContent("甲 "));
    EXPECT_EQ(list.AppendAccepted(Accepted("13", "甲")), ResendList::AppendResult::Duplicate);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Pending().interval, 10);  // still waiting for a posting it fits
}

TEST(ResendListTest, AFullListRefusesTheTwoHundredAndFirst) {
    ResendList list;
    for (int i = 0; i < ResendList::kCapacity; ++i) {
        list.SetPending(10, 10);
        ASSERT_EQ(list.AppendAccepted(Accepted(std::to_string(i + 1), "文" + std::to_string(i))),
                  ResendList::AppendResult::Appended);
    }
    list.SetPending(10, 10);
    EXPECT_EQ(list.AppendAccepted(Accepted("999", "再一条")), ResendList::AppendResult::Full);
    EXPECT_EQ(list.Count(), 200);
    EXPECT_FALSE(list.ContainsContent("再一条"));

    // Room again once an entry is removed.
    EXPECT_EQ(list.RemoveEntry("1"), 1);
    EXPECT_EQ(list.AppendAccepted(Accepted("999", "再一条")), ResendList::AppendResult::Appended);
}

TEST(ResendListTest, RemovingTheLastEntryStopsTheTimer) {
    ResendList list;
    std::vector<std::string> timer;
    list.SetTimerControl([&] { timer.push_back("start"); }, [&] { timer.push_back("stop"); });
    list.StartResendTimer();
    for (const char* id : {"1", "2", "1"}) {
        list.SetPending(1, 1);
        list.AppendAccepted(Accepted(id, std::string("内容") + id + std::to_string(list.Count())));
    }
    EXPECT_EQ(list.RemoveEntry("1"), 2);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Entries()[0].postingId, "2");
    EXPECT_EQ(timer, std::vector<std::string>{"start"});
    EXPECT_EQ(list.RemoveEntry("9"), 0);
    EXPECT_EQ(list.RemoveEntry("2"), 1);
    EXPECT_EQ(timer, (std::vector<std::string>{"start", "stop"}));
    EXPECT_EQ(list.MinuteCount(), 0);
}


// ---- The scheduler --------------------------------------------------------------

namespace scheduler {

using testing_support::FakeClock;
using testing_support::QueueRunner;

struct Send {
    int minute;
    std::string content;
    std::string oldId;
    bool operator==(const Send&) const = default;
};

void PrintTo(const Send& s, std::ostream* os) { *os << s.content << "@" << s.minute << " old " << s.oldId; }

// A list whose passes run at once on the ticking thread, with a sender that
// records what goes out at which minute and answers as told.
class ResendSchedulerTest : public ::testing::Test {
protected:
    ResendSchedulerTest() {
        list.SetTimerControl([this] { timer.push_back("start"); }, [this] { timer.push_back("stop"); });
        list.SetPassRunner(&runner, &clock, [this](const PendingPosting& r) {
            sends.push_back({list.MinuteCount(), r.content, r.oldId});
            ResendList::SendOutcome out;
            out.sent = answers.empty() || answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            if (out.sent) out.newId = std::to_string(++lastId);
            return out;
        });
    }

    void Add(const std::string& id, const std::string& content, int interval, int count) {
        list.SetPending(interval, count);
        ASSERT_EQ(list.AppendAccepted(Accepted(id, content)), ResendList::AppendResult::Appended);
    }
    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i) list.OnResendTimer();
    }
    std::vector<int> MinutesOf(const std::string& content) const {
        std::vector<int> minutes;
        for (const auto& s : sends)
            if (s.content == content) minutes.push_back(s.minute);
        return minutes;
    }

    InlineTaskRunner runner;
    FakeClock clock;
    ResendList list;
    std::vector<std::string> timer;
    std::vector<Send> sends;
    std::vector<bool> answers;  // empty: every send succeeds
    int lastId = 9000;
};

TEST_F(ResendSchedulerTest, AnEntryReturnsEveryIntervalUntilItsCountIsUsed) {
    list.StartResendTimer();
    Add("11", "每十分钟", 10, 3);
    Tick(45);
    EXPECT_EQ(MinutesOf("每十分钟"), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(clock.Slept(), 3 * ResendList::kPauseBeforeSendMs);
    // Finished, and still listed until the member deletes it.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Entries()[0].remaining, 0);
    EXPECT_EQ(list.MinuteCount(), 45);
}

TEST_F(ResendSchedulerTest, AnEntryAddedLaterCountsFromItsOwnMinute) {
    list.StartResendTimer();
    Add("11", "每十分钟", 10, 10);
    Tick(7);
    Add("12", "第七分钟加入", 5, 3);
    EXPECT_EQ(list.Entries()[1].lastSent, 7);
    Tick(20);
    EXPECT_EQ(MinutesOf("第七分钟加入"), (std::vector<int>{12, 17, 22}));
    EXPECT_EQ(MinutesOf("每十分钟"), (std::vector<int>{10, 20}));
    // In list order within a minute: nothing else is due together here, so
    // the order of all sends follows the minutes.
    EXPECT_EQ(sends.size(), 5u);
}

TEST_F(ResendSchedulerTest, AFailedResendIsTriedAgainOneIntervalLater) {
    list.StartResendTimer();
    Add("11", "会失败一次", 5, 2);
    answers = {false, true, true};
    Tick(16);
    EXPECT_EQ(MinutesOf("会失败一次"), (std::vector<int>{5, 10, 15}));
    EXPECT_EQ(list.Entries()[0].remaining, 0);
}

TEST_F(ResendSchedulerTest, EachResendReplacesTheCopyTheLastOneLeft) {
    list.StartResendTimer();
    ResendEntry first = Accepted("11", "替换旧的");
    first.oldId = "7";  // the posting the first publish itself replaced
    list.SetPending(1, 3);
    list.AppendAccepted(first);
    answers = {true, false, true};
    Tick(3);
    // The copy on the service goes out as the old id, and the id of the new
    // copy is taken after each accepted resend; a failed one changes nothing.
    EXPECT_EQ(sends, (std::vector<Send>{{1, "替换旧的", "11"}, {2, "替换旧的", "9001"}, {3, "替换旧的", "9001"}}));
    EXPECT_EQ(list.Entries()[0].postingId, "9002");
    EXPECT_EQ(list.Entries()[0].remaining, 1);
}

TEST_F(ResendSchedulerTest, DeletingTheLastEntryStopsTheTimerAndTheCount) {
    list.StartResendTimer();
    Add("11", "甲", 3, 10);
    Add("12", "乙", 3, 10);
    Tick(4);
    EXPECT_EQ(list.RemoveEntry("12"), 0);  // resent at minute 3: now known by its new id
    EXPECT_EQ(list.RemoveEntry(list.Entries()[1].postingId), 1);
    EXPECT_EQ(timer, std::vector<std::string>{"start"});
    const std::uint64_t key = list.Entries()[0].key;
    // The manager deletes by the entry's key: its posting id has moved on.
    EXPECT_NE(list.Entries()[0].postingId, "11");
    EXPECT_EQ(list.RemoveEntry("11"), 0);
    EXPECT_EQ(list.RemoveKeyed(key), 1);
    EXPECT_EQ(timer, (std::vector<std::string>{"start", "stop"}));
    EXPECT_EQ(list.MinuteCount(), 0);

    // The next posting starts the timer again at minute 0.
    list.StartResendTimer();
    Add("13", "丙", 1, 1);
    EXPECT_EQ(list.Entries()[0].lastSent, 0);
    sends.clear();
    Tick();
    EXPECT_EQ(sends, (std::vector<Send>{{1, "丙", "13"}}));
}

TEST_F(ResendSchedulerTest, ANewTickStopsARunningPassBetweenEntriesAndTheNextPassCatchesUp) {
    QueueRunner queue;
    list.SetPassRunner(&queue, &clock, [this](const PendingPosting& r) {
        sends.push_back({list.MinuteCount(), r.content, r.oldId});
        // The next minute's tick arrives while this entry is being sent.
        if (sends.size() == 1) list.OnResendTimer();
        return ResendList::SendOutcome{true, ""};
    });
    list.StartResendTimer();
    Add("11", "甲", 1, 5);
    Add("12", "乙", 1, 5);
    list.OnResendTimer();
    ASSERT_EQ(queue.Pending(), 1u);
    queue.RunFirst();
    // 甲 was sent whole and counted with the minute of its pass; 乙 was not reached.
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(list.Entries()[0].remaining, 4);
    EXPECT_EQ(list.Entries()[0].lastSent, 1);
    EXPECT_EQ(list.Entries()[1].remaining, 5);

    ASSERT_EQ(queue.Pending(), 1u);
    queue.RunFirst();
    EXPECT_EQ((std::vector<std::string>{sends[1].content, sends[2].content}), (std::vector<std::string>{"甲", "乙"}));
    EXPECT_EQ(list.Entries()[1].remaining, 4);
    EXPECT_EQ(list.Entries()[1].lastSent, 2);
}

TEST_F(ResendSchedulerTest, EntriesDeletedDuringAPassAreSkippedAndNoPassRunsAfterShutdown) {
    list.SetPassRunner(&runner, &clock, [this](const PendingPosting& r) {
        sends.push_back({list.MinuteCount(), r.content, r.oldId});
        list.RemoveEntry("12");  // the member deletes the next one meanwhile
        return ResendList::SendOutcome{true, ""};
    });
    list.StartResendTimer();
    Add("11", "甲", 1, 5);
    Add("12", "乙", 1, 5);
    Add("13", "丙", 1, 5);
    Tick();
    EXPECT_EQ(MinutesOf("甲"), std::vector<int>{1});
    EXPECT_TRUE(MinutesOf("乙").empty());
    EXPECT_EQ(MinutesOf("丙"), std::vector<int>{1});

    list.Shutdown();
    Tick(3);
    EXPECT_EQ(sends.size(), 2u);
}

TEST(ResendShutdownTest, WaitsForThePassOnItsWorkerToFinishItsEntry) {
    ResendList list;
    ThreadTaskRunner runner;
    FakeClock clock;
    std::mutex m;
    std::condition_variable cv;
    bool inSend = false, release = false;
    int sent = 0;
    list.SetPassRunner(&runner, &clock, [&](const PendingPosting&) {
        std::unique_lock<std::mutex> lock(m);
        inSend = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        ++sent;
        return ResendList::SendOutcome{true, ""};
    });
    list.StartResendTimer();
    for (const char* id : {"1", "2"}) {
        list.SetPending(1, 3);
        list.AppendAccepted(Accepted(id, std::string("内容") + id));
    }
    list.OnResendTimer();
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return inSend; });
    }
    EXPECT_TRUE(list.PassRunning());
    // The entry in hand finishes only after Shutdown has asked the pass to
    // stop; released earlier, the pass would rightly go on to the next one.
    std::thread releaser([&] {
        while (!list.ShutDownRequested()) std::this_thread::yield();
        std::lock_guard<std::mutex> lock(m);
        release = true;
        cv.notify_all();
    });
    list.Shutdown();
    releaser.join();
    EXPECT_FALSE(list.PassRunning());
    // The entry in hand was finished and counted; the next was left alone.
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(list.Entries()[0].remaining, 2);
    EXPECT_EQ(list.Entries()[1].remaining, 3);
}

struct TypeWordCase {
    const char* infoType;
    const char* type;
    const char* word;
};

TEST(ResendTypeWordTest, FromInfoTypeAndType) {
    const TypeWordCase cases[] = {
        {"0", "0", "货源"}, {"0", "1", "车源"}, {"0", "2", "信息"}, {"0", "", "信息"},
        {"1", "0", "货源"}, {"1", "1", "散货"}, {"1", "2", "散货"}, {"2", "0", ""}, {"", "1", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResendList::TypeWord(c.infoType, c.type), c.word) << c.infoType << "/" << c.type;
    }
    ResendEntry e = Accepted("55", "今天上海市宝山区进宁波北仑区");
    e.infoType = "1";
    e.type = "1";
    e.ownCity = "上海";
    const PendingPosting r = ResendList::ResendRecord(e);
    EXPECT_EQ(r.oldId, "55");
    EXPECT_EQ(r.historyLine, "散货：今天上海市宝山区进宁波北仑区");
    EXPECT_EQ(r.infoType, "1");
    EXPECT_EQ(r.ownCity, "上海");
}

}  // namespace scheduler

}  // namespace
}  // namespace tarvo
