/*
 * These tests pin down ProfileFile, a sectioned key=value settings file read and written by path.
 * Reads and deletes on a missing file give defaults or success without creating it, and the first
 * write creates it with mode 0600. Values are GBK on disk and UTF-8 in the program, names match
 * case-insensitively and trimmed, and single values are cut to 259 bytes on a character boundary.
 * Unparsed lines survive rewrites, and failed or refused writes leave the file as it was. Each
 * test gets a private directory, so counting its entries shows whether a write left other files
 * behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"
#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"

namespace tarvo {
namespace {

namespace s = settings;

class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep runs in parallel processes, and tests in one run, out
        // of each other's directories.
        dir_ = ::testing::TempDir() + "tarvo_pf_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::mkdir(dir_.c_str(), 0700);
        path_ = dir_ + "/" + s::kFileName;
        std::remove(path_.c_str());
    }
    void TearDown() override {
        std::remove(path_.c_str());
        ::rmdir(dir_.c_str());
    }
    std::string Disk() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void PutDisk(const std::string& bytes) const {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::string dir_;
    std::string path_;
};

TEST_F(ProfileFileTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
    ProfileFile f(path_);
    EXPECT_EQ(f.Read(s::kSectionSetting, s::kKeySkin, s::kDefaultSkin), "1");
    EXPECT_EQ(f.Read(s::kSectionSetting, s::kKeyFontType, s::kDefaultFontType), "黑体");
    EXPECT_TRUE(f.ReadSection(s::kSectionKeywords).empty());
    // Deleting from a file that does not exist counts as success, and neither this nor the reads
    // above may create the file.
    EXPECT_TRUE(f.DeleteSection(s::kSectionKeywords));
    EXPECT_TRUE(f.DeleteKey(s::kSectionSetting, s::kKeySkin));
    struct stat st{};
    EXPECT_NE(::stat(path_.c_str(), &st), 0) << "reading or deleting must not create the file";

    ASSERT_TRUE(f.Write(s::kSectionSystem, s::kKeyPName, "tarvo"));
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(f.Read(s::kSectionSystem, s::kKeyPName, "x"), "tarvo");
    // A present but empty value is not the default.
    ASSERT_TRUE(f.Write(s::kSectionSetting, s::kKeySound2, ""));
    EXPECT_EQ(f.Read(s::kSectionSetting, s::kKeySound2, "0"), "");
    // Every write keeps the mode, and leaves no temporary files behind.
    ASSERT_TRUE(f.Write(s::kSectionSetting, s::kKeySound2, "1"));
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int files = 0;
    // ls -A also lists hidden names, so a count of exactly one means the settings file is alone in
    // the directory.
    if (FILE* p = ::popen(("ls -A '" + dir_ + "' | wc -l").c_str(), "r")) {
        EXPECT_EQ(std::fscanf(p, "%d", &files), 1);
        ::pclose(p);
    }
    EXPECT_EQ(files, 1);
}

TEST_F(ProfileFileTest, ValuesAreGbkOnDiskAndUtf8InProgram) {
    ProfileFile f(path_);
    ASSERT_TRUE(f.Write(s::kSectionSetting, s::kKeyMutiArea, "北京+上海"));
    EXPECT_NE(Disk().find(Utf8ToGbk("MutiArea_tarvocom=北京+上海")), std::string::npos);
    // The UTF-8 bytes of the same text must not appear, which shows the conversion happened and is
    // not a second copy.
    EXPECT_EQ(Disk().find("北京"), std::string::npos) << "no UTF-8 bytes on disk";
    EXPECT_EQ(f.Read(s::kSectionSetting, s::kKeyMutiArea), "北京+上海");
    // A file written elsewhere in GBK reads the same.
    PutDisk(Utf8ToGbk("[Setting]\r\nFontTypetarvocom=宋体\r\n"));
    EXPECT_EQ(f.Read(s::kSectionSetting, s::kKeyFontType, s::kDefaultFontType), "宋体");
}

TEST_F(ProfileFileTest, LongValuesAreCutTo259Bytes) {
    ProfileFile f(path_);
    const std::string ascii(400, 'a');
    ASSERT_TRUE(f.Write("Setting", "Long", ascii));
    // 400 bytes are stored, but a single read returns only the first 259.
    EXPECT_EQ(f.Read("Setting", "Long"), std::string(259, 'a'));
    // Whole sections are not cut.
    ASSERT_EQ(f.ReadSection("Setting").size(), 1u);
    // ReadSection returns the full 400-byte value, so only the single-key read cuts.
    EXPECT_EQ(f.ReadSection("Setting")[0].second, ascii);

    // 258 ASCII bytes and then a two-byte character: the cut falls inside it,
    // and the half character is dropped rather than shown as garbage.
    ASSERT_TRUE(f.Write("Setting", "Mixed", std::string(258, 'b') + "京京"));
    // In GBK each of these characters is two bytes. 258 + 2 = 260 exceeds 259, so byte 259 is the
    // first half of the first character and is dropped, leaving 258 bytes.
    EXPECT_EQ(f.Read("Setting", "Mixed"), std::string(258, 'b'));
    ASSERT_TRUE(f.Write("Setting", "Mixed", std::string(257, 'b') + "京京"));
    // With 257 bytes the first character ends exactly at byte 259 and stays; the second starts
    // past the limit and is cut.
    EXPECT_EQ(f.Read("Setting", "Mixed"), std::string(257, 'b') + "京");
}

TEST_F(ProfileFileTest, NamesAreCaseInsensitive) {
    ProfileFile f(path_);
    ASSERT_TRUE(f.Write("Setting", "Skintarvocom", "2"));
    EXPECT_EQ(f.Read("SETTING", "SKINTARVOCOM", "1"), "2");
    // Blanks around the section name are trimmed before comparing.
    EXPECT_EQ(f.Read(" setting ", "skintarvocom", "1"), "2");
    // Writing under another spelling replaces the key instead of adding one.
    ASSERT_TRUE(f.Write("setting", "SKINtarvocom", "3"));
    EXPECT_EQ(f.Read("Setting", "Skintarvocom", "1"), "3");
    // Only one entry remains, so the differently cased write found and replaced the old key.
    EXPECT_EQ(f.ReadSection("Setting").size(), 1u);
}

TEST_F(ProfileFileTest, SectionsReadAndDeletedWhole) {
    ProfileFile f(path_);
    ASSERT_TRUE(f.Write(s::kSectionSetting, s::kKeySkin, "2"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(f.Write(s::kSectionKeywords, std::to_string(i), "关键字" + std::to_string(i)));
    }
    ASSERT_TRUE(f.Write(s::kSectionUserInfo, s::kKeyUserName, "YWJj"));
    // The section name is matched in lower case, and entries come back in the order they were
    // written.
    const auto kw = f.ReadSection("keywords");
    ASSERT_EQ(kw.size(), 3u);
    EXPECT_EQ(kw[0], (std::pair<std::string, std::string>{"0", "关键字0"}));
    EXPECT_EQ(kw[2], (std::pair<std::string, std::string>{"2", "关键字2"}));

    ASSERT_TRUE(f.DeleteSection(s::kSectionKeywords));
    EXPECT_TRUE(f.ReadSection(s::kSectionKeywords).empty());
    // Neighbouring sections survive.
    EXPECT_EQ(f.Read(s::kSectionSetting, s::kKeySkin), "2");
    EXPECT_EQ(f.Read(s::kSectionUserInfo, s::kKeyUserName), "YWJj");

    ASSERT_TRUE(f.DeleteKey(s::kSectionUserInfo, s::kKeyUserName));
    EXPECT_EQ(f.Read(s::kSectionUserInfo, s::kKeyUserName, "none"), "none");
}

TEST_F(ProfileFileTest, ASectionIsReplacedInOneWrite) {
    ProfileFile f(path_);
    ASSERT_TRUE(f.Write(s::kSectionKeywords, "100", "旧的"));
    ASSERT_TRUE(f.Write(s::kSectionKeywords, "101", "也旧"));
    ASSERT_TRUE(f.Write(s::kSectionSetting, s::kKeySkin, "2"));
    ASSERT_TRUE(f.ReplaceSection(s::kSectionKeywords, {{"100", "钢材"}, {"101", "煤炭"}, {"102", "大米"}}));
    EXPECT_EQ(f.ReadSection(s::kSectionKeywords),
              (std::vector<std::pair<std::string, std::string>>{{"100", "钢材"}, {"101", "煤炭"}, {"102", "大米"}}));
    EXPECT_EQ(f.Read(s::kSectionSetting, s::kKeySkin), "2");
    // No old value remains anywhere in the file, so the section was replaced, not merged.
    EXPECT_EQ(Disk().find(Utf8ToGbk("旧")), std::string::npos);
    // A key that cannot be written spoils nothing.
    EXPECT_FALSE(f.ReplaceSection(s::kSectionKeywords, {{"100", "x"}, {"a=b", "y"}}));
    EXPECT_EQ(f.ReadSection(s::kSectionKeywords).size(), 3u);
}

TEST_F(ProfileFileTest, SectionReadStopsAtTheBufferSize) {
    ProfileFile f(path_);
    // Each entry costs "kNNNN=" + 200 bytes + "\0" = 207 bytes.
    std::string text = "[Keywords]\n";
    for (int i = 0; i < 400; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%04d", i);
        text += std::string(key) + "=" + std::string(200, 'v') + "\n";
    }
    PutDisk(text);
    const auto all = f.ReadSection("Keywords");
    // Each 207-byte entry must fit whole before the final byte of the buffer. Entries past that
    // are dropped, not cut, so the count is a floor division.
    EXPECT_EQ(all.size(), (ProfileFile::kSectionBytes - 1) / 207);
}

TEST_F(ProfileFileTest, Base64WithoutPaddingDecodesAlike) {
    ProfileFile f(path_);
    // "ab" encodes to "YWI="; stored without its padding it must still decode.
    ASSERT_TRUE(f.Write(s::kSectionUserInfo, s::kKeyUserName, "YWI"));
    // Reading returns the stored text as is; it is Base64DecodeText that accepts "YWI" without its
    // "=" padding.
    EXPECT_EQ(Base64DecodeText(f.Read(s::kSectionUserInfo, s::kKeyUserName)), "ab");
    ASSERT_TRUE(f.Write(s::kSectionUserInfo, s::kKeyUserPassword, Base64EncodeText("密码")));
    EXPECT_EQ(Base64DecodeText(f.Read(s::kSectionUserInfo, s::kKeyUserPassword)), "密码");
}

TEST_F(ProfileFileTest, GarbageFileIsSurvivedAndKept) {
    const std::string garbage =
        std::string("\xff\xfe\x00junk\r\n", 8) + "no equals sign here\n[unclosed\n=novalue\n"
        "; comment=1\n[Setting]\r\n  Skintarvocom  =  \"3\"  \r\n\x81\n[Setting]\nSkintarvocom=1\n";
    PutDisk(garbage);
    ProfileFile f(path_);
    // Surrounding blanks and quotes go; the first of two equal sections counts.
    EXPECT_EQ(f.Read("Setting", "Skintarvocom", "x"), "3");
    // A "[" line without a closing bracket does not start a section, so the key is not found and
    // the default comes back.
    EXPECT_EQ(f.Read("unclosed", "x", "d"), "d");
    ASSERT_TRUE(f.Write("Setting", "Sound2tarvocom", "1"));
    EXPECT_EQ(f.Read("Setting", "Sound2tarvocom"), "1");
    // Lines that were not understood are rewritten untouched.
    const std::string disk = Disk();
    // The length of 7 includes the NUL byte, which shows that binary junk is written back byte for
    // byte.
    EXPECT_NE(disk.find(std::string("\xff\xfe\x00junk", 7)), std::string::npos);
    EXPECT_NE(disk.find("no equals sign here"), std::string::npos);
    EXPECT_NE(disk.find("; comment=1"), std::string::npos);
    // Values cannot break into several lines, nor keys smuggle in an "=".
    ASSERT_TRUE(f.Write("Setting", "Multi", "a\r\nb[x]\nc=1"));
    // CR and LF each become one space: "a\r\nb" gives "a", two spaces, then "b", and the later LF
    // gives one space before "c=1".
    EXPECT_EQ(f.Read("Setting", "Multi"), "a  b[x] c=1");
    // "c=1" stayed inside the value and did not become a key of its own.
    EXPECT_EQ(f.Read("Setting", "c", "none"), "none");
    // A key containing "=" or an empty key is refused rather than written in a way that would read
    // back differently.
    EXPECT_FALSE(f.Write("Setting", "a=b", "1"));
    EXPECT_FALSE(f.Write("Setting", "", "1"));
}

TEST_F(ProfileFileTest, UnwritableLocationFailsWithoutHarm) {
    ProfileFile f("/nonexistent-dir/sub/Cfg.dat");
    // The missing directory makes the write fail, and the read still gives the default.
    EXPECT_FALSE(f.Write("Setting", "Skintarvocom", "2"));
    EXPECT_EQ(f.Read("Setting", "Skintarvocom", "1"), "1");
}

TEST_F(ProfileFileTest, UnreadableFileIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    PutDisk("[UserInfo]\nusernametarvocom=YWJj\n");
    ::chmod(path_.c_str(), 0200);
    ProfileFile f(path_);
    EXPECT_FALSE(f.Write("Setting", "Skintarvocom", "2"));
    EXPECT_FALSE(f.DeleteSection("UserInfo"));
    ::chmod(path_.c_str(), 0600);
    // After the mode is restored, the original entry is intact.
    EXPECT_EQ(f.Read("UserInfo", "usernametarvocom"), "YWJj");
}

TEST_F(ProfileFileTest, ConcurrentWritersLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            // Each thread uses its own object on the shared path. All 40 keys must survive, so one
            // writer's read-modify-write may not overwrite another's.
            ProfileFile f(path_);  // separate objects on one file
            for (int i = 0; i < 10; ++i) {
                f.Write("T" + std::to_string(t), "k" + std::to_string(i), std::to_string(t * 100 + i));
            }
        });
    }
    for (auto& th : threads) th.join();
    ProfileFile f(path_);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(f.ReadSection("T" + std::to_string(t)).size(), 10u) << t;
        // The last key of thread t holds t*100+9; for example, thread 2 gives "209".
        EXPECT_EQ(f.Read("T" + std::to_string(t), "k9"), std::to_string(t * 100 + 9));
    }
}

}  // namespace
}  // namespace tarvo
