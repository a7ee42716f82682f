/*
 * Exercises KeywordHistory against a real ProfileFile on disk. Each test gets its own temporary
 * file and writes either through KeywordHistory or as raw GBK bytes. It then checks both the
 * parsed Keywords section and the exact file contents. Several KeywordHistory objects on one
 * ProfileFile stand for separate dialogs, so the tests show that each one goes by the file, and
 * that Add and Clear write only when something changes.
 */
#include "core/search/KeywordHistory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/net/TextCodec.h"
#include "core/prefs/ProfileFile.h"

namespace tarvo {
namespace {

class KeywordHistoryTest : public ::testing::Test {
protected:
    // The file name carries the process id and the test name, so no two tests or test processes
    // share a file. path is declared before file, so it is already built when file is constructed
    // from it. Any leftover from an earlier run is removed, so each test starts with no file.
    KeywordHistoryTest()
        : path(::testing::TempDir() + "/tarvo_kw_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat"),
          file(path) {
        std::remove(path.c_str());
    }
    ~KeywordHistoryTest() override { std::remove(path.c_str()); }

    // Reads raw bytes, so checks see the GBK encoding the file stores rather than decoded text.
    std::string Bytes() const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WriteBytes(const std::string& gbk) {
        std::ofstream out(path, std::ios::binary);
        out << gbk;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& [key, value] : file.ReadSection("Keywords")) keys.push_back(key);
        return keys;
    }

    std::string path;
    ProfileFile file;
};

// Below ten the position follows "10", otherwise it follows "1": 9 gives 109, 10 gives 110 and 100
// gives 1100.
TEST_F(KeywordHistoryTest, KeyOfAPositionIsItsDigitsAfterTenOrOne) {
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "100"}, {9, "109"}, {10, "110"}, {11, "111"}, {99, "199"}, {100, "1100"}, {123, "1123"}};
    for (const auto& [position, key] : cases) EXPECT_EQ(KeywordHistory::KeyFor(position), key) << position;
}

// The eleventh and twelfth words land on 110 and 111, so keys keep ascending across the jump from
// one digit to two.
TEST_F(KeywordHistoryTest, TwelveEntriesAreStoredOldestFirstUnderTheirPositionKeys) {
    KeywordHistory history(file);
    std::vector<std::string> words;
    for (int i = 0; i < 12; ++i) words.push_back("货" + std::to_string(i));
    for (const auto& w : words) ASSERT_TRUE(history.Add(w)) << w;

    EXPECT_EQ(Keys(), (std::vector<std::string>{"100", "101", "102", "103", "104", "105", "106", "107", "108",
                                                 "109", "110", "111"}));
    EXPECT_EQ(file.Read("Keywords", "111"), "货11");
    // Read back by a dialog opened later, in the same order.
    KeywordHistory later(file);
    EXPECT_EQ(later.Load(), words);
    // GBK on disk, like every other value of the file.
    EXPECT_NE(Bytes().find("100=" + Utf8ToGbk("货0")), std::string::npos);
}

TEST_F(KeywordHistoryTest, ClearRemovesTheWholeSectionAndNothingElse) {
    ASSERT_TRUE(file.Write("Setting", "Soundtarvocom", "1"));
    KeywordHistory history(file);
    ASSERT_TRUE(history.Add("钢材"));
    ASSERT_TRUE(history.Add("煤炭"));
    ASSERT_NE(Bytes().find("[Keywords]"), std::string::npos);

    EXPECT_TRUE(history.Clear());
    EXPECT_TRUE(history.Entries().empty());
    EXPECT_EQ(Bytes().find("Keywords"), std::string::npos);
    EXPECT_EQ(file.Read("Setting", "Soundtarvocom"), "1");
    EXPECT_TRUE(KeywordHistory(file).Load().empty());
}

// Adding a word the history already has, whether known from memory or only loaded from the file,
// returns false and must not rewrite the file; so does adding an empty word. Comparing the inode
// as well as the bytes also catches a rewrite with identical content.
TEST_F(KeywordHistoryTest, AddingAKnownKeywordLeavesTheFileUntouched) {
    KeywordHistory history(file);
    ASSERT_TRUE(history.Add("钢材"));
    ASSERT_TRUE(history.Add("大米"));
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::string bytes = Bytes();

    EXPECT_FALSE(history.Add("钢材"));
    // A second dialog that only knows the file.
    KeywordHistory other(file);
    other.Load();
    EXPECT_FALSE(other.Add("大米"));
    EXPECT_FALSE(other.Add(""));

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // Every write replaces the file, so an untouched file keeps its inode.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Bytes(), bytes);
}

// The first occurrence of a repeated value wins, Error and empty values are dropped, and reading
// stops at the end of the Keywords section.
TEST_F(KeywordHistoryTest, LoadSkipsErrorEmptyAndRepeatedValues) {
    WriteBytes(Utf8ToGbk("[Keywords]\n100=钢材\n101=Error\n102=\n103=煤炭\n104=钢材\n105=化肥\n[Setting]\nx=1\n"));
    KeywordHistory history(file);
    EXPECT_EQ(history.Load(), (std::vector<std::string>{"钢材", "煤炭", "化肥"}));
}

TEST_F(KeywordHistoryTest, AnOverlongLineIsCutAtACharacterBoundary) {
    // "100=" is 4 bytes; 600 Chinese characters are 1,200 more. 1,023 bytes
    // end in the middle of the 510th character, so 509 remain.
    std::string value;
    for (int i = 0; i < 600; ++i) value += "路";
    WriteBytes(Utf8ToGbk("[Keywords]\n100=" + value + "\n101=short\n"));
    KeywordHistory history(file);
    const auto& entries = history.Load();
    ASSERT_EQ(entries.size(), 2u);
    // 4 + 1,018 = 1,022 bytes fit the limit, and one more two-byte character would exceed it.
    EXPECT_EQ(GbkLength(entries[0]), 1018u);
    EXPECT_EQ(entries[0], value.substr(0, 509 * std::string("路").size()));
    EXPECT_EQ(entries[1], "short");
}

// Both load the empty file before either adds, so keeping both words shows the second Add works
// from the file, not from its stale view that lacks the first word.
TEST_F(KeywordHistoryTest, AnAddKeepsWhatAnotherDialogAddedMeanwhile) {
    KeywordHistory first(file);
    KeywordHistory second(file);
    first.Load();
    second.Load();
    ASSERT_TRUE(first.Add("钢材"));
    ASSERT_TRUE(second.Add("煤炭"));
    EXPECT_EQ(KeywordHistory(file).Load(), (std::vector<std::string>{"钢材", "煤炭"}));
}

}  // namespace
}  // namespace tarvo
