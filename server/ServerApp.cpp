#include "server/ServerApp.h"

#include <sys/resource.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "server/AccountRoutes.h"
#include "server/ChatRoutes.h"
#include "server/DemoData.h"
#include "server/FeedRoutes.h"
#include "server/HttpServer.h"
#include "server/PasswordGate.h"
#include "server/PublishRoutes.h"
#include "server/RegisterRoutes.h"
#include "server/RequestLog.h"
#include "server/ServerStore.h"
#include "server/SessionGate.h"
#include "server/Sessions.h"
#include "server/Simulator.h"
#include "server/SocialRoutes.h"
#include "server/UpdateRoutes.h"
#include "server/WebPages.h"

namespace tarvo {

namespace {

std::mutex gWaitMutex;
std::condition_variable gWaitCv;

// Each connection is a descriptor: let the process have as many as the
// connection cap needs, within what the system allows.
void RaiseDescriptorLimit(std::size_t connections) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    rlim_t wanted = static_cast<rlim_t>(connections) + 256;
    if (limit.rlim_cur >= wanted) return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

ServerApp::ServerApp(ServerOptions options) : options_(std::move(options)) {
    if (options_.listen.empty()) options_.listen.push_back("127.0.0.1:8080");
}

ServerApp::~ServerApp() {
    Stop();
}

// Every route family, in one place.
void ServerApp::BuildRoutes() {
    ServerStore& store = *store_;
    PasswordGate& passwords = *passwords_;
    RegisterAccountRoutes(routes_, store, passwords, *sessions_, options_.advSign);
    RegisterFeedRoutes(routes_, store, options_.pageSize);
    RegisterPublishRoutes(routes_, store);
    RegisterSocialRoutes(routes_, store);
    RegisterChatRoutes(routes_, store, options_.onlineSeconds, options_.clock, sessions_.get());
    RegisterRegisterRoutes(routes_, store, passwords, options_.reviewMembers);
    UpdateOffer offer;
    offer.version = options_.clientVersion;
    offer.program = options_.clientProgram;
    // Set once the listen addresses are bound, before the first request.
    offer.publicUrl = [this] { return publicUrl_; };
    offer.secretKey = updateKey_;
    RegisterUpdateRoutes(routes_, offer);
    RegisterWebPages(routes_, store, passwords);
}

void ServerApp::Serve(HttpRequest&& request, Reply reply) {
    if (requestLog_) requestLog_->Write(request.target);
    // A member's data only with that member's session (unless --auth open).
    if (!gate_->Allows(request)) {
        reply(SessionGate::Refusal());
        return;
    }
    routes_.Dispatch(request, std::move(reply));
}

bool ServerApp::Start(std::string& error) {
    try {
        store_ = std::make_unique<ServerStore>(options_.db);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!options_.updateKeyFile.empty()) {
        updateKey_ = ReadUpdateKey(options_.updateKeyFile, error);
        if (updateKey_.empty()) return false;
    }
    passwords_ = std::make_unique<PasswordGate>(options_.passwords);
    sessions_ = std::make_unique<Sessions>(*store_, options_.clock);
    gate_ = std::make_unique<SessionGate>(options_.auth, *sessions_, *store_);
    BuildRoutes();
    if (!options_.requestLog.empty()) {
        requestLog_ = std::make_unique<RequestLog>();
        if (!requestLog_->Open(options_.requestLog, error)) return false;
    }

    HttpLimits limits = options_.http;
    // A request refused before routing (a request line over its limit, a
    // malformed request) still gets a body the client can read: the status
    // word "Error".
    limits.refusalBody = StatusReply("Error");
    limits.refusalType = "text/html; charset=GBK";
    RaiseDescriptorLimit(limits.maxConnections);
    http_ = std::make_unique<HttpServer>(limits, [this](HttpRequest&& request, Reply reply) {
        Serve(std::move(request), std::move(reply));
    });

    // Every address is bound before anything is written to the store, so a
    // start that fails on a busy port leaves the database as it was.
    for (const std::string& address : options_.listen) {
        int bound = 0;
        if (!http_->Listen(address, bound, error)) {
            Stop();
            return false;
        }
        ports_.push_back(bound);
    }
    publicUrl_ = options_.publicUrl;
    if (publicUrl_.empty()) {
        const std::string& first = options_.listen.front();
        publicUrl_ = "http://" + first.substr(0, first.rfind(':')) + ":" + std::to_string(ports_.front());
    }

    if (options_.demo && store_->MemberCount() == 0) SeedDemoData(*store_);
    http_->Start();

    if (!options_.portFile.empty()) {
        std::string temp = options_.portFile + ".tmp";
        {
            std::ofstream out(temp, std::ios::trunc);
            for (int p : ports_) out << p << '\n';
            if (!out) {
                error = "cannot write " + options_.portFile;
                Stop();
                return false;
            }
        }
        if (std::rename(temp.c_str(), options_.portFile.c_str()) != 0) {
            error = "cannot write " + options_.portFile;
            Stop();
            return false;
        }
    }

    if (options_.simulate) {
        simulator_ = std::make_unique<Simulator>(*store_, options_.simulateIntervalMs);
        simulator_->Start();
    }
    return true;
}

void ServerApp::Stop() {
    if (stopped_.exchange(true)) return;
    if (simulator_) simulator_->Stop();
    // The I/O threads first; then the hashers and the timer, whose late
    // answers would go to connections that no longer run; the connections
    // themselves go with the HTTP front, last.
    if (http_) http_->Stop();
    if (passwords_) passwords_->Stop();
    http_.reset();
    {
        std::lock_guard lock(gWaitMutex);
    }
    gWaitCv.notify_all();
}

void ServerApp::Wait() {
    std::unique_lock lock(gWaitMutex);
    gWaitCv.wait(lock, [this] { return stopped_.load(); });
}

std::size_t ServerApp::OpenConnections() const {
    return http_ ? http_->OpenConnections() : 0;
}

}  // namespace tarvo
