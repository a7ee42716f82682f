/*
 * Serves the chat endpoints: online signs kept in online_signs, and messages relayed through
 * chat_messages. A message's delivered column moves from waiting to announced (its sender named by
 * the incoming-chat poll) and to fetched (handed to the chat window). RegisterChatRoutes builds
 * one Chat that holds the store, the online window, the clock and the optional sessions, and binds
 * each of its six handlers to an endpoint. Most handlers answer a missing or non-positive id with
 * an error word, and all answer through StatusReply.
 */
#include "server/ChatRoutes.h"


#include <ctime>
#include <string>

#include "core/net/Endpoints.h"
#include "server/RouteTable.h"
#include "server/ServerStore.h"
#include "server/Sessions.h"


namespace tarvo {

namespace {

// States of chat_messages.delivered.
constexpr long long kWaiting = 0;    // not yet fetched, sender not yet announced
// A waiting or announced message is still handed to the chat window by GetMsgInfo; only this state
// ends its delivery.
constexpr long long kFetched = 1;    // handed to the recipient's chat window
// Set only on waiting messages, so the incoming-chat poll names a sender once for the messages
// waiting at that moment.
constexpr long long kAnnounced = 2;  // sender announced by the incoming-chat poll

// The client allows 100 characters; line breaks travel as "<br>". Anything
// far beyond that is not a chat message.
constexpr std::size_t kMaxMessageChars = 600;

// Wraps a single word or a whole reply body in the status form that every chat answer uses.
void Status(HttpResponse& res, std::string_view word) {
    SendReply(res, StatusReply(word));
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "你好" is six bytes but counts
// 2, so the length limit applies to characters, not bytes.
std::size_t CharCount(std::string_view utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

// Ids of zero or below are refused before the lookup, so the default 0 from IntParam never reaches
// FindMember.
bool MemberExists(ServerStore& store, long long id) {
    return id > 0 && store.FindMember(id).has_value();
}

// State shared by all six handlers. The store is held by reference, so the ServerStore must
// outlive the registered routes; sessions may be null.
struct Chat {
    ServerStore& store;
    int onlineSeconds;
    EpochClock clock;
    Sessions* sessions;

    void AddOnLineSign(const HttpRequest& req, HttpResponse& res) {
        long long member = IntParam(req, "userid", 0);
        if (!MemberExists(store, member)) {
            Status(res, "Error");
            return;
        }
        // Records the current clock value as last_seen, which GetOnLineSign later compares
        // against.
        store.SignOnline(member, clock());
        Status(res, "SetOK");
    }

    void SetOffLineSign(const HttpRequest& req, HttpResponse& res) {
        long long member = IntParam(req, "userid", 0);
        if (member <= 0) {
            Status(res, "Error");
            return;
        }
        // Only clears the online flag and leaves last_seen as it was; an id with no row updates
        // nothing and still gets SetOK.
        store.Exec("UPDATE online_signs SET online=0 WHERE member_id=?", {member});
        // Signing off ends the session the notice came with.
        if (sessions) sessions->End(req.ParamBytes("sid"));
        Status(res, "SetOK");
    }

    // "1" online, "0" offline.
    void GetOnLineSign(const HttpRequest& req, HttpResponse& res) {
        long long member = IntParam(req, "userid", 0);
        auto rows = store.Query("SELECT last_seen, online FROM online_signs WHERE member_id=?", {member});
        // Online needs a row, the flag equal to 1 and a last sign no older than onlineSeconds.
        // With a window of 60 and last_seen 1000, a clock of 1050 gives "1" and a clock of 1061
        // gives "0".
        bool online = !rows.empty() && rows[0].Int(1) == 1 && clock() - rows[0].Int(0) <= onlineSeconds;
        Status(res, online ? "1" : "0");
    }

    void SendMsgInfo(const HttpRequest& req, HttpResponse& res) {
        long long to = IntParam(req, "RecvUserID", 0);
        long long from = IntParam(req, "SendUserID", 0);
        std::string text = Param(req, "RTFContent");
        // Messages to oneself, empty text, more than 600 characters or an unknown member on either
        // side all get AddError; only a failed insert gives Error.
        if (to == from || text.empty() || CharCount(text) > kMaxMessageChars || !MemberExists(store, to) ||
            !MemberExists(store, from)) {
            Status(res, "AddError");
            return;
        }
        long long id = store.AddChatMessage(from, to, text);
        Status(res, id > 0 ? "AddOK" : "Error");
    }

    // Messages of one sender to one recipient, each handed over once:
    // "OK@@" then "id||sender||text@@" per message, oldest first.
    void GetMsgInfo(const HttpRequest& req, HttpResponse& res) {
        long long from = IntParam(req, "userid", 0);
        long long to = IntParam(req, "recvid", 0);
        if (from <= 0 || to <= 0) {
            Status(res, "Error");
            return;
        }
        std::vector<SqlRow> rows;
        // Selection and marking run in one transaction, so the rows sent are the rows marked. Each
        // update must hit exactly one row; otherwise the lambda returns false, the transaction
        // reports failure, and the reply is Error with no messages.
        bool ok = store.Transaction([&] {
            // delivered<>kFetched takes both waiting and announced messages, so a message already
            // announced by the poll is still delivered here.
            rows = store.Query("SELECT id, from_id, content FROM chat_messages "
                               "WHERE from_id=? AND to_id=? AND delivered<>? ORDER BY id",
                               {from, to, kFetched});
            for (const SqlRow& r : rows) {
                if (store.Exec("UPDATE chat_messages SET delivered=? WHERE id=?", {kFetched, r.Int(0)}) != 1) {
                    return false;
                }
            }
            return true;
        });
        if (!ok) {
            Status(res, "Error");
            return;
        }
        std::string reply = "OK@@";
        for (const SqlRow& r : rows) {
            // The message text goes through ListField; the message id and sender id are written as
            // they are.
            reply += r.Text(0) + "||" + r.Text(1) + "||" + ListField(r.Text(2), true) + "@@";
        }
        Status(res, reply);
    }

    // Senders with messages waiting for the member, each named once:
    // "OK@@" then "company||qq||net phone||member id@@" per sender.
    void AutoGetSendInfo(const HttpRequest& req, HttpResponse& res) {
        long long to = IntParam(req, "userid", 0);
        if (to <= 0) {
            Status(res, "Error");
            return;
        }
        std::vector<SqlRow> rows;
        bool ok = store.Transaction([&] {
            // Returns one row per sender, ordered by that sender's earliest waiting message id, so
            // senders appear in the order they first wrote.
            rows = store.Query("SELECT m.id, m.company, m.user_name, m.qq, m.net_phone, MIN(c.id) AS first "
                               "FROM chat_messages c JOIN members m ON m.id = c.from_id "
                               "WHERE c.to_id=? AND c.delivered=? GROUP BY m.id ORDER BY first",
                               {to, kWaiting});
            // Every waiting message to the member becomes announced, so the next poll names none
            // of these senders again. A count of zero still counts as success; only a negative
            // result fails.
            return store.Exec("UPDATE chat_messages SET delivered=? WHERE to_id=? AND delivered=?",
                              {kAnnounced, to, kWaiting}) >= 0;
        });
        if (!ok) {
            Status(res, "Error");
            return;
        }
        std::string reply = "OK@@";
        for (const SqlRow& r : rows) {
            // The company name is shown when present, otherwise the user name.
            std::string name = r.Text(1).empty() ? r.Text(2) : r.Text(1);
            reply += ListField(name) + "||" + ListField(r.Text(3)) + "||" + ListField(r.Text(4)) + "||" + r.Text(0) +
                     "@@";
        }
        Status(res, reply);
    }
};

}  // namespace

void RegisterChatRoutes(RouteTable& routes, ServerStore& store, int onlineSeconds, EpochClock clock,
                        Sessions* sessions) {
    // Without a clock, the wall clock in epoch seconds is used.
    if (!clock) {
        clock = [] { return static_cast<long long>(std::time(nullptr)); };
    }
    // One Chat is shared by all six route closures and lives as long as any of them.
    auto chat = std::make_shared<Chat>(Chat{store, onlineSeconds, std::move(clock), sessions});
    routes.Add(endpoints::kAddOnLineSign, [chat](const auto& req, auto& res) { chat->AddOnLineSign(req, res); });
    routes.Add(endpoints::kSetOffLineSign, [chat](const auto& req, auto& res) { chat->SetOffLineSign(req, res); });
    routes.Add(endpoints::kGetOnLineSign, [chat](const auto& req, auto& res) { chat->GetOnLineSign(req, res); });
    routes.Add(endpoints::kSendMsgInfo, [chat](const auto& req, auto& res) { chat->SendMsgInfo(req, res); });
    routes.Add(endpoints::kGetMsgInfo, [chat](const auto& req, auto& res) { chat->GetMsgInfo(req, res); });
    routes.Add(endpoints::kAutoGetSendInfo, [chat](const auto& req, auto& res) { chat->AutoGetSendInfo(req, res); });
}

}  // namespace tarvo
