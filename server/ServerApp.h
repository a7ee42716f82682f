#pragma once
// tarvo-server: the reference Tarvonet service. One process answers every
// host role (service, data, web site, home site); requests are told apart by
// path alone (see RouteTable).
//
// The application owns the store, the password gate, the route table with
// every route family registered in BuildRoutes, and the HTTP front; every
// request passes through Serve on its way to the routes.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "server/HttpMessage.h"
#include "server/RouteTable.h"
#include "server/ServerOptions.h"

namespace tarvo {

class HttpServer;
class PasswordGate;
class RequestLog;
class ServerStore;
class SessionGate;
class Sessions;
class Simulator;

class ServerApp {
public:
    explicit ServerApp(ServerOptions options);
    ~ServerApp();
    ServerApp(const ServerApp&) = delete;
    ServerApp& operator=(const ServerApp&) = delete;

    // Opens the store, builds the routes and binds every listen address,
    // seeds the demo data when asked, then serves. False with `error`
    // filled when something cannot be done.
    bool Start(std::string& error);
    // Ports actually bound, in the order of the listen addresses.
    const std::vector<int>& Ports() const { return ports_; }
    // Stops serving and joins every thread. Safe to call twice.
    void Stop();
    // Blocks until Stop is called (from another thread or a signal).
    void Wait();

    // Every request the HTTP front reads comes here, on its I/O thread.
    void Serve(HttpRequest&& request, Reply reply);

    ServerStore& Store() { return *store_; }
    Sessions& MemberSessions() { return *sessions_; }
    // The address the version record's program address starts with.
    const std::string& PublicUrl() const { return publicUrl_; }
    PasswordGate& Passwords() { return *passwords_; }
    const ServerOptions& Options() const { return options_; }
    const RouteTable& Routes() const { return routes_; }
    std::size_t OpenConnections() const;

private:
    void BuildRoutes();

    ServerOptions options_;
    std::unique_ptr<ServerStore> store_;
    RouteTable routes_;
    std::unique_ptr<HttpServer> http_;
    std::unique_ptr<PasswordGate> passwords_;
    std::unique_ptr<Sessions> sessions_;
    std::unique_ptr<SessionGate> gate_;
    std::string publicUrl_;
    std::string updateKey_;
    std::vector<int> ports_;
    std::unique_ptr<Simulator> simulator_;
    std::unique_ptr<RequestLog> requestLog_;
    std::atomic<bool> stopped_{false};
};

}  // namespace tarvo
