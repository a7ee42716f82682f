// The settings file on bad days: files edited by hand or cut short, and
// writes that die half way. A write changes its one key and nothing else,
// and the file on disk is always either the old one or the new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/net/TextCodec.h"
#include "core/prefs/ProfileFile.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

class ProfileFileBadInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "tarvo-pf-bad-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = (dir_ / "Cfg.dat").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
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
    // Files in the directory other than the settings file itself.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename() != "Cfg.dat") out.push_back(e.path().filename().string());
        return out;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(ProfileFileBadInputTest, FileWithoutFinalNewlineTakesNewKeys) {
    struct Case {
        const char* name;
        std::string file;
        std::string section;  // where the new key goes
    };
    const Case cases[] = {
        {"last line an entry", "[Setting]\nSkintarvocom=2", "Setting"},
        {"last line an entry, CR LF before", "[Setting]\r\nSkintarvocom=2\r", "Setting"},
        {"last line a header", "[Setting]\nSkintarvocom=2\n[System]", "System"},
        {"last line garbage", "[Setting]\nSkintarvocom=2\n\x81junk", "Setting"},
        {"new section after a cut entry", "[Setting]\nSkintarvocom=2", "Keywords"},
    };
    for (const auto& c : cases) {
        PutDisk(c.file);
        ProfileFile f(path_);
        EXPECT_EQ(f.Read("Setting", "Skintarvocom", "x"), "2") << c.name;
        ASSERT_TRUE(f.Write(c.section, "NewKey", "新值")) << c.name;
        // The new entry never glues onto the unterminated last line.
        EXPECT_EQ(f.Read("Setting", "Skintarvocom", "x"), "2") << c.name;
        EXPECT_EQ(f.Read(c.section, "NewKey", "x"), "新值") << c.name;
        EXPECT_EQ(Disk().back(), '\n') << c.name;
    }
}

TEST_F(ProfileFileBadInputTest, WritesNeverLoseOtherKeysOfAnyFile) {
    // Random files from realistic and broken lines; after each write every
    // other (section, key) reads exactly as before.
    const std::vector<std::string> sections = {"Setting", "UserInfo", "System", "Keywords"};
    const std::vector<std::string> keys = {"k0", "k1", "K2", "Skintarvocom", "关键字"};
    std::mt19937 rng(5150);
    auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    for (int round = 0; round < 150; ++round) {
        std::string file;
        const int lines = static_cast<int>(rng() % 25);
        for (int i = 0; i < lines; ++i) {
            switch (rng() % 10) {
                case 0: file += "[" + pick(sections) + "]"; break;
                case 1: file += "  [ " + pick(sections) + " ]  ; header"; break;
                case 2: file += "; " + pick(keys) + "=comment"; break;
                case 3: file += ""; break;
                case 4: file += "garbage without equals"; break;
                case 5: file += std::string("\xFF\xFE\x00\x81", 4); break;
                case 6: file += "=no key"; break;
                case 7: file += "[unclosed " + pick(sections); break;
                default: file += " " + pick(keys) + " = v" + std::to_string(rng() % 100) + " "; break;
            }
            file += (rng() % 3 == 0) ? "\r\n" : "\n";
        }
        if (rng() % 2 && !file.empty()) file.pop_back();  // no final newline
        PutDisk(Utf8ToGbk(file));

        ProfileFile f(path_);
        std::map<std::pair<std::string, std::string>, std::string> before;
        for (const auto& s : sections)
            for (const auto& k : keys) before[{s, k}] = f.Read(s, k, "<absent>");

        const std::string section = pick(sections);
        const std::string key = pick(keys);
        const std::string value = "值" + std::to_string(round);
        ASSERT_TRUE(f.Write(section, key, value)) << file;
        for (const auto& [where, old] : before) {
            const std::string now = f.Read(where.first, where.second, "<absent>");
            if (where.first == section && where.second == key)
                EXPECT_EQ(now, value) << "round " << round << "\n" << file;
            else
                EXPECT_EQ(now, old) << where.first << "/" << where.second << " round " << round << "\n" << file;
        }
    }
}

TEST_F(ProfileFileBadInputTest, FailedWriteLeavesTheOldFileWhole) {
    // The file-size limit makes the write fail part way, as a full disk
    // would; it binds root too. Done in a child so the limit stays there.
    ProfileFile f(path_);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(f.Write("Keywords", "k" + std::to_string(i), std::string(100, 'a' + i % 26)));
    const std::string old = Disk();
    ASSERT_GT(old.size(), 2000u);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = old.size() + 100;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ProfileFile g(path_);
        // Well past the limit: the temporary file cannot be written whole.
        const bool wrote = g.Write("Setting", "Big", std::string(5000, 'b'));
        ::_exit(wrote ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a write that could not finish must report failure";
    EXPECT_EQ(Disk(), old);
    EXPECT_TRUE(Leftovers().empty()) << Leftovers().front();
    EXPECT_EQ(f.Read("Keywords", "k19"), std::string(100, 'a' + 19));
}

TEST_F(ProfileFileBadInputTest, WriterKilledAtAnyMomentNeverLeavesACutFile) {
    // A child rewrites a large file again and again and is killed at random
    // moments; every time, the file holds every key, whole.
    ProfileFile f(path_);
    const std::string filler(150, 'x');  // 300 entries stay within one section read
    std::string seed = "[Keywords]\n";
    for (int i = 0; i < 300; ++i) seed += "k" + std::to_string(i) + "=" + filler + "\n";
    PutDisk(seed);

    std::mt19937 rng(77);
    for (int round = 0; round < 15; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ProfileFile g(path_);
            for (long n = 0;; ++n) g.Write("Setting", "Counter", std::to_string(n));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        const auto section = f.ReadSection("Keywords");
        ASSERT_EQ(section.size(), 300u) << "round " << round;
        for (const auto& [k, v] : section) ASSERT_EQ(v, filler) << k;
        EXPECT_EQ(Disk().back(), '\n');
        // The temporary file of a killed writer may stay behind; it is never
        // the settings file.
        for (const auto& name : Leftovers()) fs::remove(dir_ / name);
    }
    EXPECT_NE(f.Read("Setting", "Counter", ""), "") << "the writer never finished a write";
}

}  // namespace
}  // namespace tarvo
