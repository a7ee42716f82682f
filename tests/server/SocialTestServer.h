#pragma once
// A tarvo-server in this process on an ephemeral loopback port, with an
// in-memory store, and the small client calls the social tests need.
#include <httplib.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"
#include "server/HttpServer.h"
#include "server/PasswordGate.h"
#include "server/RouteTable.h"
#include "server/ServerApp.h"
#include "server/ServerStore.h"
#include "server/WebPages.h"

namespace tarvo::test {

// Raw answer of a GET; status -1 when nothing came back.
struct Answer {
    int status = -1;
    std::string body;
    std::string contentType;
    std::string location;
};

inline Answer Fetch(int port, const std::string& path) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    // Paths are sent exactly as the client writes them ("+" for a blank).
    client.set_url_encode(false);
    Answer a;
    if (auto res = client.Get(path.c_str())) {
        a.status = res->status;
        a.body = res->body;
        a.contentType = res->get_header_value("Content-Type");
        a.location = res->get_header_value("Location");
    }
    return a;
}

inline Member SampleMember(const std::string& name, const std::string& company) {
    Member m;
    m.userName = name;
    m.company = company;
    m.contactName = "张三";
    m.telephone = "0531-8888" + std::to_string(name.size()) + name.substr(0, 3);
    m.mobile = "";
    m.qq = "10001";
    m.netPhone = "20002";
    m.city = "济南";
    m.province = "山东";
    return m;
}

// The whole service as tarvo-server runs it.
class SocialTestServer {
public:
    // The documents' bare forms, without sessions (--auth open), unless the
    // test asks for strict.
    explicit SocialTestServer(AuthMode auth = AuthMode::kOpen) {
        ServerOptions options;
        options.auth = auth;
        options.listen = {"127.0.0.1:0"};
        options.db = ":memory:";
        options.quiet = true;
        app_ = std::make_unique<ServerApp>(options);
        std::string error;
        if (!app_->Start(error)) {
            throw std::runtime_error("server did not start: " + error);
        }
    }

    int Port() const { return app_->Ports().at(0); }
    ServerStore& Store() { return app_->Store(); }

    Answer Get(const std::string& path) { return Fetch(Port(), path); }
    // A status reply decoded to UTF-8.
    std::string Status(const std::string& path) { return StatusReplyText(Get(path).body); }

    long long AddMember(const std::string& name, const std::string& company, const std::string& password = "secret") {
        long long id = Store().AddMember(SampleMember(name, company), password);
        if (id <= 0) {
            throw std::runtime_error("member not added");
        }
        return id;
    }

    long long AddPosting(long long poster, const std::string& content) {
        Posting p;
        p.code = "济南";
        p.kind = "0";
        p.infoClass = "0";
        p.content = content;
        p.contact = "13800000000";
        p.poster = poster;
        p.company = "测试物流";
        p.time = ServerStore::NowText();
        p.day = ServerStore::Today();
        p.startCity = "济南";
        p.province = "山东";
        long long id = Store().AddPosting(p);
        if (id <= 0) {
            throw std::runtime_error("posting not added");
        }
        return id;
    }

private:
    std::unique_ptr<ServerApp> app_;
};

// Route modules on their own server, for tests that need to set them up
// differently from tarvo-server (a clock of their own, review of members).
// The registration gets the table and the store, and the password gate when
// it takes one.
class ModuleTestServer {
public:
    template <typename Register>
    explicit ModuleTestServer(Register registerRoutes) : store_(":memory:") {
        if constexpr (std::is_invocable_v<Register, RouteTable&, ServerStore&, PasswordGate&>) {
            registerRoutes(routes_, store_, passwords_);
        } else {
            registerRoutes(routes_, store_);
        }
        RegisterWebPages(routes_, store_, passwords_);
        server_ = std::make_unique<HttpServer>(
            HttpLimits{}, [this](HttpRequest&& request, Reply reply) { routes_.Dispatch(request, std::move(reply)); });
        std::string error;
        if (!server_->Listen("127.0.0.1:0", port_, error)) {
            throw std::runtime_error(error);
        }
        server_->Start();
    }
    ~ModuleTestServer() {
        server_->Stop();
        passwords_.Stop();
    }

    int Port() const { return port_; }
    ServerStore& Store() { return store_; }
    Answer Get(const std::string& path) { return Fetch(port_, path); }
    std::string Status(const std::string& path) { return StatusReplyText(Get(path).body); }

private:
    ServerStore store_;
    PasswordGate passwords_;
    RouteTable routes_;
    std::unique_ptr<HttpServer> server_;
    int port_ = 0;
};

}  // namespace tarvo::test
