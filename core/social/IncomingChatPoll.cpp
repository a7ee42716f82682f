/*
 * Runs one "AutoGetSendInfo" request at a time on the TaskRunner and posts the parsed senders to
 * the Dispatcher. Each job holds its own pointer to the Shared block, so the running and stopped
 * flags it touches outlive the poll object.
 */
#include "core/social/IncomingChatPoll.h"

#include <utility>

#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"

namespace tarvo {

struct IncomingChatPoll::Shared {
    Shared(Transport& t, std::function<std::string()> h, Dispatcher& d, TaskRunner& r)
        : transport(t), serviceHost(std::move(h)), dispatcher(d), runner(r) {}
    Transport& transport;
    std::function<std::string()> serviceHost;
    Dispatcher& dispatcher;
    TaskRunner& runner;
    std::atomic<bool> running{false};
    std::atomic<bool> stopped{false};
};

IncomingChatPoll::IncomingChatPoll(Transport& transport, std::function<std::string()> serviceHost,
                                   Dispatcher& dispatcher, TaskRunner& runner)
    : shared_(std::make_shared<Shared>(transport, std::move(serviceHost), dispatcher, runner)) {}

IncomingChatPoll::~IncomingChatPoll() { Shutdown(); }

bool IncomingChatPoll::Running() const { return shared_->running.load(); }

void IncomingChatPoll::Shutdown() { shared_->stopped.store(true); }

void IncomingChatPoll::Poll(long ownId, SendersHandler onSenders) {
    auto self = shared_;
    if (self->stopped.load()) return;
    bool idle = false;
    // Swaps running from false to true, so a Poll made while a request is in flight returns
    // without starting a job.
    if (!self->running.compare_exchange_strong(idle, true)) return;
    self->runner.Run([self, ownId, onSenders = std::move(onSenders)] {
        const std::string reply = StatusReplyText(self->transport.Get(
            self->serviceHost(), FormatPath(endpoints::kAutoGetSendInfo, static_cast<int>(ownId))));
        std::vector<ChatPartner> senders = ParseWaitingSenders(reply);
        // Cleared before posting, so a new poll can start while earlier senders still wait for
        // delivery.
        self->running.store(false);
        if (senders.empty()) return;
        self->dispatcher.Post([self, onSenders, senders = std::move(senders)] {
            // Checked again on the user-interface thread, since Shutdown may come after the job
            // has posted.
            if (self->stopped.load()) return;
            onSenders(senders);
        });
    });
}

}  // namespace tarvo
