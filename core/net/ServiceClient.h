#pragma once
// The one component that talks HTTP to the service: one GET per call, the
// whole body back as bytes. Built on libcurl with one easy handle per
// request; safe to call from any number of threads at once.
#include <functional>
#include <mutex>
#include <string>

#include "core/net/Transport.h"

namespace tarvo {

class ServiceClient : public Transport {
public:
    // Time-outs. The service answers small single-line texts, so a request
    // that has not finished in this time is not going to.
    static constexpr long kConnectTimeoutMs = 10000;
    static constexpr long kRequestTimeoutMs = 30000;
    // A download is a whole program file: no total limit, but a transfer that
    // stalls below kLowSpeedBytes per second for kLowSpeedSeconds is given up.
    static constexpr long kLowSpeedBytes = 1;
    static constexpr long kLowSpeedSeconds = 60;

    using Progress = std::function<void(long long done, long long total)>;

    ServiceClient();

    // GET "http://host:80path" (or the host's own port) with the cache-buster
    // "?tmp=N" / "&tmp=N" and the fixed header block. A member-scoped path
    // (MemberScope.h) carries the session, "&sid=TOKEN", before the
    // cache-buster while one is set. Line feeds are removed from the body,
    // carriage returns kept. The HTTP status is not inspected. Never throws;
    // "" on any failure.
    std::string Get(const std::string& host, const std::string& path) override;

    // Set by the login (its reply's token, "" when it carried none); every
    // thread's later requests carry it.
    void SetSessionToken(const std::string& token) override;
    std::string SessionToken() const override;

    // 0 when the whole body of `url` was written to `file`, -1 otherwise
    // (file not creatable, transfer failed). A failed transfer may leave a
    // partial file behind.
    int Download(const std::string& url, const std::string& file) override;
    // The same, reporting progress (total is 0 while unknown). Called on the
    // downloading thread.
    int Download(const std::string& url, const std::string& file, Progress progress);

    // The URL Get requests for host and path, cache-buster included.
    static std::string BuildUrl(const std::string& host, const std::string& path, long tick);
    // Milliseconds since boot as a signed 32-bit number, as the tick count wraps.
    static long Tick();

private:
    mutable std::mutex sessionMutex_;
    std::string session_;
};

}  // namespace tarvo
