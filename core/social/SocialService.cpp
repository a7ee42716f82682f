/*
 * Runs each social request as a task on the runner and delivers its reply through the dispatcher.
 * The path comes from the request helpers, the host is read from the host function, and the
 * transport's reply is reduced to status text. A callback then turns that text into an outcome.
 * The references, host function and stop flag sit in one shared block that every queued task
 * holds, so it stays intact after the service is destroyed. The transport, dispatcher and runner
 * themselves are only referenced and must outlive such tasks.
 */
#include "core/social/SocialService.h"

#include <atomic>
#include <utility>

#include "core/net/Codecs.h"

namespace tarvo {

struct SocialService::Shared {
    Shared(Transport& t, std::function<std::string()> h, Dispatcher& d, TaskRunner& r)
        : transport(t), serviceHost(std::move(h)), dispatcher(d), runner(r) {}
    Transport& transport;
    std::function<std::string()> serviceHost;
    Dispatcher& dispatcher;
    TaskRunner& runner;
    std::atomic<bool> stopped{false};
};

SocialService::SocialService(Transport& transport, std::function<std::string()> serviceHost,
                             Dispatcher& dispatcher, TaskRunner& runner)
    : shared_(std::make_shared<Shared>(transport, std::move(serviceHost), dispatcher, runner)) {}

SocialService::~SocialService() { Shutdown(); }

// Only raises the flag. A request already inside transport.Get is not cut short and finishes on
// its worker.
void SocialService::Shutdown() { shared_->stopped.store(true); }

void SocialService::Send(std::string path, std::function<void(const std::string&)> done) {
    auto self = shared_;
    // The stop flag is checked three times: here before anything is queued, on the worker after
    // the reply, and on the UI thread just before the callback. A Shutdown between any two of them
    // drops the reply.
    if (self->stopped.load()) return;
    // The host is read as the request starts, so a reselection applies.
    std::string host = self->serviceHost();
    self->runner.Run([self, host = std::move(host), path = std::move(path), done = std::move(done)] {
        std::string reply = StatusReplyText(self->transport.Get(host, path));
        // Without a callback (MarkClosed, DeletePosting) the request is still made, but nothing is
        // posted to the dispatcher.
        if (!done || self->stopped.load()) return;
        self->dispatcher.Post([self, done, reply = std::move(reply)] {
            if (self->stopped.load()) return;
            done(reply);
        });
    });
}

void SocialService::Collect(const std::string& infoId, long ownId, std::function<void(FavouriteOutcome)> done) {
    Send(CollectPath(infoId, ownId), [done = std::move(done)](const std::string& reply) {
        if (done) done(ClassifyCollectReply(reply));
    });
}

void SocialService::Uncollect(const std::string& infoId, long ownId, std::function<void(FavouriteOutcome)> done) {
    Send(UncollectPath(infoId, ownId), [done = std::move(done)](const std::string& reply) {
        if (done) done(ClassifyUncollectReply(reply));
    });
}

void SocialService::LoadFriends(long ownId, std::function<void(std::vector<FriendRow>)> done) {
    Send(FriendsListPath(ownId), [done = std::move(done)](const std::string& reply) {
        if (done) done(ParseFriendsReply(reply));
    });
}

void SocialService::AddFriend(const FriendRow& candidate, long ownId, std::function<void(AddFriendReply)> done) {
    Send(AddFriendPath(candidate.name, candidate.qq, candidate.netPhone, candidate.memberId, ownId),
         [done = std::move(done)](const std::string& reply) {
             if (done) done(ParseAddFriendReply(reply));
         });
}

void SocialService::DeleteFriend(const std::string& recordId, std::function<void(bool)> done) {
    Send(DeleteFriendPath(recordId), [done = std::move(done)](const std::string& reply) {
        // An exact match only. Any other reply, including an empty one, is reported as false.
        if (done) done(reply == kDeleteFriendOk);
    });
}

void SocialService::MarkClosed(const std::string& infoId, long ownId) { Send(MarkClosedPath(infoId, ownId), {}); }

void SocialService::DeletePosting(const std::string& infoId, long ownId) {
    Send(DeletePostingPath(infoId, ownId), {});
}

}  // namespace tarvo
