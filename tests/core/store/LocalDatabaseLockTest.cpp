// The local database while another program holds it locked: a second copy
// of the client, a database browser, a backup tool. Nothing stored is lost,
// nothing crashes, and a short lock is waited out.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/store/LocalDatabase.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A second connection holding an exclusive lock on the file: nobody else
// may read or write until it lets go.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        // A change of its own, never committed.
        EXPECT_EQ(sqlite3_exec(db_, "DELETE FROM s_msg", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ~ExclusiveHolder() { Release(); }
    void Release() {
        if (!db_) return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
};

class LocalDatabaseLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tarvo-store-lock-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = LocalDatabase::PathIn(dir_.string());
        ASSERT_TRUE(LocalDatabase::EnsureFile(path_));
        ASSERT_TRUE(db_.Open(path_));
        ASSERT_TRUE(db_.SavePosting("c1", "0", "0", "武汉到北京 求车", "武汉", "501"));
        ASSERT_TRUE(db_.AppendChat(1, 2, "你好"));
    }
    void TearDown() override {
        db_.Close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::vector<std::string> Contents() {
        std::vector<std::string> out;
        for (const auto& e : db_.ReadHistory()) out.push_back(e.content);
        return out;
    }

    fs::path dir_;
    std::string path_;
    LocalDatabase db_;
};

TEST_F(LocalDatabaseLockTest, WritesFailWhileLockedAndNothingStoredIsLost) {
    {
        ExclusiveHolder holder(path_);
        const auto start = Clock::now();
        EXPECT_FALSE(db_.SavePosting("c2", "1", "0", "上海到广州", "上海", "502"));
        // It waited for the lock before it gave up.
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(LocalDatabase::kBusyTimeoutMs));
        EXPECT_TRUE(db_.ReadHistory().empty()) << "nothing can be read past an exclusive lock";
    }
    // Once free: what was stored is all there, the failed writes left no
    // trace, and the connection works as before.
    EXPECT_EQ(Contents(), std::vector<std::string>{"武汉到北京 求车"});
    EXPECT_EQ(db_.LastChatLines(1, 2).size(), 1u);
    EXPECT_TRUE(db_.SavePosting("c2", "1", "0", "上海到广州", "上海", "502"));
    EXPECT_EQ(Contents(), (std::vector<std::string>{"上海到广州", "武汉到北京 求车"}));
}

TEST_F(LocalDatabaseLockTest, ShortLockIsWaitedOut) {
    ExclusiveHolder holder(path_);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.Release();
    });
    EXPECT_TRUE(db_.SavePosting("c2", "1", "0", "上海到广州", "上海", "502"));
    EXPECT_TRUE(db_.AppendChat(2, 1, "在"));
    release.join();
    EXPECT_EQ(Contents(), (std::vector<std::string>{"上海到广州", "武汉到北京 求车"}));
}

TEST_F(LocalDatabaseLockTest, OpeningALockedFileNeverCallsItForeign) {
    db_.Close();
    {
        // Locked for longer than the wait: the file is still a database, so
        // Open must not report it as foreign (that gets the file deleted).
        ExclusiveHolder holder(path_);
        EXPECT_TRUE(db_.Open(path_));
        EXPECT_TRUE(fs::exists(path_));
        EXPECT_FALSE(db_.SavePosting("c3", "0", "0", "x", "x", "503"));
    }
    EXPECT_EQ(Contents(), std::vector<std::string>{"武汉到北京 求车"});
    EXPECT_TRUE(db_.SavePosting("c3", "0", "0", "x", "x", "503"));

    // Locked for a moment only: opened normally.
    db_.Close();
    ExclusiveHolder holder(path_);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.Release();
    });
    EXPECT_TRUE(db_.Open(path_));
    release.join();
    EXPECT_EQ(Contents(), (std::vector<std::string>{"x", "武汉到北京 求车"}));
}

}  // namespace
}  // namespace tarvo
