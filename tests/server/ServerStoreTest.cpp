// The store's connections on a database file: reads in parallel with a
// write, reads inside a transaction seeing its writes, and the remembered
// empty new pages never hiding a new posting.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "server/ServerStore.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;

class StoreFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("tarvo-store-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        store_ = std::make_unique<ServerStore>((dir_ / "store.db").string());
    }
    void TearDown() override {
        store_.reset();
        std::filesystem::remove_all(dir_);
    }

    long long Post(const std::string& city, const std::string& text) {
        Posting p;
        p.code = city;
        p.kind = "0";
        p.infoClass = "0";
        p.content = text;
        p.contact = "0531-1";
        return store_->AddPosting(p);
    }

    std::filesystem::path dir_;
    std::unique_ptr<ServerStore> store_;
};

TEST_F(StoreFile, ReadsGoOnWhileAWriteTransactionIsOpen) {
    ASSERT_GT(Post("济南", "济南到广州 有钢材30吨"), 0);
    std::mutex mutex;
    std::condition_variable changed;
    bool writing = false;
    bool readDone = false;
    long long seen = -1;
    std::thread writer([&] {
        store_->Transaction([&] {
            Post("济南", "济南到上海 有大米20吨");
            std::unique_lock lock(mutex);
            writing = true;
            changed.notify_all();
            // Held open until the reader is through: a read queued behind
            // the writer would never get there (the wait below gives up,
            // and the test fails, after a minute).
            changed.wait_for(lock, 60s, [&] { return readDone; });
            return true;
        });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return writing; });
    }
    // The uncommitted posting is not seen; the committed one is.
    seen = store_->PostingCount();
    {
        std::lock_guard lock(mutex);
        readDone = true;
    }
    changed.notify_all();
    writer.join();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(store_->PostingCount(), 2);
    EXPECT_GE(store_->ReaderConnections(), 1u);
}

TEST_F(StoreFile, ReadsInsideATransactionSeeItsOwnWrites) {
    bool sawOwnWrite = false;
    store_->Transaction([&] {
        long long id = Post("济南", "济南到北京 有化肥15吨");
        sawOwnWrite = store_->FindPosting(id).has_value() && store_->PostingCount() == 1;
        return true;
    });
    EXPECT_TRUE(sawOwnWrite);
}

TEST_F(StoreFile, RememberedEmptyPagesNeverHideANewPosting) {
    long long first = Post("济南", "济南到广州 有钢材30吨");
    Post("上海", "上海到成都 有设备5吨");
    ListingFilter jinan;
    jinan.regions = {"济南"};
    // Nothing for 济南 above its newest posting, asked twice (the second
    // answer comes from memory).
    EXPECT_TRUE(store_->ListingNewer(jinan, first, 200).empty());
    EXPECT_TRUE(store_->ListingNewer(jinan, first, 200).empty());
    // A posting elsewhere changes nothing for 济南...
    Post("上海", "上海到武汉 有纸箱2吨");
    EXPECT_TRUE(store_->ListingNewer(jinan, first, 200).empty());
    // ...one for 济南 is found at once, by an old mark and a newer one.
    long long next = Post("济南", "济南到西安 有水泥40吨");
    auto found = store_->ListingNewer(jinan, first, 200);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, next);
    EXPECT_EQ(store_->ListingNewer(jinan, next - 1, 200).size(), 1u);
    EXPECT_TRUE(store_->ListingNewer(jinan, next, 200).empty());
    // A store opened again knows the newest id, deleted postings included.
    ASSERT_TRUE(store_->DeletePosting(next));
    store_.reset();
    store_ = std::make_unique<ServerStore>((dir_ / "store.db").string());
    EXPECT_EQ(store_->NewestPostingId(), next);
}

}  // namespace
}  // namespace tarvo

namespace tarvo {
namespace {

mode_t ModeOf(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return 07777;
    return st.st_mode & 0777;
}

// Members' chats, telephone numbers and password hashes: the database and
// its journal files are for the service's own user only, whatever the umask,
// and a database an earlier version left open to others is narrowed.
TEST(StoreFileMode, DatabaseAndJournalsAreOwnerOnly) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tarvo-store-mode-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const mode_t oldMask = ::umask(0);
    {
        ServerStore store((dir / "new.db").string());
        Member m;
        m.userName = "alice";
        ASSERT_GT(store.AddMember(m, "secret"), 0);
        // Written, not yet checkpointed: the WAL and its index exist.
        ASSERT_TRUE(std::filesystem::exists(dir / "new.db-wal"));
        for (const char* name : {"new.db", "new.db-wal", "new.db-shm"}) EXPECT_EQ(ModeOf(dir / name), 0600u) << name;
    }
    EXPECT_EQ(ModeOf(dir / "new.db"), 0600u);

    // A database file an earlier version created 0644 is narrowed when it
    // opens, and its new WAL files follow.
    std::filesystem::copy_file(dir / "new.db", dir / "old.db");
    ::chmod((dir / "old.db").c_str(), 0644);
    {
        ServerStore store((dir / "old.db").string());
        EXPECT_EQ(ModeOf(dir / "old.db"), 0600u);
        Member m;
        m.userName = "bob";
        ASSERT_GT(store.AddMember(m, "secret"), 0);
        for (const char* name : {"old.db-wal", "old.db-shm"}) EXPECT_EQ(ModeOf(dir / name), 0600u) << name;
    }
    ::umask(oldMask);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tarvo
