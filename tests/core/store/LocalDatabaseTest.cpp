/*
 * Exercises LocalDatabase against real files, each test in a temporary directory of its own:
 * creating the file, opening it, refusing files that are missing or not databases, and the posting
 * and chat operations. SetUp only picks the path. Tests that need a usable file call OpenFresh,
 * because Open itself never creates one. Query inspects the file through a separate read-only
 * SQLite connection, so schema checks see what is on disk rather than what the class reports.
 * TearDown closes the shared connection before deleting the directory.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/store/LocalDatabase.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

class LocalDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tarvo-store-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place and returns null on failure, so it needs
        // the writable buffer from tmpl.data(); if it fails, the test stops before dir_ and path_
        // are set.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // Only the path is computed here; no file exists yet, which the first test checks.
        path_ = LocalDatabase::PathIn(dir_.string());
    }
    void TearDown() override {
        // The connection is closed before its file is removed.
        db_.Close();
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all(dir_, ec);
    }
    // An ASSERT failing inside this helper ends only the helper, so the calling test carries on
    // and its later expectations fail too.
    void OpenFresh() {
        ASSERT_TRUE(LocalDatabase::EnsureFile(path_));
        ASSERT_TRUE(db_.Open(path_));
    }
    static void WriteFile(const fs::path& p, const std::string& bytes) {
        // The temporary stream is flushed and closed at the end of the statement, so the bytes are
        // on disk before the next line runs.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string ReadFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // Reads every byte, zero bytes included; the braces give the end-of-stream iterator.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Reads the schema with a connection of its own, the way another tool would.
    std::vector<std::string> Query(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3* raw = nullptr;
        // Read-only, so the check cannot alter the file; a statement that fails to prepare is
        // reported together with its SQL.
        EXPECT_EQ(sqlite3_open_v2(path_.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            // Only the first column is collected, and a NULL value becomes an empty string.
            out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return out;
    }
    std::vector<std::string> Contents() {
        std::vector<std::string> out;
        // Keeps ReadHistory's order, which the tests below show to be newest first.
        for (const auto& e : db_.ReadHistory()) out.push_back(e.content);
        return out;
    }

    fs::path dir_;
    std::string path_;
    LocalDatabase db_;
};

TEST_F(LocalDatabaseTest, FirstStartCreatesTheTablesAndOpens) {
    EXPECT_EQ(fs::path(path_).filename(), "MyClient.Dll");
    ASSERT_FALSE(fs::exists(path_));
    OpenFresh();
    EXPECT_TRUE(db_.IsOpen());
    EXPECT_TRUE(db_.ReadHistory().empty());
    EXPECT_TRUE(db_.LastChatLines(1, 2).empty());

    EXPECT_EQ(Query("SELECT name FROM pragma_table_info('s_msg')"),
              (std::vector<std::string>{"id", "msg_code", "msg_addtime", "msg_type",
                                        "msg_infotype", "msg_content", "msg_adddate",
                                        "msg_startcity", "msg_success", "msg_del",
                                        "msg_infoid"}));
    EXPECT_EQ(Query("SELECT name FROM pragma_table_info('S_Chat')"),
              (std::vector<std::string>{"ID", "RecvUserID", "SendUserID", "RTFContent",
                                        "ReadSign", "AddTime"}));
    // The condition sql IS NOT NULL drops the indexes SQLite makes on its own for UNIQUE and
    // PRIMARY KEY constraints, leaving only those made with CREATE INDEX, sorted by name.
    EXPECT_EQ(Query("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 's_msg' "
                    "AND sql IS NOT NULL ORDER BY name"),
              (std::vector<std::string>{"id", "infoid", "msg_code"}));
}

TEST_F(LocalDatabaseTest, EnsureFileLeavesAnExistingFileAlone) {
    OpenFresh();
    ASSERT_TRUE(db_.SavePosting("上海", "0", "0", "kept", "上海", "7"));
    db_.Close();
    // For a file that already exists EnsureFile returns true and the saved row is still there.
    EXPECT_TRUE(LocalDatabase::EnsureFile(path_));
    ASSERT_TRUE(db_.Open(path_));
    EXPECT_EQ(Contents(), std::vector<std::string>{"kept"});
    db_.Close();

    // Even one that is not a database: Open reports it, nothing overwrites it.
    WriteFile(path_, "not a database at all, just some text that is long enough");
    EXPECT_TRUE(LocalDatabase::EnsureFile(path_));
    EXPECT_EQ(ReadFile(path_), "not a database at all, just some text that is long enough");
}

TEST_F(LocalDatabaseTest, EnsureFileFailsWithoutLeavingAFile) {
    // The parent directory does not exist, so creation fails, and no partial file may be left
    // behind.
    std::string missingDir = (dir_ / "no-such-dir" / "MyClient.Dll").string();
    EXPECT_FALSE(LocalDatabase::EnsureFile(missingDir));
    EXPECT_FALSE(fs::exists(missingDir));
}

TEST_F(LocalDatabaseTest, OpenFailsOnMissingOrForeignFiles) {
    EXPECT_FALSE(db_.Open(path_));
    EXPECT_FALSE(fs::exists(path_)) << "Open must not create the file";

    // The file is 4096 copies of one byte with no SQLite header; the byte-for-byte check below
    // shows that neither the failed Open nor the calls that follow it write to the file.
    WriteFile(path_, std::string(4096, '\x5A'));
    EXPECT_FALSE(db_.Open(path_));
    EXPECT_FALSE(db_.IsOpen());
    // Operations on a database that failed to open do nothing and do not crash.
    EXPECT_FALSE(db_.SavePosting("a", "0", "0", "x", "a", "1"));
    EXPECT_FALSE(db_.DeleteAll());
    EXPECT_FALSE(db_.AppendChat(1, 2, "x"));
    EXPECT_TRUE(db_.ReadHistory().empty());
    EXPECT_EQ(ReadFile(path_), std::string(4096, '\x5A'));
}

TEST_F(LocalDatabaseTest, EmptyFileGetsTheTables) {
    // A creation cut short can leave an empty file, which is a valid, empty
    // database: it gets its tables instead of failing every later start.
    WriteFile(path_, "");
    // Open alone is enough here; EnsureFile is not needed for an empty file.
    ASSERT_TRUE(db_.Open(path_));
    EXPECT_TRUE(db_.SavePosting("a", "0", "0", "x", "a", "1"));
    EXPECT_EQ(Contents(), std::vector<std::string>{"x"});
}

// All fifty rows carry service id "1" and are deleted, so "survivor" must be the only row left
// once the leftover temporary file beside the database has been removed by Open.
TEST_F(LocalDatabaseTest, LeftoverCompactionFileIsRemovedAndDataSurvivesCompaction) {
    OpenFresh();
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(db_.SavePosting("c", "0", "0", "text " + std::to_string(i), "c", "1"));
    ASSERT_TRUE(db_.DeleteByServiceId("1"));
    ASSERT_TRUE(db_.SavePosting("c", "1", "0", "survivor", "c", "2"));
    db_.Close();

    fs::path leftover = dir_ / LocalDatabase::kCompactTempName;
    EXPECT_EQ(leftover.filename(), "acs_tmp_db_cmpct__rpr.mdb");
    WriteFile(leftover, "half-written copy");
    ASSERT_TRUE(db_.Open(path_));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(Contents(), std::vector<std::string>{"survivor"});
}

TEST_F(LocalDatabaseTest, SavingTheSameTextAgainKeepsOneRowWithANewId) {
    OpenFresh();
    ASSERT_TRUE(db_.SavePosting("0571", "0", "0", "杭州到上海 有货", "杭州", "100"));
    // at(0) throws if the save stored nothing, and gtest reports that as a failure.
    std::string firstId = db_.ReadHistory().at(0).id;
    // The row being replaced is the newest one: its id must not come back.
    ASSERT_TRUE(db_.SavePosting("0571", "0", "0", "杭州到上海 有货", "杭州", "101"));
    auto rows = db_.ReadHistory();
    ASSERT_EQ(rows.size(), 1u);
    // The ids are compared as numbers, because as strings "10" would sort before "9".
    EXPECT_GT(std::stoll(rows[0].id), std::stoll(firstId));
    EXPECT_EQ(rows[0].infoId, "101");

    // Same text with another type is another posting.
    ASSERT_TRUE(db_.SavePosting("0571", "1", "0", "杭州到上海 有货", "杭州", "102"));
    rows = db_.ReadHistory();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].type, "1");
    EXPECT_EQ(rows[1].type, "0");
}

TEST_F(LocalDatabaseTest, HistoryRowsCarryEveryColumnNewestFirst) {
    OpenFresh();
    ASSERT_TRUE(db_.SavePosting("0571", "1", "1", "first", "杭州", "9"));
    // An empty service id, read back as empty in the check below.
    ASSERT_TRUE(db_.SavePosting("010", "0", "0", "second", "北京", ""));
    auto rows = db_.ReadHistory();
    ASSERT_EQ(rows.size(), 2u);
    const HistoryEntry& older = rows[1];
    EXPECT_EQ(rows[0].content, "second");
    EXPECT_EQ(rows[0].infoId, "");  // no service id: stored as NULL, not 0
    EXPECT_EQ(older.code, "0571");
    EXPECT_EQ(older.type, "1");
    EXPECT_EQ(older.infoType, "1");
    EXPECT_EQ(older.content, "first");
    EXPECT_EQ(older.startCity, "杭州");
    EXPECT_EQ(older.infoId, "9");
    // Columns that SavePosting never sets read back as empty strings.
    EXPECT_EQ(older.success, "");
    EXPECT_EQ(older.del, "");
    EXPECT_TRUE(std::regex_match(older.addTime,
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")))
        << older.addTime;
    EXPECT_TRUE(std::regex_match(older.addDate, std::regex(R"(\d{4}-\d\d-\d\d)")))
        << older.addDate;
    // The date column matches the first ten characters of the time column, the "YYYY-MM-DD" part.
    EXPECT_EQ(older.addTime.substr(0, 10), older.addDate);
}

TEST_F(LocalDatabaseTest, QuotesAndSqlInTextAreStoredAndMatchedExactly) {
    OpenFresh();
    // The text holds quotes, a statement separator and a comment marker; pasted into SQL without
    // escaping, it would either break the statement or empty the table.
    const std::string tricky = "张三's 货源 '); DELETE FROM s_msg; -- \"x\"";
    ASSERT_TRUE(db_.SavePosting("a'b", "0", "0", tricky, "c'd", "5"));
    ASSERT_TRUE(db_.SavePosting("a", "0", "0", "other", "a", "6"));
    // Repeats the first posting's text, code and city, so that row is replaced: two rows remain,
    // the replacement is newest and carries "7".
    ASSERT_TRUE(db_.SavePosting("a'b", "0", "0", tricky, "c'd", "7"));
    auto rows = db_.ReadHistory();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].content, tricky);
    EXPECT_EQ(rows[0].code, "a'b");
    EXPECT_EQ(rows[0].startCity, "c'd");
    EXPECT_EQ(rows[0].infoId, "7");
    EXPECT_EQ(rows[1].content, "other");
}

TEST_F(LocalDatabaseTest, DeleteAndMarkClosedByServiceId) {
    OpenFresh();
    ASSERT_TRUE(db_.SavePosting("a", "0", "0", "one", "a", "11"));
    // Two rows share service id 11 and differ in type.
    ASSERT_TRUE(db_.SavePosting("a", "1", "0", "two", "a", "11"));
    ASSERT_TRUE(db_.SavePosting("a", "0", "0", "three", "a", "12"));
    ASSERT_TRUE(db_.SavePosting("a", "0", "0", "four", "a", ""));

    // Unknown ids and texts that are not ids change nothing.
    for (std::string id : {"99", "", "0", "11 OR 1=1", "abc"}) {
        db_.DeleteByServiceId(id);
        db_.MarkClosed(id);
        EXPECT_EQ(Contents().size(), 4u) << id;
    }
    // The MarkClosed calls in the loop also left every row's success column empty.
    for (const auto& e : db_.ReadHistory()) EXPECT_EQ(e.success, "") << e.content;

    EXPECT_TRUE(db_.MarkClosed("12"));
    // Blanks around the id are tolerated: " 11 " removes both "one" and "two".
    EXPECT_TRUE(db_.DeleteByServiceId(" 11 "));  // both rows with that id
    auto rows = db_.ReadHistory();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].content, "four");
    EXPECT_EQ(rows[0].success, "");
    EXPECT_EQ(rows[1].content, "three");
    // MarkClosed writes "1" into the success column.
    EXPECT_EQ(rows[1].success, "1");

    EXPECT_TRUE(db_.DeleteAll());
    EXPECT_TRUE(db_.ReadHistory().empty());
}

TEST_F(LocalDatabaseTest, LastTenChatLinesOfAPairNewestFirst) {
    OpenFresh();
    std::vector<std::string> pairLines;
    for (int i = 0; i < 12; ++i) {
        // Each line holds markup and a quote, which must come back unchanged.
        std::string text = "m" + std::to_string(i) + "<br>'";
        // Alternate directions, with other conversations in between.
        if (i % 2 == 0)
            ASSERT_TRUE(db_.AppendChat(2, 1, text));
        else
            ASSERT_TRUE(db_.AppendChat(1, 2, text));
        pairLines.push_back(text);
        // Lines of other pairs are mixed in, and LastChatLines must leave them out.
        ASSERT_TRUE(db_.AppendChat(3, 1, "other " + std::to_string(i)));
        ASSERT_TRUE(db_.AppendChat(2, 3, "third " + std::to_string(i)));
    }
    // The ten newest lines of the pair, newest first: m11 down to m2.
    std::vector<std::string> want(pairLines.rbegin(), pairLines.rbegin() + 10);

    // Both argument orders give the same lines, so a pair is matched in either direction.
    for (auto [own, partner] : {std::pair{1, 2}, std::pair{2, 1}}) {
        auto lines = db_.LastChatLines(own, partner);
        ASSERT_EQ(lines.size(), 10u);
        std::vector<std::string> got;
        for (const auto& l : lines) got.push_back(l.content);
        EXPECT_EQ(got, want);
        // Ids strictly decrease down the list.
        for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_GT(lines[i - 1].id, lines[i].id);
    }
    auto newest = db_.LastChatLines(1, 2).at(0);
    // m11 (i = 11, odd) was stored with AppendChat(1, 2, ...), so its first argument is the
    // receiver.
    EXPECT_EQ(newest.recvUserId, 1);
    EXPECT_EQ(newest.sendUserId, 2);
    EXPECT_TRUE(std::regex_match(newest.addTime,
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    // The twelve lines of the pair of users 3 and 1 are cut to ten.
    EXPECT_EQ(db_.LastChatLines(1, 3).size(), 10u);
    EXPECT_TRUE(db_.LastChatLines(1, 4).empty());
}

TEST_F(LocalDatabaseTest, SharedConnectionAcrossThreads) {
    OpenFresh();
    // 4 threads of 15 rounds each: 60 postings in total.
    constexpr int kThreads = 4, kEach = 15;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                // Because i stays below 1000, t * 1000 + i is unique across threads, and so are
                // the texts, so no posting replaces another.
                std::string id = std::to_string(t * 1000 + i);
                // Return values are ignored here; the final counts check the outcome.
                db_.SavePosting("c", std::to_string(t % 2), "0", "text " + id, "c", id);
                db_.AppendChat(t, 99, id);
                db_.ReadHistory();
                db_.LastChatLines(t, 99);
            }
        });
    }
    for (auto& th : threads) th.join();
    // All 60 rows are present, so no concurrent write was lost.
    EXPECT_EQ(db_.ReadHistory().size(), static_cast<std::size_t>(kThreads * kEach));
    // Thread 0 appended 15 lines to pair (0, 99), and the result is cut to ten.
    EXPECT_EQ(db_.LastChatLines(0, 99).size(), 10u);
}

}  // namespace
}  // namespace tarvo
