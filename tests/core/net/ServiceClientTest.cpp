/*
 * Runs ServiceClient against LocalServer, a loopback HTTP server that records each request's
 * target and headers before routing it. Get is expected to build the URL with a "tmp" tick read
 * fresh for each request and to send a fixed set of headers. It returns the body with line feeds
 * removed, even for an error page, and returns an empty string when no server answers. Download
 * must write the body byte for byte, report progress, and return 0, or -1 on any failure. One
 * client is shared across threads in the concurrency test.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/net/Endpoints.h"
#include "core/net/ServiceClient.h"

namespace tarvo {
namespace {

// A multimap keeps repeated headers, so count() below can show that each header was sent exactly
// once.
struct Seen {
    std::string target;
    std::multimap<std::string, std::string> headers;
};

// A loopback HTTP server on an ephemeral port that records what it was asked.
class LocalServer {
public:
    // The pre-routing handler returns Unhandled, so after recording, the request still goes on to
    // the Get handlers or the error handler.
    LocalServer() {
        // Recorded before the reply goes out, so the client never finishes
        // ahead of the record.
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            Seen s;
            s.target = req.target;
            for (const auto& h : req.headers) s.headers.emplace(h.first, h.second);
            seen_.push_back(s);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server_.Get("/vendra/client/checkwebx.htm", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("TestOK", "text/html");
        });
        server_.Get("/vendra/client/GetDelInfo.asp", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("MTIz", "text/html");
        });
        server_.Get("/lines", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("one\r\ntwo\nthree\n", "text/plain");
        });
        server_.Get("/big.bin", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(BigBody(), "application/octet-stream");
        });
        // Unknown paths get this HTML body. Get returns it as text, while Download must treat it
        // as a failure.
        server_.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>Not Found</html>", "text/html");
        });
        // The wait loop gives the listener at most 200 × 5 ms = 1 s to start before any test sends
        // a request.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 200 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // stop() has to come first. Without it listen_after_bind never returns and the join blocks.
    ~LocalServer() {
        server_.stop();
        thread_.join();
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    // Returns a copy under the lock, because handlers may still append on the server's threads.
    std::vector<Seen> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

    // 100000 letters cycling A to Z, then "\n\r\n", for 100003 bytes in all. The trailing line
    // breaks show that a download keeps the line feeds that Get would strip.
    static std::string BigBody() {
        std::string body;
        for (int i = 0; i < 100000; ++i) body += static_cast<char>('A' + i % 26);
        body += "\n\r\n";
        return body;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Seen> seen_;
};

// The process id in the name keeps parallel test runs from writing the same file.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "tarvo_sc_" + std::to_string(::getpid()) + "_" + name;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A host with no port gets ":80". The tick is added as "?tmp=" when the path has no query and as
// "&tmp=" when it does. A negative tick is written with its sign, as in -7.
TEST(ServiceClientUrl, PortAndCacheBuster) {
    EXPECT_EQ(ServiceClient::BuildUrl("svc.example", "/vendra/client/checkwebx.htm", 42),
              "http://svc.example:80/vendra/client/checkwebx.htm?tmp=42");
    EXPECT_EQ(ServiceClient::BuildUrl("svc.example", "/vendra/client/GetDelInfo.asp?action=GetMaxID", -7),
              "http://svc.example:80/vendra/client/GetDelInfo.asp?action=GetMaxID&tmp=-7");
    EXPECT_EQ(ServiceClient::BuildUrl("127.0.0.1:18080", "/a", 1), "http://127.0.0.1:18080/a?tmp=1");
}

TEST(ServiceClient, RequestCarriesCacheBusterAndExactHeaders) {
    LocalServer server;
    ServiceClient client;
    EXPECT_EQ(client.Get(server.Host(), endpoints::kCheckWeb), "TestOK");
    EXPECT_EQ(client.Get(server.Host(), endpoints::kDelMaxId), "MTIz");

    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target.rfind("/vendra/client/checkwebx.htm?tmp=", 0), 0u) << seen[0].target;
    EXPECT_EQ(seen[1].target.rfind("/vendra/client/GetDelInfo.asp?action=GetMaxID&tmp=", 0), 0u)
        << seen[1].target;
    // Every request, with or without a query, must end in a tick and carry each of the three
    // headers exactly once, with these exact values.
    for (const auto& s : seen) {
        // The tick is a signed decimal number.
        const std::string tick = s.target.substr(s.target.find("tmp=") + 4);
        ASSERT_FALSE(tick.empty());
        EXPECT_EQ(tick.find_first_not_of("-0123456789"), std::string::npos) << tick;

        EXPECT_EQ(s.headers.count("Accept"), 1u);
        EXPECT_EQ(s.headers.count("User-Agent"), 1u);
        EXPECT_EQ(s.headers.count("Accept-Language"), 1u);
        EXPECT_EQ(s.headers.find("Accept")->second, "*/*");
        EXPECT_EQ(s.headers.find("Accept-Language")->second, "zh-cn");
        EXPECT_EQ(s.headers.find("User-Agent")->second, "MirelNewClient");
    }
}

