/*
 * One chat with one partner: the partner's online status, polling for received messages, sending
 * typed messages and replaying stored history. Each method hands its network and database work to
 * the runner and returns results to the view through the dispatcher. All these jobs use Shared,
 * held by shared_ptr, so they may finish after the session is gone; closed and a null view turn
 * their posted work into no-ops. Open fetches the status, shows the offline note and only then
 * starts the first poll.
 */
#include "core/social/ChatSession.h"

#include <ctime>
#include <deque>
#include <mutex>
#include <utility>

#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"

namespace tarvo {

// Holds constant partner data, the view pointer and online flag for the user-interface thread,
// atomic flags for workers, and the outbox guarded by its own mutex.
struct ChatSession::Shared {
    Shared(ChatServices s, ChatPartner p, long own, std::string company, ChatView& v)
        : services(std::move(s)),
          partner(std::move(p)),
          partnerId(ToInt(partner.memberId)),
          ownId(own),
          ownCompany(std::move(company)),
          view(&v) {}

    ChatServices services;
    const ChatPartner partner;
    // Parsed once from the partner's memberId text and reused in every send and store.
    const long long partnerId;
    const long ownId;
    const std::string ownCompany;

    // User-interface thread only.
    ChatView* view;  // null once closed
    bool online = false;

    std::atomic<bool> closed{false};
    // True while no poll job runs. StartPoll takes it with a compare-exchange, and the job gives
    // it back.
    std::atomic<bool> pollReady{true};

    std::mutex outboxMutex;
    std::deque<std::string> outbox;  // wire texts not yet sent
    bool sending = false;            // a job is draining the outbox

    std::string Fetch(const std::string& path) {
        return StatusReplyText(services.transport.Get(services.serviceHost(), path));
    }

    // Runs `work` on the user-interface thread while the session is open.
    static void ToView(const std::shared_ptr<Shared>& self, std::function<void(ChatView&)> work) {
        self->services.dispatcher.Post([self, work = std::move(work)] {
            // Checked when the work runs, because Close may come between posting and running.
            if (self->closed.load() || !self->view) return;
            work(*self->view);
        });
    }

    long FetchStatus() {
        return ParseOnlineStatus(Fetch(FormatPath(endpoints::kGetOnLineSign,
                                                  UrlEncodeText(partner.memberId).c_str())));
    }

    // User-interface thread.
    void ApplyStatus(long status) {
        // Any status other than 1 or 0 leaves online and the view unchanged.
        if (status == 1) {
            online = true;
            view->ShowOnline(true);
        } else if (status == 0) {
            online = false;
            view->ShowOnline(false);
        }
    }
};

ChatSession::ChatSession(ChatServices services, ChatPartner partner, long ownId, std::string ownCompany,
                         ChatView& view)
    : shared_(std::make_shared<Shared>(std::move(services), std::move(partner), ownId,
                                       std::move(ownCompany), view)) {}

ChatSession::~ChatSession() { Close(); }

const ChatPartner& ChatSession::Partner() const { return shared_->partner; }
long ChatSession::OwnId() const { return shared_->ownId; }
bool ChatSession::Online() const { return shared_->online; }
bool ChatSession::PollReady() const { return shared_->pollReady.load(); }

std::string ChatSession::HeaderNow(const std::string& sender) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills local from the current time, whose hour, minute and second stamp the
    // header.
    localtime_r(&now, &local);
    return ChatHeader(sender, ChatClockText(local.tm_hour, local.tm_min, local.tm_sec));
}

void ChatSession::Open() {
    auto self = shared_;
    self->services.runner.Run([self] {
        const long status = self->FetchStatus();
        self->services.dispatcher.Post([self, status] {
            if (self->closed.load() || !self->view) return;
            self->ApplyStatus(status);
            if (!self->online) self->view->ShowNote(kChatOfflineNote);
            // The first poll only now, so the note always comes before any
            // message the poll brings.
            if (self->view) ChatSession::StartPoll(self);
        });
    });
}

void ChatSession::CheckStatus() {
    auto self = shared_;
    // No job starts after Close, and a reply arriving after Close is dropped by the posted
    // closure's check.
    if (self->closed.load()) return;
    self->services.runner.Run([self] {
        const long status = self->FetchStatus();
        self->services.dispatcher.Post([self, status] {
            if (self->closed.load() || !self->view) return;
            self->ApplyStatus(status);
        });
    });
}

void ChatSession::PollMessages() { StartPoll(shared_); }

