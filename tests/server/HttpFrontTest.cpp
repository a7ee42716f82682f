// The HTTP front under clients that misbehave: silent, slow, idle, malformed
// and too many connections. Each test holds the misbehaving connections
// open on a server with one or two I/O threads and shows that a real client
// is still served, and that the server ends what it should end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestSupport.h"

namespace tarvo::test {
namespace {

using namespace std::chrono_literals;

// A blocking loopback connection; every read gives up after `readLimit`, so
// a server that never answers fails the test instead of hanging it.
class RawConnection {
public:
    explicit RawConnection(int port, std::chrono::seconds readLimit = 30s) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        timeval tv{static_cast<time_t>(readLimit.count()), 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() {
        if (fd_ >= 0) close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return connected_; }
    bool Send(const std::string& bytes) {
        return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything until the server closes (or the read limit passes).
    std::string ReadToEnd() {
        std::string all;
        char buffer[4096];
        ssize_t n;
        while ((n = recv(fd_, buffer, sizeof buffer, 0)) > 0) all.append(buffer, static_cast<std::size_t>(n));
        closedByServer_ = n == 0 || (n < 0 && errno == ECONNRESET);
        return all;
    }
    // One answer with a Content-Length body.
    std::string ReadAnswer() {
        std::string all;
        char buffer[4096];
        while (true) {
            std::size_t head = all.find("\r\n\r\n");
            if (head != std::string::npos) {
                std::size_t at = all.find("Content-Length: ");
                std::size_t length = at == std::string::npos ? 0 : std::stoul(all.substr(at + 16));
                if (all.size() >= head + 4 + length) return all;
            }
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return all;
            all.append(buffer, static_cast<std::size_t>(n));
        }
    }
    bool ClosedByServer() const { return closedByServer_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closedByServer_ = false;
};

ServerOptions FrontOptions(int ioThreads) {
    ServerOptions o;
    o.http.ioThreads = ioThreads;
    return o;
}

int PortOf(TestServer& server) {
    return std::stoi(server.Host().substr(server.Host().rfind(':') + 1));
}

TEST(HttpFront, SilentConnectionsDoNotKeepARealClientWaiting) {
    TestServer server(FrontOptions(1));
    ASSERT_TRUE(server.Started());
    std::vector<std::unique_ptr<RawConnection>> silent;
    for (int i = 0; i < 200; ++i) {
        silent.push_back(std::make_unique<RawConnection>(PortOf(server)));
        ASSERT_TRUE(silent.back()->Connected()) << i;
    }
    // Wait until the server has taken every one of them in.
    while (server.App().OpenConnections() < 200) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(server.Get(endpoints::kCheckWeb), "TestOK");
    EXPECT_EQ(server.Status(endpoints::kTestInfo), "TestOK");
}

TEST(HttpFront, SlowHeadersNeitherBlockOthersNorOutliveTheHeadDeadline) {
    ServerOptions options = FrontOptions(1);
    options.http.headerTimeout = 3s;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    const int port = PortOf(server);
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 128; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port));
        ASSERT_TRUE(slow.back()->Connected());
        ASSERT_TRUE(slow.back()->Send("GET /vendra/client/checkwebx.htm HTTP/1.1\r\n"));
    }
    // One header line every two seconds on every slow connection.
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        for (int line = 0; !stop; ++line) {
            for (auto& c : slow) c->Send("X-Line-" + std::to_string(line) + ": 1\r\n");
            for (int i = 0; i < 20 && !stop; ++i) std::this_thread::sleep_for(100ms);
        }
    });
    EXPECT_EQ(server.Get(endpoints::kCheckWeb), "TestOK");
    // The head never completes: the server answers nothing and closes each
    // one once its head deadline has passed, however many lines it sent.
    for (auto& c : slow) {
        EXPECT_EQ(c->ReadToEnd(), "");
        EXPECT_TRUE(c->ClosedByServer());
    }
    stop = true;
    trickle.join();
    EXPECT_EQ(server.Get(endpoints::kCheckWeb), "TestOK");
}

TEST(HttpFront, IdleKeepAliveConnectionIsClosedAfterItsTimeOut) {
    ServerOptions options = FrontOptions(1);
    options.http.keepAliveTimeout = 300ms;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    RawConnection c(PortOf(server));
    ASSERT_TRUE(c.Send("GET /vendra/client/checkwebx.htm HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string first = c.ReadAnswer();
    EXPECT_NE(first.find("Connection: keep-alive"), std::string::npos) << first;
    EXPECT_NE(first.find("TestOK"), std::string::npos);
    // A second request on the same connection is still served...
    ASSERT_TRUE(c.Send("GET /vendra/client/checkwebx.htm HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_NE(c.ReadAnswer().find("TestOK"), std::string::npos);
    // ...and then, left idle, the server closes it.
    EXPECT_EQ(c.ReadToEnd(), "");
    EXPECT_TRUE(c.ClosedByServer());
}

TEST(HttpFront, RefusedRequestsAreAnsweredAndClosed) {
    TestServer server(FrontOptions(1));
    ASSERT_TRUE(server.Started());
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    };
    const Case cases[] = {
        {"malformed", "THIS IS NOT HTTP\r\n\r\n", "HTTP/1.1 400"},
        {"bad header", "GET / HTTP/1.1\r\nNo colon here\r\n\r\n", "HTTP/1.1 400"},
        {"header fields over the limit", "GET / HTTP/1.1\r\nX-Big: " + std::string(40000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431"},
        {"body over the limit",
         "GET / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'b'), "HTTP/1.1 413"},
        {"not GET", "DELETE /vendra/client/checkwebx.htm HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 405"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RawConnection c(PortOf(server));
        ASSERT_TRUE(c.Send(k.request));
        std::string answer = c.ReadToEnd();
        EXPECT_EQ(answer.rfind(k.status, 0), 0u) << answer.substr(0, 80);
        EXPECT_NE(answer.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(c.ClosedByServer());
    }
    EXPECT_EQ(server.Get(endpoints::kCheckWeb), "TestOK");
}

TEST(HttpFront, ConnectionsBeyondTheCapAreRefusedWhileOpenOnesAreServed) {
    ServerOptions options = FrontOptions(1);
    options.http.maxConnections = 3;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawConnection>(PortOf(server)));
    while (server.App().OpenConnections() < 3) std::this_thread::sleep_for(10ms);
    RawConnection extra(PortOf(server));
    std::string refused = extra.ReadToEnd();
    EXPECT_EQ(refused.rfind("HTTP/1.1 503", 0), 0u) << refused;
    EXPECT_TRUE(extra.ClosedByServer());
    // The connections inside the cap are served as before.
    ASSERT_TRUE(held[1]->Send("GET /vendra/client/checkwebx.htm HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_NE(held[1]->ReadAnswer().find("TestOK"), std::string::npos);
    // Once one goes, a newcomer gets in.
    held.pop_back();
    while (server.App().OpenConnections() >= 3) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(server.Get(endpoints::kCheckWeb), "TestOK");
}

}  // namespace
}  // namespace tarvo::test
