/*
 * Serves member registration and password changes. Registration checks every entry against length
 * limits counted in GBK bytes and against character rules, refuses a name or telephone number
 * already taken, then stores the member. Storing hashes the password, so the whole registration
 * runs on a PasswordGate hasher. A password change goes through PasswordGate::Check, so it is
 * throttled, and the new password is validated and stored only after the old one proved right.
 */
#include "server/RegisterRoutes.h"


#include <cctype>
#include <string>

#include "core/net/Endpoints.h"
#include "core/net/TextCodec.h"
#include "server/PasswordGate.h"
#include "server/RouteTable.h"
#include "server/ServerStore.h"

namespace tarvo {

namespace {

void Status(HttpResponse& res, std::string_view word) {
    SendReply(res, StatusReply(word));
}

// Lengths are GBK bytes: "abcd" is 4 and a Chinese character counts 2, so a 20-byte limit holds
// ten Chinese characters.
bool LengthIn(std::string_view utf8, std::size_t min, std::size_t max) {
    std::size_t n = GbkLength(utf8);
    return n >= min && n <= max;
}

// No Chinese byte and no control character.
bool PlainAscii(std::string_view text) {
    for (unsigned char c : text) {
        // Refusing every byte of 0x80 and above also makes the GBK length of such text equal to
        // its byte count.
        if (c >= 0x80 || c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

bool NoControl(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative
        // values.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Used so that a password equal to the user name in another case, such as "Admin" for "admin", is
// refused.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return Lower(a) == Lower(b);
}

// The four municipalities are kept without their final "市", as the client
// keeps its own city.
std::string CityName(std::string city) {
    for (const char* m : {"北京市", "天津市", "上海市", "重庆市"}) {
        if (city == m) {
            // The literal's own byte length is cut off the end, so "上海市" becomes "上海"; every other
            // city is kept whole.
            return city.substr(0, city.size() - std::string_view("市").size());
        }
    }
    return city;
}

// Every entry by the rules of the registration dialog, in its order.
bool ValidRegistration(const HttpRequest& req) {
    std::string user = Param(req, "username");
    std::string password = Param(req, "password");
    // The first byte must lie in the ASCII range from 'A' to 'z'.
    if (!LengthIn(user, 4, 20) || !PlainAscii(user) || user[0] < 'A' || user[0] > 'z') {
        return false;
    }
    if (!LengthIn(password, 4, 20) || !PlainAscii(password) || SameIgnoringCase(user, password)) {
        return false;
    }
    if (!LengthIn(Param(req, "name1"), 1, 20)) {
        return false;
    }
    // "area code-number"
    std::string tel = Param(req, "tel");
    std::size_t dash = tel.find('-');
    // "010-12345678" passes, with an area code of 3 bytes (limit 1–4) and a number of 8 (limit
    // 7–50). Only the first dash splits, so any further dashes stay in the number.
    if (dash == std::string::npos || !LengthIn(tel.substr(0, dash), 1, 4) || !LengthIn(tel.substr(dash + 1), 7, 50)) {
        return false;
    }
    std::string province = Param(req, "province");
    // A province equal to the dialog's prompt text counts as not chosen.
    if (province.empty() || province == "所属省份" || !LengthIn(province, 1, 50) ||
        !LengthIn(Param(req, "city"), 0, 50)) {
        return false;
    }
    if (!LengthIn(Param(req, "sj"), 0, 50) || !LengthIn(Param(req, "company"), 1, 100) ||
        !LengthIn(Param(req, "address"), 1, 200) || !LengthIn(Param(req, "post"), 0, 8)) {
        return false;
    }
    std::string email = Param(req, "email");
    // The e-mail may be left empty; if given, it must contain an "@".
    if (!email.empty() && (!LengthIn(email, 1, 50) || email.find('@') == std::string::npos)) {
        return false;
    }
    // Entries the dialog leaves free still have to fit the member record.
    if (!LengthIn(Param(req, "qq"), 0, 30) || !LengthIn(Param(req, "sj1"), 0, 50) ||
        !LengthIn(Param(req, "postcard"), 0, 30) || !LengthIn(Param(req, "url"), 0, 100) ||
        !LengthIn(Param(req, "tel1"), 0, 50) || !LengthIn(Param(req, "town"), 0, 50)) {
        return false;
    }
    // The default of -1 makes a missing type fail the range check.
    long long type = IntParam(req, "usertype", -1);
    if (type < 0 || type > 2) {
        return false;
    }
    // The username and password are not listed here because PlainAscii already refused control
    // characters in them.
    for (const char* key : {"name1", "company", "city", "sj", "address", "post", "email", "qq", "sj1", "postcard",
                            "url", "tel1", "town", "sex"}) {
        if (!NoControl(Param(req, key))) {
            return false;
        }
    }
    return true;
}

// A telephone or mobile number that another member already registered.
bool NumberTaken(ServerStore& store, const std::string& tel, const std::string& mobile) {
    // The new telephone must match no member's telephone, and a non-empty mobile must match no
    // member's mobile or telephone. The ?<>'' test keeps an empty mobile from matching members who
    // have none.
    auto n = store.Scalar("SELECT COUNT(*) FROM members WHERE telephone=? OR (?<>'' AND (mobile=? OR telephone=?))",
                          {tel, mobile, mobile, mobile});
    // A missing result, or one that is not an integer, counts as not taken.
    return n && std::holds_alternative<long long>(*n) && std::get<long long>(*n) > 0;
}

void Register(ServerStore& store, bool reviewMembers, const HttpRequest& req, HttpResponse& res) {
    if (!ValidRegistration(req)) {
        Status(res, "RegError");
        return;
    }
    Member m;
    m.userName = Param(req, "username");
    // The name is checked, then the numbers, before anything is stored; each refusal has its own
    // answer word.
    if (store.FindMemberByName(m.userName)) {
        Status(res, "HasReged");
        return;
    }
    m.telephone = Param(req, "tel");
    m.mobile = Param(req, "sj");
    if (NumberTaken(store, m.telephone, m.mobile)) {
        Status(res, "HasRegedTel");
        return;
    }
    // With review on, the member is stored unapproved and told "RegNoGo"; publishing refuses
    // unapproved members.
    m.approved = !reviewMembers;
    m.contactName = Param(req, "name1");
    std::string sex = Param(req, "sex");
    // Any value other than the two accepted ones is stored as empty.
    m.sex = sex == "男" || sex == "女" ? sex : "";
    m.memberType = IntParam(req, "usertype", 0);
    m.company = Param(req, "company");
    m.province = Param(req, "province");
    m.city = CityName(Param(req, "city"));
    m.url = Param(req, "url");
    m.telephone2 = Param(req, "tel1");
    m.netPhone = Param(req, "sj1");
    m.email = Param(req, "email");
    m.address = Param(req, "address");
    m.postCode = Param(req, "post");
    m.idCard = Param(req, "postcard");
    m.qq = Param(req, "qq");
    m.town = Param(req, "town");
    m.title1 = m.company;
    m.title2 = m.contactName;
    long long id = store.AddMember(m, Param(req, "password"));
    if (id <= 0) {
        // Two registrations of one name at the same moment: the loser learns
        // the name is taken; anything else is a store failure.
        Status(res, store.FindMemberByName(m.userName) ? "HasReged" : "Error");
        return;
    }
    Status(res, reviewMembers ? "RegNoGo" : "RegSuccess");
}

// The change needs the current password: the member id alone would let
// anyone take over any account.
void ModifyPassword(ServerStore& store, PasswordGate& passwords, const HttpRequest& req, Reply reply) {
    // A missing id gives 0 and is refused as "ModifyError" before any lookup.
    long long id = IntParam(req, "thisid", 0);
    std::string password = Param(req, "password");
    std::string old = Param(req, "oldpassword");
    std::optional<Member> m = id > 0 ? store.FindMember(id) : std::nullopt;
    if (!m) {
        reply(StatusResponse("ModifyError"));
        return;
    }
    // An empty old password is refused at once, without going through the throttle.
    if (old.empty()) {
        reply(StatusResponse("PassError"));
        return;
    }
    // verify and answer capture the store by reference, so the store must outlive the gate's
    // pending work.
    passwords.Check(
        id, req.remoteAddress, [&store, id, old] { return store.CheckPassword(id, old); },
        [&store, id, password, userName = m->userName](bool right) {
            // A wrong old password is answered "PassError" whatever the new one is; the new
            // password is judged only after the old one proved right.
            if (!right) return StatusResponse("PassError");
            if (!LengthIn(password, 4, 20) || !PlainAscii(password) || SameIgnoringCase(password, userName)) {
                return StatusResponse("ModifyError");
            }
            // SetPassword runs here on the hasher, so its hashing also stays off the I/O threads.
            return StatusResponse(store.SetPassword(id, password) ? "ModifySuccess" : "Error");
        },
        std::move(reply));
}

}  // namespace

void RegisterRegisterRoutes(RouteTable& routes, ServerStore& store, PasswordGate& passwords, bool reviewMembers) {
    // Raw pointers are captured, so the store and the gate must outlive the route table's
    // handlers.
    ServerStore* s = &store;
    PasswordGate* gate = &passwords;
    routes.AddAsync(endpoints::kRegister, [s, gate, reviewMembers](const HttpRequest& req, Reply reply) {
        // The new member's password is hashed: on a hasher.
        bool queued = gate->Run([s, reviewMembers, req, reply] {
            HttpResponse res;
            Register(*s, reviewMembers, req, res);
            reply(std::move(res));
        });
        // A full queue or a stopped gate is answered at once with the 503 "Error".
        if (!queued) reply(PasswordGate::Busy());
    });
    routes.AddAsync(endpoints::kModifyPassword,
                    [s, gate](const HttpRequest& req, Reply reply) { ModifyPassword(*s, *gate, req, std::move(reply)); });
}

}  // namespace tarvo
