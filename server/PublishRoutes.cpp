/*
 * Registers three routes. The first publishes a member's posting after checking its fields, the
 * member's identity, the content length, duplicates and the daily quota. The second reports a
 * member's newest posting id, and the third returns normalised text. Normalisation decodes UTF-8
 * one code point at a time, folds blanks and control characters into single spaces, and swaps "@"
 * and "|" for their full-width forms before re-encoding. The posting is written inside one store
 * transaction that also counts duplicates and quota.
 */
#include "server/PublishRoutes.h"


#include <algorithm>

#include "core/net/Endpoints.h"
#include "core/net/TextCodec.h"
#include "server/RouteTable.h"
#include "server/ServerStore.h"

namespace tarvo {
namespace {

// At most 18 digits, so std::stoll cannot overflow: the largest value, 999999999999999999, is
// below 2^63.
bool IsDigits(const std::string& text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decodes one UTF-8 code point at `i`; advances `i`. Invalid bytes give
// U+FFFD and advance one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    // The lead byte fixes how many continuation bytes follow and supplies the top bits: 110xxxxx
    // means one, 1110xxxx two, and 11110xxx three.
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence that would run past the end yields U+FFFD and advances one byte, so each
    // remaining byte is decoded again on its own.
    if (i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits. For E4 B8 AD: 0x4, then 0x4<<6|0x38 = 0x138, then
        // 0x138<<6|0x2D = 0x4E2D.
        cp = (cp << 6) | (t & 0x3F);
    }
    i += extra + 1;
    return cp;
}

// Encodes the reverse way. The U+FFFD produced for bad input is written as its three-byte form EF
// BF BD.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string NormalizePostingText(std::string_view utf8) {
    std::string out;
    bool pendingBlank = false;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = NextCodePoint(utf8, i);
        // Besides the listed white space, every C0 control, DEL, the no-break space and the
        // ideographic space count as blank.
        bool blank = cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\v' ||
                     cp == '\f' || cp == 0x3000 || cp == 0xA0 || cp < 0x20 || cp == 0x7F;
        if (blank) {
            // A blank becomes pending only once text has been written, so leading blanks vanish.
            // Trailing ones vanish too, because a pending blank is written only before a following
            // character. For example, "  a \t b  " gives "a b".
            pendingBlank = !out.empty();
            continue;
        }
        if (pendingBlank) out += ' ';
        pendingBlank = false;
        if (cp == '@') cp = 0xFF20;       // ＠
        else if (cp == '|') cp = 0xFF5C;  // ｜
        AppendUtf8(out, cp);
    }
    return out;
}

