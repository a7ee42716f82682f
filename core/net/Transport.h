#pragma once
#include <string>

namespace tarvo {

// One HTTP GET per call. Never throws; every failure is an empty reply.
class Transport {
public:
    virtual ~Transport() = default;
    // `host` is a bare name, or "name:port" for a non-default port; `path`
    // starts with "/" and carries its query. Returns the body bytes (GBK).
    virtual std::string Get(const std::string& host, const std::string& path) = 0;
    // 0 when the whole body reached `file`, -1 otherwise.
    virtual int Download(const std::string& url, const std::string& file) = 0;

    // The session a login opened ("" = none). A transport that keeps it
    // adds it to every member-scoped request (see MemberScope.h); one that
    // does not (a test's scripted replies) ignores it.
    virtual void SetSessionToken(const std::string& token) { (void)token; }
    virtual std::string SessionToken() const { return {}; }
};

}  // namespace tarvo
