#include "server/AccountRoutes.h"


#include <array>

#include "core/net/Endpoints.h"
#include "server/PasswordGate.h"
#include "server/RouteTable.h"
#include "server/ServerStore.h"
#include "server/Sessions.h"

namespace tarvo {
namespace {

// Reply words of the login script.
constexpr const char* kNotApproved = "NotGoInSign";
constexpr const char* kUnknownUser = "UserOrPassError";
constexpr const char* kWrongPassword = "PassError";

constexpr const char* kDefaultTitle = "Tarvo物流信息平台";

// The client keeps the four municipalities without their final "市".
std::string OwnCity(const std::string& city) {
    for (const char* m : {"北京市", "天津市", "上海市", "重庆市"}) {
        if (city == m) return city.substr(0, city.size() - std::string("市").size());
    }
    return city;
}

std::string MemberTypeName(long long type) {
    switch (type) {
    case 1: return "货主会员";
    case 2: return "车主会员";
    default: return "物流会员";
    }
}

// A "@" next to the delimiter or to another "@" would shift every later
// field on the client; such a "@" goes out as its full-width form. A lone
// "@" inside a field (an e-mail address) stays.
std::string RecordField(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool risky = text[i] == '@' && (i == 0 || i + 1 == text.size() || text[i - 1] == '@' ||
                                        text[i + 1] == '@');
        out += risky ? std::string("＠") : std::string(1, text[i]);
    }
    return out;
}

}  // namespace

std::string MemberRecord(const Member& m, long long postingsToday) {
    std::array<std::string, kMemberRecordFields + 1> f;  // 1-based
    f[1] = std::to_string(m.id);
    f[2] = m.contactName;
    f[3] = m.sex;
    f[4] = m.company;
    f[5] = m.telephone;
    f[6] = m.mobile;
    f[7] = m.approved ? "1" : "0";  // account state; the client insists it is present
    f[8] = std::to_string(m.publishPermission);
    f[9] = "0";
    f[10] = m.title1.empty() ? kDefaultTitle : m.title1;
    f[11] = m.title2.empty() ? "欢迎您," + (m.company.empty() ? m.userName : m.company) : m.title2;
    f[12] = m.netPhone;
    f[13] = m.telephone2;
    f[14] = OwnCity(m.city);
    f[15] = m.province;
    f[16] = m.email;
    f[17] = m.postCode;
    f[18] = m.address;
    f[19] = MemberTypeName(m.memberType);
    f[20] = std::to_string(m.publishInterval);
    f[21] = std::to_string(m.infoNum);
    f[22] = std::to_string(m.maxContentLength);
    f[23] = std::to_string(m.dailyQuota);
    f[24] = std::to_string(postingsToday);
    f[25] = std::to_string(m.memberType);
    f[26] = std::to_string(m.memberClass);
    f[27] = m.approved ? "1" : "0";
    f[28] = m.userName;
    f[29] = m.qq;
    f[30] = m.idCard;
    f[31] = m.url;
    f[32] = m.town;
    f[33] = m.registered;
    f[34] = m.province + m.city;
    f[35] = m.sex;
    f[36] = m.vehicleDesc3;
    f[37] = m.vehicleDesc1;
    f[38] = m.vehicleDesc2;
    f[39] = m.vehicleLoad;
    f[40] = m.vehicleLength;
    f[41] = "";
    f[42] = "";
    f[43] = "";

    std::string record = "LoginOK";
    for (int i = 1; i <= kMemberRecordFields; ++i) {
        record += kMemberFieldDelimiter;
        record += RecordField(f[i]);
    }
    record += kMemberFieldDelimiter;
    return record;
}

void RegisterAccountRoutes(RouteTable& routes, ServerStore& store, PasswordGate& passwords, Sessions& sessions,
                           const std::string& advSign) {
    routes.Add(endpoints::kTestInfo, [](const HttpRequest&, HttpResponse& res) { SendStatus(res, "TestOK"); });
    routes.Add(endpoints::kCheckWeb, [](const HttpRequest&, HttpResponse& res) {
        SendReply(res, PlainReply("TestOK"));
    });

    // The password is checked on the gate's hashers, behind its throttle; a
    // wrong one answers "PassError" however late it comes.
    routes.AddAsync(endpoints::kLogin, [&store, &passwords, &sessions](const HttpRequest& req, Reply reply) {
        if (!HasParam(req, "username") || !HasParam(req, "password")) {
            reply(StatusResponse("Error"));
            return;
        }
        std::string userName = Param(req, "username");
        std::optional<Member> member;
        if (!userName.empty()) member = store.FindMemberByName(userName);
        if (!member) {
            reply(StatusResponse(kUnknownUser));
            return;
        }
        const long long id = member->id;
        std::string password = Param(req, "password");
        passwords.Check(
            id, req.remoteAddress, [&store, id, password] { return store.CheckPassword(id, password); },
            [&store, &sessions, member = *member](bool right) {
                if (!right) return StatusResponse(kWrongPassword);
                if (!member.approved) return StatusResponse(kNotApproved);
                long long today = store.PostingsOnDay(member.id, ServerStore::Today());
                std::string record = MemberRecord(member, today);
                // Without a session this member could do nothing under
                // --auth strict: a store that cannot open one fails the login.
                std::string token = sessions.Open(member.id);
                if (token.empty()) return StatusResponse("Error");
                return StatusResponse(record + token + kMemberFieldDelimiter);
            },
            std::move(reply));
    });

    // The client's notice after a successful login; its reply is not read.
    routes.AddAsync(endpoints::kSoftLogin, [&store, &passwords](const HttpRequest& req, Reply reply) {
        auto member = store.FindMemberByName(Param(req, "userid"));
        if (!member) {
            reply(StatusResponse("Error"));
            return;
        }
        const long long id = member->id;
        std::string password = Param(req, "upass");
        passwords.Check(
            id, req.remoteAddress, [&store, id, password] { return store.CheckPassword(id, password); },
            [](bool right) { return StatusResponse(right ? "LoginOK" : "Error"); }, std::move(reply));
    });

    routes.Add(endpoints::kAdvSign, [sign = advSign](const HttpRequest&, HttpResponse& res) {
        SendReply(res, PlainReply(sign));
    });
}

}  // namespace tarvo
