#pragma once
// One conversation with one partner, behind a chat window: the partner's
// online status, the poll for his messages, sending, and the local log in
// S_Chat.
//
// Threads: the public methods are called on the user-interface thread. Every
// request runs as a job on the TaskRunner; what it brings back reaches the
// view through the Dispatcher, so the view is only touched on the
// user-interface thread, and only while the session is open. Received
// messages are written to the local database on the worker (the database
// has its own lock); a message fetched while the window closes is still
// stored, only no longer shown, because the service hands every message over
// once. Jobs are never killed: after Close they finish on their own and
// drop what is left for the view.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/Effects.h"
#include "core/feed/TaskRunner.h"
#include "core/net/Transport.h"
#include "core/social/ChatText.h"
#include "core/store/LocalDatabase.h"

namespace tarvo {

// The chat window as the session sees it. Every call arrives on the
// user-interface thread.
class ChatView {
public:
    virtual ~ChatView() = default;
    // Online: the online picture, sending enabled, the input writable.
    // Offline: the offline picture, sending disabled, the input read-only.
    virtual void ShowOnline(bool online) = 0;
    // A message: its header ("name time ") and its text, line breaks as "\n".
    virtual void ShowMessage(const std::string& header, const std::string& text, bool own) = 0;
    // A note of the window itself (offline partner, failed send).
    virtual void ShowNote(const std::string& note) = 0;
};

// Where a session's work goes.
struct ChatServices {
    Transport& transport;
    std::function<std::string()> serviceHost;  // read on every request
    Dispatcher& dispatcher;
    TaskRunner& runner;
    Clock& clock;
    LocalDatabase& database;
    Sound& sound;
};

// One line of the history panel.
struct ChatHistoryEntry {
    std::string header;  // "%s %s": sender and the time it was stored
    std::string text;    // line breaks as "\n"
};

class ChatSession {
public:
    static constexpr int kStatusIntervalMs = 30000;  // window timer 0
    static constexpr int kPollIntervalMs = 10000;    // window timer 1
    static constexpr int kMessagePauseMs = 200;      // before each received message
    static constexpr int kHistoryPauseMs = 80;       // between two history lines
    static constexpr const char* kMessageSound = "QQMSG";

    ChatSession(ChatServices services, ChatPartner partner, long ownId, std::string ownCompany,
                ChatView& view);
    ~ChatSession();  // Close()
    ChatSession(const ChatSession&) = delete;
    ChatSession& operator=(const ChatSession&) = delete;

    const ChatPartner& Partner() const;
    long OwnId() const;

    // The status check, then (offline) the offline note, then the first
    // message poll, in this order.
    void Open();
    // "GetOnLineSign": 1 online, 0 (or no answer, or "Error") offline, any
    // other value changes nothing.
    void CheckStatus();
    // "GetMsgInfo", unless the previous poll is still running. The poll runs
    // whether or not the partner is online: a member who wrote and then went
    // offline still has his message shown.
    void PollMessages();
    // Checks the text (as typed, any line breaks). When it may be sent: shows
    // it, stores it, and queues its request; sends go out one after another
    // in the order they were made.
    ChatTextCheck Send(const std::string& text);
    // Nothing reaches the view any more; running jobs finish by themselves.
    void Close();

    bool Online() const;
    bool PollReady() const;

    // The pair's last ten lines, newest first, each handed to `onEntry` on
    // the user-interface thread 80 ms after the one before, read on a
    // worker. Stops delivering once `cancelled` is set or the session closes.
    void LoadHistory(std::function<void(const ChatHistoryEntry&)> onEntry,
                     std::shared_ptr<std::atomic<bool>> cancelled);

    // Header of a message shown now: the name and the local time of day.
    static std::string HeaderNow(const std::string& sender);

private:
    struct Shared;
    static void StartPoll(const std::shared_ptr<Shared>& self);
    std::shared_ptr<Shared> shared_;
};

}  // namespace tarvo
