// --request-log: one line per request as it arrives, with the time and the
// request target exactly as the client sent it, whatever answers it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "server/RequestLog.h"
#include "tests/server/ServerTestSupport.h"

namespace tarvo::test {
namespace {

// Reads the file line by line without the newlines; a missing file yields an empty vector.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(RequestLogTest, EveryRequestIsOneLineWithItsTargetAsReceived) {
    // The process id in the file name keeps parallel test runs apart, and the remove call clears
    // any file left from an earlier run.
    const std::string path = ::testing::TempDir() + "request-log-" + std::to_string(::getpid()) + ".log";
    std::remove(path.c_str());
    {
        // The seeded line checks that the log is appended to; the four lines expected below are
        // this one plus one per request, so AddMember writes no line.
        std::ofstream(path) << "an earlier line\n";  // appended to, never truncated
    }
    ServerOptions options;
    options.requestLog = path;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    const long long member = server.AddMember("logged", "logged123");

    const std::string poll = FormatPath(endpoints::kAutoGetSendInfo, static_cast<int>(member));
    const std::string send = FormatPath(endpoints::kSendMsgInfo, 1, 2, UrlEncodeText("你 好&").c_str());
    server.Get(poll);
    server.Get(send);
    // An unknown page is logged too, with %41 kept as sent rather than decoded.
    server.Get("/no/such/page.asp?x=%41");

    const auto lines = Lines(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "an earlier line");
    // "YYYY-MM-DD hh:mm:ss.mmm TARGET"; the client adds its cache-buster.
    const std::regex form(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*)$)");
    // Get appends "&tmp=" and digits to each target, so only these prefixes are compared, and the
    // rest must be all digits.
    const std::string expected[] = {poll + "&tmp=", send + "&tmp=", "/no/such/page.asp?x=%41&tmp="};
    for (int i = 0; i < 3; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i + 1], m, form)) << lines[i + 1];
        const std::string target = m[1];
        // rfind with a start position of 0 acts as a starts-with check.
        EXPECT_EQ(target.rfind(expected[i], 0), 0u) << target;
        EXPECT_TRUE(std::regex_match(target.substr(expected[i].size()), std::regex(R"(\d+)"))) << target;
    }
    std::remove(path.c_str());
}

TEST(RequestLogTest, LineFormatAndControlCharacters) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 13;
    local.tm_hour = 5;
    local.tm_min = 4;
    local.tm_sec = 3;
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(7);
    EXPECT_EQ(RequestLog::Line(when, "/a?b=c"), "2026-12-13 05:04:03.007 /a?b=c\n");
    EXPECT_EQ(RequestLog::Line(when, "/a\r\nb\x7f"), "2026-12-13 05:04:03.007 /a??b?\n");
}

// Start returns false with an error that names the log path; the second half checks that
// --request-log's argument reaches requestLog.
TEST(RequestLogTest, AnUnwritableLogStopsTheStart) {
    ServerOptions options;
    options.requestLog = "/nonexistent-directory/requests.log";
    options.db = ":memory:";
    options.listen = {"127.0.0.1:0"};
    options.quiet = true;
    ServerApp app(options);
    std::string error;
    EXPECT_FALSE(app.Start(error));
    EXPECT_NE(error.find("/nonexistent-directory/requests.log"), std::string::npos) << error;

    ServerOptions parsed;
    std::string message;
    bool help = false;
    const char* argv[] = {"tarvo-server", "--request-log", "/tmp/x.log"};
    ASSERT_TRUE(ParseServerOptions(3, const_cast<char**>(argv), parsed, message, help)) << message;
    EXPECT_EQ(parsed.requestLog, "/tmp/x.log");
}

}  // namespace
}  // namespace tarvo::test