void ChatSession::StartPoll(const std::shared_ptr<Shared>& self) {
    if (self->closed.load()) return;
    bool ready = true;
    // Only the caller that flips pollReady from true to false starts a job, so overlapping ticks
    // run at most one poll.
    if (!self->pollReady.compare_exchange_strong(ready, false)) return;
    self->services.runner.Run([self] {
        const std::string reply = self->Fetch(FormatPath(endpoints::kGetMsgInfo,
                                                         UrlEncodeText(self->partner.memberId).c_str(),
                                                         static_cast<int>(self->ownId)));
        for (const std::string& received : ParseChatMessages(reply)) {
            // Stored with any line break written as "<br>", shown with
            // every "<br>" as a line break.
            const std::string wire = ToChatWire(FromChatWire(received));
            // The pause is skipped once closed. Remaining messages are still stored, just without
            // waiting.
            if (!self->closed.load()) self->services.clock.SleepMs(kMessagePauseMs);
            // Arguments are receiver then sender: LoadHistory names the partner as sender when
            // recvUserId is the own id, and Send passes the two the other way.
            self->services.database.AppendChat(self->ownId, self->partnerId, wire);
            const std::string text = FromChatWire(wire);
            Shared::ToView(self, [self, text](ChatView& view) {
                view.ShowMessage(HeaderNow(self->partner.company), text, false);
                self->services.sound.Play(kMessageSound);
            });
        }
        // Handed back after every message is stored, even once closed, so a later tick can poll
        // again.
        self->pollReady.store(true);
    });
}

ChatTextCheck ChatSession::Send(const std::string& text) {
    auto self = shared_;
    // The check runs after line breaks become CRLF. A refused text is not shown, stored or queued.
    const std::string crlf = WithCrLf(text);
    const ChatTextCheck check = CheckChatText(crlf);
    if (check != ChatTextCheck::kOk || self->closed.load()) return check;

    const std::string wire = ToChatWire(crlf);
    self->view->ShowMessage(HeaderNow(self->ownCompany), FromChatWire(wire), true);
    // Stored before the request, whatever becomes of it.
    self->services.database.AppendChat(self->partnerId, self->ownId, wire);

    bool startJob = false;
    {
        std::lock_guard<std::mutex> lock(self->outboxMutex);
        self->outbox.push_back(wire);
        // A job starts only when none is draining. Otherwise the running job picks this message
        // up, which keeps the send order.
        if (!self->sending) {
            self->sending = true;
            startJob = true;
        }
    }
    if (!startJob) return check;
    // One job sends the queued messages in order, each with its own text.
    self->services.runner.Run([self] {
        while (true) {
            std::string next;
            {
                std::lock_guard<std::mutex> lock(self->outboxMutex);
                if (self->outbox.empty()) {
                    // sending is cleared under the same lock as the empty check, so a Send queuing
                    // right after sees false and starts a new job.
                    self->sending = false;
                    return;
                }
                next = std::move(self->outbox.front());
                self->outbox.pop_front();
            }
            const std::string reply = self->Fetch(FormatPath(endpoints::kSendMsgInfo,
                                                             static_cast<int>(self->partnerId),
                                                             static_cast<int>(self->ownId),
                                                             UrlEncodeText(next).c_str()));
            // Any reply other than "AddOK" shows a failure note with that message's text; the
            // message is not queued again.
            if (reply != "AddOK") {
                Shared::ToView(self, [next](ChatView& view) { view.ShowNote(ChatSendFailedNote(next)); });
            }
        }
    });
    return check;
}

void ChatSession::Close() {
    // Posted work then finds closed and does nothing. Jobs still running finish their requests and
    // storage on the shared state.
    shared_->closed.store(true);
    shared_->view = nullptr;
}

void ChatSession::LoadHistory(std::function<void(const ChatHistoryEntry&)> onEntry,
                              std::shared_ptr<std::atomic<bool>> cancelled) {
    auto self = shared_;
    if (self->closed.load()) return;
    self->services.runner.Run([self, onEntry = std::move(onEntry), cancelled] {
        // Lines are replayed in the order the database returns them, each after the first
        // following a kHistoryPauseMs wait.
        const std::vector<ChatLine> lines = self->services.database.LastChatLines(self->ownId, self->partnerId);
        bool first = true;
        for (const ChatLine& line : lines) {
            // cancelled lets the caller stop a replay without closing the chat. It is checked both
            // on the worker and when each entry arrives.
            if (self->closed.load() || cancelled->load()) return;
            if (!first) self->services.clock.SleepMs(kHistoryPauseMs);
            first = false;
            const std::string& sender =
                line.recvUserId == self->ownId ? self->partner.company : self->ownCompany;
            ChatHistoryEntry entry{sender + " " + line.addTime, FromChatWire(line.content)};
            self->services.dispatcher.Post([self, onEntry, cancelled, entry] {
                if (self->closed.load() || cancelled->load()) return;
                onEntry(entry);
            });
        }
    });
}

}  // namespace tarvo
