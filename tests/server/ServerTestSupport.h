#pragma once
// An in-process tarvo-server on an ephemeral loopback port with an
// in-memory store, reached through the client's own ServiceClient.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/ServiceClient.h"
#include "server/ServerApp.h"
#include "server/ServerStore.h"

namespace tarvo::test {

class TestServer {
public:
    // The route tests send the documents' bare forms: they run with
    // --auth open unless they ask for the sessions (SessionTest does).
    explicit TestServer(ServerOptions options = {}, AuthMode auth = AuthMode::kOpen) {
        options.auth = auth;
        options.db = ":memory:";
        options.listen = {"127.0.0.1:0"};
        options.quiet = true;
        app_ = std::make_unique<ServerApp>(options);
        std::string error;
        started_ = app_->Start(error);
        EXPECT_TRUE(started_) << error;
        if (started_) host_ = "127.0.0.1:" + std::to_string(app_->Ports().front());
    }

    bool Started() const { return started_; }
    const std::string& Host() const { return host_; }
    ServerStore& Store() { return app_->Store(); }
    ServerApp& App() { return *app_; }

    std::string Get(const std::string& path) { return client_.Get(host_, path); }
    std::string Status(const std::string& path) { return StatusReplyText(Get(path)); }
    std::string Feed(const std::string& path) { return FeedReplyText(Get(path)); }

    long long AddMember(const std::string& user, const std::string& password,
                        Member m = Member{}) {
        m.userName = user;
        if (m.telephone.empty()) m.telephone = "0531-88886666";
        if (m.city.empty()) m.city = "济南";
        if (m.province.empty()) m.province = "山东省";
        if (m.contactName.empty()) m.contactName = "王先生";
        if (m.company.empty()) m.company = user + "物流";
        return Store().AddMember(m, password);
    }

    // A posting stored directly; fields the test does not care about get
    // plausible values.
    long long AddPosting(const std::string& city, const std::string& content,
                         const std::string& kind = "0", const std::string& infoClass = "0",
                         long long poster = 0, const std::string& province = "",
                         const std::string& startCity = "") {
        Posting p;
        p.code = city;
        p.startCity = startCity;
        p.province = province;
        p.kind = kind;
        p.infoClass = infoClass;
        p.content = content;
        p.contact = "联系人 Tel:0531-12345678";
        p.poster = poster;
        p.company = "测试物流";
        return Store().AddPosting(p);
    }

private:
    std::unique_ptr<ServerApp> app_;
    ServiceClient client_;
    std::string host_;
    bool started_ = false;
};

}  // namespace tarvo::test
