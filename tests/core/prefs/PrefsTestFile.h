/*
 * Gives each test its own settings file under the test temp directory, named by process id and
 * test name so that no two tests or runs share one; settings_ points at it and Disk returns its
 * raw bytes.
 */
#pragma once
// A settings file of its own for each test, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/prefs/ProfileFile.h"

namespace tarvo::testing {

class PrefsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = ::testing::TempDir() + "tarvo_prefs_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat";
        // Removes any file left by an earlier crashed run before the ProfileFile is built.
        std::remove(path_.c_str());
        settings_ = std::make_unique<ProfileFile>(path_);
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string Disk() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::string path_;
    std::unique_ptr<ProfileFile> settings_;
};

}  // namespace tarvo::testing
