/*
 * Checks how network presence is decided from three inputs: the address the host name resolves to,
 * whether an interface has an address, and the configured service hosts. The loopback-host test
 * feeds that decision. OsName is expected to be empty. FormatPath must fill endpoint templates at
 * any length. RequestUrl always names a port, while PageUrl keeps the host as given.
 */
#include <gtest/gtest.h>

#include "core/net/Endpoints.h"
#include "core/net/Network.h"

namespace tarvo {
namespace {

// One row of the decision table: the host name's resolved address ("" when none), the interface
// flag, the configured hosts, and the expected answer.
struct PresenceCase {
    const char* name;
    std::string hostAddress;
    bool iface;
    std::vector<std::string> hosts;
    bool present;
};

TEST(NetworkPresent, DecisionTable) {
    const std::vector<std::string> remote = {"svc1.tarvo.com", "svc2.tarvo.com"};
    const std::vector<std::string> local = {"127.0.0.1:18080", "localhost", "127.0.1.1", "[::1]:8080"};
    const std::vector<std::string> mixed = {"127.0.0.1:18080", "svc.tarvo.com"};
    const PresenceCase cases[] = {
        {"routable host-name address", "192.168.1.5", false, remote, true},
        {"host name maps to 127.0.0.1 only", "127.0.0.1", false, remote, false},
        {"no host-name address at all", "", false, remote, false},
        {"Linux-style 127.0.1.1 counts as an address", "127.0.1.1", false, remote, true},
        {"host name loopback but interface has IPv4", "127.0.0.1", true, remote, true},
        {"no address, every host local", "", false, local, true},
        {"loopback only, mixed hosts", "127.0.0.1", false, mixed, false},
        {"loopback only, no hosts given", "127.0.0.1", false, {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NetworkPresentFrom(c.hostAddress, c.iface, c.hosts), c.present) << c.name;
    }
}

// Any 127.x.x.x address counts as loopback, as does localhost in any case and ::1 bare or
// bracketed, each with or without a port. A name that only starts with localhost does not.
TEST(NetworkPresent, LoopbackHosts) {
    for (const char* h : {"127.0.0.1", "127.0.0.1:80", "127.9.9.9", "localhost", "LOCALHOST:18080", "::1",
                          "[::1]:80"}) {
        EXPECT_TRUE(IsLoopbackHost(h)) << h;
    }
    for (const char* h : {"128.0.0.1", "10.0.0.1:80", "tarvo.com", "", "localhost.tarvo.com"}) {
        EXPECT_FALSE(IsLoopbackHost(h)) << h;
    }
    // A deployment entirely on this machine is always reachable.
    EXPECT_TRUE(NetworkPresent({"127.0.0.1:18080"}));
}

TEST(NetworkPresent, OsNameIsEmpty) { EXPECT_EQ(OsName(), ""); }

// Placeholders are filled in argument order, and numbers are written in decimal. The
// 5000-character argument must come through whole.
TEST(Endpoints, FormatPathFillsPlaceholders) {
    EXPECT_EQ(FormatPath(endpoints::kCurDatasMode2, 30L, 1200L, "%BE%A9"),
              "/vendra/client/GetInfoByID.asp?action=GetCurDatas&StartNum=30&TotalNum=1200&Msg_Flag=%BE%A9");
    EXPECT_EQ(FormatPath(endpoints::kSetOffLineSign, 77), "/vendra/client/ChatInfo.asp?action=SetOffLineSign&userid=77");
    // Longer than any stack buffer.
    const std::string longText(5000, 'x');
    EXPECT_EQ(FormatPath(endpoints::kGetNewString, longText.c_str()),
              "/vendra/client/GetNewString.asp?action=GetNew&oldString=" + longText);
}

// RequestUrl adds ":80" when the host names no port. PageUrl never adds one.
TEST(Endpoints, HostUrls) {
    EXPECT_EQ(RequestUrl("svc.tarvo.com", "/a?b=1"), "http://svc.tarvo.com:80/a?b=1");
    EXPECT_EQ(RequestUrl("127.0.0.1:18080", "/a"), "http://127.0.0.1:18080/a");
    EXPECT_EQ(RequestUrl("[::1]:8080", "/a"), "http://[::1]:8080/a");
    EXPECT_EQ(PageUrl("www.tarvo.com", "/help/help.asp"), "http://www.tarvo.com/help/help.asp");
    EXPECT_EQ(PageUrl("127.0.0.1:18080", "/users/"), "http://127.0.0.1:18080/users/");
}

}  // namespace
}  // namespace tarvo
