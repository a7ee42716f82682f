#pragma once
// Whether this machine can reach a network at all, checked before the host
// probes so that a machine without a network gets one clear message instead
// of a string of failed probes.
#include <string>
#include <vector>

namespace tarvo {

// True when the host-name address says so (this machine's name resolves to a
// first IPv4 address other than 127.0.0.1), or when a non-loopback interface
// carries an IPv4 address, or when every one of `hosts` is itself a loopback
// address (a deployment that runs entirely on this machine). The host-name
// rule alone would call a machine absent whose name maps to 127.0.0.1 or
// 127.0.1.1 in /etc/hosts, which is usual on Linux.
bool NetworkPresent(const std::vector<std::string>& hosts = {});

// The decision itself, from its three inputs. `hostAddress` is the dotted
// first IPv4 address of the host name ("" when it cannot be found).
bool NetworkPresentFrom(const std::string& hostAddress, bool nonLoopbackIfaceHasIpv4,
                        const std::vector<std::string>& hosts);

// The inputs, as the system reports them.
std::string HostNameAddress();
bool NonLoopbackInterfaceHasIpv4();

// "127.x.x.x", "localhost" and "::1", with or without ":port" / "[...]:port".
bool IsLoopbackHost(const std::string& host);

// The name of the operating system for the remembered-login fallback: always
// "" here, so that fallback never applies.
std::string OsName();

}  // namespace tarvo
