/*
 * Decides whether this machine has a network from three inputs: the host name's first IPv4
 * address, the interface list, and whether the configured hosts are all loopback. NetworkPresent
 * gathers the two system inputs and passes them to NetworkPresentFrom, which reads nothing from
 * the system itself. IsLoopbackHost first strips brackets and the port through BareHost and
 * lowercases the name before it compares.
 */
#include "core/net/Network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace tarvo {

namespace {

std::string BareHost(const std::string& host) {
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        // "[::1]:80" gives "::1"; when "]" is missing, everything after "[" is kept.
        return close == std::string::npos ? host.substr(1) : host.substr(1, close - 1);
    }
    // "name:port"; a bare IPv6 literal has more than one colon and no port.
    const auto first = host.find(':');
    // "host:80" gives "host"; "fe80::1" has a second colon and stays whole.
    if (first != std::string::npos && host.find(':', first + 1) == std::string::npos) {
        return host.substr(0, first);
    }
    return host;
}

std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
    const std::string bare = Lower(BareHost(host));
    if (bare == "localhost" || bare == "::1" || bare == "localhost.localdomain") return true;
    in_addr a{};
    if (inet_pton(AF_INET, bare.c_str(), &a) == 1) {
        return (ntohl(a.s_addr) >> 24) == 127;
    }
    return false;
}

bool NetworkPresentFrom(const std::string& hostAddress, bool nonLoopbackIfaceHasIpv4,
                        const std::vector<std::string>& hosts) {
    if (!hostAddress.empty() && hostAddress != "127.0.0.1") return true;
    if (nonLoopbackIfaceHasIpv4) return true;
    // An empty host list is no sign of a deployment on this machine.
    if (hosts.empty()) return false;
    for (const std::string& h : hosts) {
        if (!IsLoopbackHost(h)) return false;
    }
    return true;
}

std::string HostNameAddress() {
    char name[256] = {};
    // The buffer starts zeroed and one byte is held back, so the name stays terminated even if it
    // is cut short.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0 || res == nullptr) return {};
    std::string out;
    if (res->ai_addr && res->ai_addr->sa_family == AF_INET) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* sin = reinterpret_cast<const sockaddr_in*>(res->ai_addr);
        if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) out = text;
    }
    freeaddrinfo(res);
    return out;
}

bool NonLoopbackInterfaceHasIpv4() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (i->ifa_flags & IFF_LOOPBACK) continue;
        if (!(i->ifa_flags & IFF_UP)) continue;
        // Finding the first interface that is up, not loopback and has IPv4 ends the loop.
        found = true;
    }
    freeifaddrs(list);
    return found;
}

bool NetworkPresent(const std::vector<std::string>& hosts) {
    return NetworkPresentFrom(HostNameAddress(), NonLoopbackInterfaceHasIpv4(), hosts);
}

std::string OsName() { return {}; }

}  // namespace tarvo