// Each tick is read just before and just after its request, giving a window the server-side tick
// must fall into.
TEST(ServiceClient, EveryRequestReadsAFreshTick) {
    LocalServer server;
    ServiceClient client;
    std::vector<std::pair<long, long>> windows;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        const long before = ServiceClient::Tick();
        ASSERT_EQ(client.Get(server.Host(), endpoints::kCheckWeb), "TestOK");
        windows.emplace_back(before, ServiceClient::Tick());
    }
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The tick is parsed from the text after "tmp=". For example, a window of 4294967290 to 5
        // after a wrap still holds a tick of 2, since both 32-bit differences come out
        // non-negative.
        const long tick = std::stol(seen[i].target.substr(seen[i].target.find("tmp=") + 4));
        // Read while the request was made (the count may wrap: compare as
        // 32-bit differences), so no two requests 25 ms apart share one.
        const auto since = static_cast<std::int32_t>(static_cast<std::uint32_t>(tick) -
                                                     static_cast<std::uint32_t>(windows[i].first));
        const auto until = static_cast<std::int32_t>(static_cast<std::uint32_t>(windows[i].second) -
                                                     static_cast<std::uint32_t>(tick));
        EXPECT_GE(since, 0) << seen[i].target;
        EXPECT_GE(until, 0) << seen[i].target;
        if (i > 0) {
            // The 25 ms pause between requests makes adjacent ticks, and so the targets, differ.
            EXPECT_NE(seen[i].target, seen[i - 1].target);
        }
    }
}

// From "one\r\ntwo\nthree\n", every "\n" is removed and every "\r" is kept, which gives
// "one\rtwothree".
TEST(ServiceClient, LineFeedsRemovedCarriageReturnsKept) {
    LocalServer server;
    ServiceClient client;
    EXPECT_EQ(client.Get(server.Host(), "/lines"), "one\rtwothree");
}

TEST(ServiceClient, ErrorPageIsReturnedAsText) {
    LocalServer server;
    ServiceClient client;
    EXPECT_EQ(client.Get(server.Host(), "/vendra/client/nothing.asp?action=X"), "<html>Not Found</html>");
}

// Both a refused connection and an empty host give an empty reply rather than an error.
TEST(ServiceClient, UnreachableHostGivesEmptyReply) {
    ServiceClient client;
    // Port 1 on loopback refuses at once.
    EXPECT_EQ(client.Get("127.0.0.1:1", endpoints::kCheckWeb), "");
    EXPECT_EQ(client.Get("", "/x"), "");
}

// Eight threads each make five requests on one shared client. All 40 must return the real body, so
// concurrent calls must not disturb each other's replies.
TEST(ServiceClient, ConcurrentRequestsAreIndependent) {
    LocalServer server;
    ServiceClient client;
    std::atomic<int> ok{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < 5; ++j) {
                if (client.Get(server.Host(), endpoints::kCheckWeb) == "TestOK") ++ok;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ok.load(), 40);
}

// The callback's last call must report done equal to total, both 100003.
TEST(ServiceClientDownload, WholeBodyWrittenAndProgressReported) {
    LocalServer server;
    ServiceClient client;
    const std::string file = TempPath("big.bin");
    long long lastDone = -1;
    long long lastTotal = -1;
    EXPECT_EQ(client.Download("http://" + server.Host() + "/big.bin", file,
                              [&](long long done, long long total) {
                                  lastDone = done;
                                  lastTotal = total;
                              }),
              0);
    // Bytes arrive untouched: a download is not a text reply.
    EXPECT_EQ(ReadAll(file), LocalServer::BigBody());
    EXPECT_EQ(lastDone, static_cast<long long>(LocalServer::BigBody().size()));
    EXPECT_EQ(lastTotal, lastDone);

    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/big.bin");
    EXPECT_EQ(seen[0].headers.find("Accept")->second, "*/*");
    EXPECT_EQ(seen[0].headers.find("Pragma")->second, "no-cache");
    EXPECT_EQ(seen[0].headers.find("Cache-Control")->second, "no-cache");
    const std::string agent = seen[0].headers.find("User-Agent")->second;
    // The download User-Agent is "Agent" followed only by digits and "-", checked from offset 5
    // onward.
    ASSERT_EQ(agent.rfind("Agent", 0), 0u);
    EXPECT_EQ(agent.find_first_not_of("-0123456789", 5), std::string::npos) << agent;
    std::remove(file.c_str());
}

// Each case fails at a different step: the target file cannot be created, no one listens, the
// scheme is not http, or the server sends an error page. Every one of them returns -1.
TEST(ServiceClientDownload, FailuresGiveMinusOne) {
    LocalServer server;
    ServiceClient client;
    const std::string file = TempPath("fail.bin");
    // The target file cannot be created.
    EXPECT_EQ(client.Download("http://" + server.Host() + "/big.bin", "/nonexistent-dir/x/y.bin"), -1);
    // Nobody answers.
    EXPECT_EQ(client.Download("http://127.0.0.1:1/big.bin", file), -1);
    // Only web addresses: a reply cannot make the client copy a local file.
    EXPECT_EQ(client.Download("file:///etc/hostname", file), -1);
    // An error page is not the file asked for.
    EXPECT_EQ(client.Download("http://" + server.Host() + "/vendra/software/missing.exe", file), -1);
    // Removes the temp file in case an earlier call created it.
    std::remove(file.c_str());
}

}  // namespace
}  // namespace tarvo
