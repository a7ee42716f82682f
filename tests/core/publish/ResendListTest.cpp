#include "core/publish/ResendList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace tarvo
