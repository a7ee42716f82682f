#include "server/SocialRoutes.h"


#include "core/net/Endpoints.h"
#include "server/RouteTable.h"
#include "server/ServerStore.h"

namespace tarvo {

namespace {

void Status(HttpResponse& res, std::string_view word) {
    SendReply(res, StatusReply(word));
}

bool MemberExists(ServerStore& store, long long id) {
    return id > 0 && store.FindMember(id).has_value();
}

// ---- favourites --------------------------------------------------------------

void SetCollect(ServerStore& store, const HttpRequest& req, HttpResponse& res) {
    long long member = MemberOfFlag(Param(req, "Msg_Flag"));
    long long posting = IntParam(req, "InfoID", 0);
    if (!MemberExists(store, member) || posting <= 0) {
        Status(res, "Error");
        return;
    }
    std::optional<Posting> p = store.FindPosting(posting);
    if (!p || p->deleted) {
        Status(res, "Error");
        return;
    }
    // "SetError" tells the member the posting is already among the favourites.
    Status(res, store.AddFavourite(member, posting) ? "SetOK" : "SetError");
}

void CancelCollect(ServerStore& store, const HttpRequest& req, HttpResponse& res) {
    long long member = MemberOfFlag(Param(req, "Msg_Flag"));
    long long posting = IntParam(req, "InfoID", 0);
    if (member <= 0 || posting <= 0) {
        Status(res, "Error");
        return;
    }
    Status(res, store.RemoveFavourite(member, posting) ? "SetCancelOK" : "SetCancelError");
}

// ---- friends -------------------------------------------------------------------
// A friend record is a row of `friends`; its row id is the record id the
// client keeps and sends back to delete it. The name and numbers shown are
// the friend's current member data, not the copy the adding client sent.

void GetFriends(ServerStore& store, const HttpRequest& req, HttpResponse& res) {
    long long member = IntParam(req, "UserID", 0);
    if (!MemberExists(store, member)) {
        Status(res, "Error");
        return;
    }
    auto rows = store.Query(
        "SELECT f.rowid, m.company, m.user_name, m.qq, m.net_phone, m.id FROM friends f "
        "JOIN members m ON m.id = f.friend_id WHERE f.member_id=? ORDER BY f.rowid",
        {member});
    std::string reply = "OK@@";
    for (const SqlRow& r : rows) {
        std::string name = r.Text(1).empty() ? r.Text(2) : r.Text(1);
        reply += r.Text(0) + "||" + ListField(name) + "||" + ListField(r.Text(3)) + "||" + ListField(r.Text(4)) +
                 "||" + r.Text(5) + "@@";
    }
    Status(res, reply);
}

void AddFriend(ServerStore& store, const HttpRequest& req, HttpResponse& res) {
    long long member = IntParam(req, "UserID", 0);
    long long friendId = IntParam(req, "Msg_Flag", 0);
    if (!MemberExists(store, member)) {
        Status(res, "Error");
        return;
    }
    // A poster who is not (or no longer) a member, or the member himself,
    // cannot be a friend; the client shows nothing for this answer.
    if (friendId == member || !MemberExists(store, friendId)) {
        Status(res, "AddError");
        return;
    }
    long long record = 0;
    bool ok = store.Transaction([&] {
        if (store.Exec("INSERT OR IGNORE INTO friends (member_id, friend_id, created) VALUES (?, ?, ?)",
                       {member, friendId, ServerStore::NowText()}) < 0) {
            return false;
        }
        auto id = store.Scalar("SELECT rowid FROM friends WHERE member_id=? AND friend_id=?", {member, friendId});
        if (!id || !std::holds_alternative<long long>(*id)) {
            return false;
        }
        record = std::get<long long>(*id);
        return true;
    });
    // Adding a friend twice answers with the record that already exists.
    Status(res, ok ? "AddOK@@" + std::to_string(record) : std::string("Error"));
}

void DeleteFriend(ServerStore& store, const HttpRequest& req, HttpResponse& res) {
    // The key is named UserID but carries the friend-record id.
    long long record = IntParam(req, "UserID", 0);
    if (record <= 0) {
        Status(res, "Error");
        return;
    }
    Status(res, store.Exec("DELETE FROM friends WHERE rowid=?", {record}) == 1 ? "DelOK" : "DelError");
}

// ---- own postings ---------------------------------------------------------------
// Only the poster may close or delete a posting; the change is appended to
// the sequence every client's synchronisation reads.

void MarkOwnPosting(ServerStore& store, const HttpRequest& req, HttpResponse& res, bool close) {
    long long member = IntParam(req, "Msg_Flag", 0);
    long long posting = IntParam(req, "thisid", 0);
    if (member <= 0 || posting <= 0) {
        Status(res, "Error");
        return;
    }
    bool done = close ? store.ClosePosting(posting, member) : store.DeletePosting(posting, member);
    Status(res, done ? "SetOK" : "SetError");
}

}  // namespace

long long MemberOfFlag(std::string_view flag) {
    if (flag.size() < 3 || flag.front() != 'B' || flag.back() != 'E' || flag.size() > 20) {
        return 0;
    }
    long long id = 0;
    for (char c : flag.substr(1, flag.size() - 2)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        id = id * 10 + (c - '0');
    }
    return id;
}

void RegisterSocialRoutes(RouteTable& routes, ServerStore& store) {
    ServerStore* s = &store;
    routes.Add(endpoints::kSetCollect, [s](const auto& req, auto& res) { SetCollect(*s, req, res); });
    routes.Add(endpoints::kCancelCollect, [s](const auto& req, auto& res) { CancelCollect(*s, req, res); });
    routes.Add(endpoints::kGetFriends, [s](const auto& req, auto& res) { GetFriends(*s, req, res); });
    routes.Add(endpoints::kAddFriend, [s](const auto& req, auto& res) { AddFriend(*s, req, res); });
    routes.Add(endpoints::kDelFriend, [s](const auto& req, auto& res) { DeleteFriend(*s, req, res); });
    routes.Add(endpoints::kSetSuccessInfo, [s](const auto& req, auto& res) { MarkOwnPosting(*s, req, res, true); });
    routes.Add(endpoints::kSetDelInfo, [s](const auto& req, auto& res) { MarkOwnPosting(*s, req, res, false); });
}

}  // namespace tarvo