void RegisterPublishRoutes(RouteTable& routes, ServerStore& store) {
    routes.Add(endpoints::kAddInfo, [&store](const HttpRequest& req, HttpResponse& res) {
        auto reply = [&res](const char* word) { SendReply(res, StatusReply(word)); };
        // Each of the four must be present. An empty value still passes here and is refused by the
        // checks below.
        for (const char* key : {"Msg_Type", "Msg_InfoType", "Msg_Content", "Msg_Flag"}) {
            if (!HasParam(req, key)) return reply("Error");
        }
        std::string flag = Param(req, "Msg_Flag");
        std::string type = Param(req, "Msg_Type");
        std::string infoType = Param(req, "Msg_InfoType");
        std::string content = NormalizePostingText(Param(req, "Msg_Content"));
        std::string oldIdText = Param(req, "Msg_OldID");
        // The type must be 0, 1 or 2, the info type 0 or 1, and the normalised content non-empty.
        // Msg_OldID, when given, must be digits.
        if (!IsDigits(flag) || (type != "0" && type != "1" && type != "2") ||
            (infoType != "0" && infoType != "1") || content.empty() ||
            (!oldIdText.empty() && !IsDigits(oldIdText))) {
            return reply("Error");
        }
        auto member = store.FindMember(std::stoll(flag));
        // Only approved members with a non-zero publish permission may post.
        if (!member || !member->approved || member->publishPermission == 0) return reply("Error");
        // The login name must agree with the member id, so a posting cannot
        // be sent under a made-up id; an empty name is no exception (a
        // posting without one used to pass unchecked).
        std::string userName = Param(req, "Msg_UserName");
        // An unknown name is compared as a default-built Member.
        if (userName.empty() || store.FindMemberByName(userName).value_or(Member{}).id != member->id) {
            return reply("Error");
        }
        // The limit is counted in GBK bytes. With the default 1000, a text of Chinese characters
        // at two bytes each may hold 500 of them.
        long long maxBytes =
            member->maxContentLength > 0 ? member->maxContentLength : kDefaultMaxContentBytes;
        if (static_cast<long long>(GbkLength(content)) > maxBytes) return reply("Error");

        Posting p;
        p.code = NormalizePostingText(Param(req, "Msg_Code"));
        if (p.code.empty()) p.code = member->city;
        p.kind = type;
        p.infoClass = infoType;
        p.content = content;
        p.contact = NormalizePostingText(Param(req, "Msg_Tel"));
        if (p.contact.empty()) p.contact = member->telephone;
        p.netPhone = NormalizePostingText(Param(req, "Msg_NetPhone"));
        p.qq = NormalizePostingText(Param(req, "Msg_QQ"));
        p.userName = member->userName;
        // The member's own class is the default passed to IntParam for Msg_Class.
        p.memberClass = std::to_string(IntParam(req, "Msg_Class", member->memberClass));
        p.poster = member->id;
        p.company = NormalizePostingText(Param(req, "Msg_Company"));
        p.startCity = NormalizePostingText(Param(req, "Msg_StartCity"));
        p.province = member->province;
        p.time = ServerStore::NowText();
        // The first ten characters of the time text serve as the posting's day for the duplicate
        // and quota checks.
        p.day = p.time.substr(0, 10);

        // A republished posting replaces the member's own earlier one.
        long long oldId = 0;
        if (!oldIdText.empty()) {
            auto old = store.FindPosting(std::stoll(oldIdText));
            // An old id that names another member's posting, a deleted one or a missing one is
            // ignored. The new posting is then added without replacing anything.
            if (old && old->poster == member->id && !old->deleted) oldId = old->id;
        }

        const char* word = "Error";
        store.Transaction([&] {
            // Duplicates and quota are counted in the same transaction as the delete and the
            // insert.
            long long sameText = store.SameTextCount(member->id, content, p.day);
            if (oldId > 0) {
                auto old = store.FindPosting(oldId);
                // When the posting being replaced has this very text on this day, it is not
                // counted, so republishing the same text on the same day is allowed.
                if (old && old->content == content && old->day == p.day) --sameText;
            }
            if (sameText > 0) {
                word = "AddError";
                return false;
            }
            bool textSeenToday =
                store.Scalar("SELECT 1 FROM postings WHERE poster=? AND day=? AND content=?",
                             {member->id, p.day, content})
                    .has_value();
            // The daily quota is skipped when a posting with this text already exists today, as
            // when the replaced posting carries it, so such a replacement needs no free room.
            if (member->dailyQuota > 0 && !textSeenToday &&
                store.PostingsOnDay(member->id, p.day) >= member->dailyQuota) {
                word = "AddFull";
                return false;
            }
            // A failed delete or insert returns with word still "Error".
            if (oldId > 0 && !store.DeletePosting(oldId, member->id)) return false;
            if (store.AddPosting(p) <= 0) return false;
            word = "AddOK";
            return true;
        });
        reply(word);
    });

    routes.Add(endpoints::kGetInfoId, [&store](const HttpRequest& req, HttpResponse& res) {
        std::string flag = Param(req, "Msg_Flag");
        if (!IsDigits(flag) || !store.FindMember(std::stoll(flag))) {
            SendReply(res, StatusReply("Error"));
            return;
        }
        // Answers with the member's newest posting id as decimal text.
        SendReply(res, StatusReply(std::to_string(store.NewestPostingOf(std::stoll(flag)))));
    });

    routes.Add(endpoints::kGetNewString, [](const HttpRequest& req, HttpResponse& res) {
        // Lets the client normalise text exactly as the service does.
        SendReply(res, StatusReply(NormalizePostingText(Param(req, "oldString"))));
    });
}

}  // namespace tarvo
