#pragma once
// The requests of favourites, friends and own postings, each run on a worker
// with its reply handed to the user-interface thread. Nothing waits on the
// user-interface thread: a service that cannot be reached keeps a worker
// busy until its time-out, never the window. After Shutdown, replies still
// on their way are dropped; workers end by themselves.
//
//   SocialService social(transport, [&] { return app.ServiceHost(); }, dispatcher, runner);
//   social.Collect(infoId, ownId, [](FavouriteOutcome o) { ... });   // on the UI thread
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/Effects.h"
#include "core/feed/TaskRunner.h"
#include "core/net/Transport.h"
#include "core/social/FriendsList.h"
#include "core/social/SocialRequests.h"

namespace tarvo {

class SocialService {
public:
    SocialService(Transport& transport, std::function<std::string()> serviceHost, Dispatcher& dispatcher,
                  TaskRunner& runner);
    ~SocialService();  // Shutdown()
    SocialService(const SocialService&) = delete;
    SocialService& operator=(const SocialService&) = delete;

    // Every callback runs on the user-interface thread, unless shut down by then.
    void Collect(const std::string& infoId, long ownId, std::function<void(FavouriteOutcome)> done);
    void Uncollect(const std::string& infoId, long ownId, std::function<void(FavouriteOutcome)> done);
    // The friends of `ownId` in reply order (none for a reply without "@@").
    void LoadFriends(long ownId, std::function<void(std::vector<FriendRow>)> done);
    void AddFriend(const FriendRow& candidate, long ownId, std::function<void(AddFriendReply)> done);
    // `done(true)` on "DelOK".
    void DeleteFriend(const std::string& recordId, std::function<void(bool)> done);
    // Own postings: the replies are not read.
    void MarkClosed(const std::string& infoId, long ownId);
    void DeletePosting(const std::string& infoId, long ownId);

    void Shutdown();

private:
    struct Shared;
    // Sends `path` on a worker and hands the decoded reply to `done` on the
    // user-interface thread (no callback: the reply is dropped).
    void Send(std::string path, std::function<void(const std::string&)> done);

    std::shared_ptr<Shared> shared_;
};

}  // namespace tarvo
