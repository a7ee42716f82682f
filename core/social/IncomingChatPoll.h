#pragma once
// The main window's incoming-chat poll: asks the service which members have
// written to the logged-in member ("AutoGetSendInfo") and hands the senders,
// in reply order, to the user-interface thread, which opens a chat window
// for each. At most one poll runs at a time; a tick that finds one running
// does nothing.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/Effects.h"
#include "core/feed/TaskRunner.h"
#include "core/net/Transport.h"
#include "core/social/ChatText.h"

namespace tarvo {

class IncomingChatPoll {
public:
    using SendersHandler = std::function<void(const std::vector<ChatPartner>&)>;

    IncomingChatPoll(Transport& transport, std::function<std::string()> serviceHost, Dispatcher& dispatcher,
                     TaskRunner& runner);
    ~IncomingChatPoll();  // Shutdown()
    IncomingChatPoll(const IncomingChatPoll&) = delete;
    IncomingChatPoll& operator=(const IncomingChatPoll&) = delete;

    // On the user-interface thread. `onSenders` runs there too, only when
    // the reply names at least one sender.
    void Poll(long ownId, SendersHandler onSenders);
    bool Running() const;
    // Results not yet delivered are dropped; running jobs end by themselves.
    void Shutdown();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace tarvo
