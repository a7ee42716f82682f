/*
 * Drives the social routes of an in-process server through HTTP GETs and checks their status
 * replies. It covers favourites, which are set and cancelled with a member flag, and one-way
 * friend records, which are added, listed and deleted by record id. It also checks that only the
 * poster can close or delete a posting, and that doing so advances the closed and deleted
 * sequences. Each test builds its own server on an in-memory store, so tests share no state. The
 * helper tests check how ListField escapes separators, how MemberOfFlag parses flags, and how
 * ParseServerOptions checks the client version and program path.
 */
#include <gtest/gtest.h>

#include "core/net/Endpoints.h"
#include "server/ServerOptions.h"
#include "server/SocialRoutes.h"
#include "tests/server/SocialTestServer.h"

namespace tarvo {
namespace {

using test::SocialTestServer;

// Wraps a member id as the flag the routes expect, so 12 becomes "B12E"; MemberOfFlag reads it
// back.
std::string Flag(long long member) { return "B" + std::to_string(member) + "E"; }

std::string FavouritesPage(SocialTestServer& s, long long member) {
    // Each collected posting appears in this reply as "@@id||…", so the tests look for that marker
    // instead of parsing the page.
    return s.Status(FormatPath(endpoints::kTopDatasMode3, Flag(member).c_str()));
}

TEST(SocialFavourites, SetAndCancelAreReflectedInTheFavouritesPage) {
    SocialTestServer s;
    long long me = s.AddMember("alice", "甲物流");
    long long poster = s.AddMember("bob", "乙运输");
    long long posting = s.AddPosting(poster, "济南到上海 十吨 求车");
    std::string id = std::to_string(posting);
    std::string flag = Flag(me);

    EXPECT_EQ(FavouritesPage(s, me).find("@@" + id + "||"), std::string::npos);
    EXPECT_EQ(s.Status(FormatPath(endpoints::kSetCollect, id.c_str(), flag.c_str())), "SetOK");
    // Setting the same posting a second time answers SetError, so a duplicate favourite is refused
    // rather than stored twice.
    EXPECT_EQ(s.Status(FormatPath(endpoints::kSetCollect, id.c_str(), flag.c_str())), "SetError");
    std::string page = FavouritesPage(s, me);
    EXPECT_NE(page.find("@@" + id + "||"), std::string::npos) << page;
    EXPECT_NE(page.find("济南到上海 十吨 求车"), std::string::npos);
    // Another member's favourites are his own.
    EXPECT_EQ(FavouritesPage(s, poster).find("@@" + id + "||"), std::string::npos);

    EXPECT_EQ(s.Status(FormatPath(endpoints::kCancelCollect, id.c_str(), flag.c_str())), "SetCancelOK");
    // Cancel mirrors set: the first cancel answers SetCancelOK and a repeat answers
    // SetCancelError.
    EXPECT_EQ(s.Status(FormatPath(endpoints::kCancelCollect, id.c_str(), flag.c_str())), "SetCancelError");
    EXPECT_EQ(FavouritesPage(s, me).find("@@" + id + "||"), std::string::npos);
}

TEST(SocialFavourites, BadKeysAndMissingPostingsFail) {
    SocialTestServer s;
    long long me = s.AddMember("alice", "甲物流");
    long long posting = s.AddPosting(me, "天津到北京");
    std::string id = std::to_string(posting);
    struct Case {
        std::string info;
        std::string flag;
    };
    // Every case must answer plain "Error": a flag missing one or both marks, an unknown member,
    // an unknown posting, a quoted non-numeric id, and an empty id.
    const Case cases[] = {
        {id, std::to_string(me)},      // key without B...E
        {id, "B" + std::to_string(me)},
        {id, "B9999E"},                // no such member
        {"999999", Flag(me)},          // no such posting
        {"1' OR '1'='1", Flag(me)},
        {"", Flag(me)},
    };
    for (const Case& c : cases) {
        // Fetch sends paths exactly as written, so both parts are encoded here to reach the route
        // as single path segments.
        EXPECT_EQ(s.Status(FormatPath(endpoints::kSetCollect, UrlEncode(c.info).c_str(), UrlEncode(c.flag).c_str())),
                  "Error")
            << c.info << " " << c.flag;
    }
    // A deleted posting cannot be collected.
    ASSERT_TRUE(s.Store().DeletePosting(posting, me));
    // This is the same request that would otherwise succeed; only the DeletePosting call above
    // makes it fail.
    EXPECT_EQ(s.Status(FormatPath(endpoints::kSetCollect, id.c_str(), Flag(me).c_str())), "Error");
}

TEST(SocialFriends, AddListAndDelete) {
    SocialTestServer s;
    long long me = s.AddMember("alice", "甲物流");
    long long other = s.AddMember("bob", "乙运输");
    std::string company = UrlEncodeText("乙运输");

    // Befriends the member "who" on behalf of me, sending the company, the two numbers and who's
    // id; the owner is passed as an int.
    auto add = [&](long long who) {
        return s.Status(FormatPath(endpoints::kAddFriend, company.c_str(), "10001", "20002",
                                   std::to_string(who).c_str(), static_cast<int>(me)));
    };
    std::string added = add(other);
    // A success reply is the 7-character prefix "AddOK@@" followed by the new record's id.
    ASSERT_EQ(added.substr(0, 7), "AddOK@@");
    std::string record = added.substr(7);
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(ToInt(record) > 0, true) << added;
    // Adding again answers with the same record.
    EXPECT_EQ(add(other), added);
    // Nobody befriends himself or someone who is not a member.
    EXPECT_EQ(add(me), "AddError");
    EXPECT_EQ(add(424242), "AddError");

    std::string list = s.Status(FormatPath(endpoints::kGetFriends, static_cast<int>(me)));
    // Each record is listed as id||company||first number||second number||member id and closed by
    // "@@". An empty list is just "OK@@".
    EXPECT_EQ(list, "OK@@" + record + "||乙运输||10001||20002||" + std::to_string(other) + "@@");
    // The friendship is one-way.
    EXPECT_EQ(s.Status(FormatPath(endpoints::kGetFriends, static_cast<int>(other))), "OK@@");

    // Deletion takes the record id, not the member id.
    if (ToInt(record) != other) {
        // This check is guarded because, if the record id happened to equal the member id,
        // deleting by member id would remove the record itself.
        EXPECT_EQ(s.Status(FormatPath(endpoints::kDelFriend, std::to_string(other).c_str())), "DelError");
    }
    EXPECT_EQ(s.Status(FormatPath(endpoints::kDelFriend, record.c_str())), "DelOK");
    EXPECT_EQ(s.Status(FormatPath(endpoints::kDelFriend, record.c_str())), "DelError");
    EXPECT_EQ(s.Status(FormatPath(endpoints::kGetFriends, static_cast<int>(me))), "OK@@");
}

TEST(SocialFriends, NamesWithQuotesAndSeparatorsSurviveTheList) {
    SocialTestServer s;
    long long me = s.AddMember("alice", "甲物流");
    long long other = s.AddMember("obrien", "O'Brien's 物流||@@总部");
    // The request gives "x" as the company, yet the list below must show the member's stored
    // company name.
    ASSERT_EQ(s.Status(FormatPath(endpoints::kAddFriend, "x", "", "", std::to_string(other).c_str(),
                                  static_cast<int>(me)))
                  .substr(0, 5),
              "AddOK");
    std::string list = s.Status(FormatPath(endpoints::kGetFriends, static_cast<int>(me)));
    // Exactly one record of five fields; the quote is kept as it is.
    ASSERT_EQ(list.substr(0, 4), "OK@@");
    // Strips the 4-character "OK@@" and the final 2-character "@@"; for example, a 30-character
    // list leaves a 24-character record.
    std::string record = list.substr(4, list.size() - 6);
    EXPECT_EQ(list.substr(list.size() - 2), "@@");
    EXPECT_EQ(record.find("@@"), std::string::npos) << list;
    EXPECT_NE(record.find("O'Brien's 物流"), std::string::npos) << list;
    // The field count is the number of "||" separators plus one. Five fields can only come out if
    // the name's own "||" and "@@" were rewritten and no longer split the record.
    std::size_t fields = 1;
    for (std::size_t at = record.find("||"); at != std::string::npos; at = record.find("||", at + 2)) {
        ++fields;
    }
    EXPECT_EQ(fields, 5u) << list;
}

TEST(SocialFriends, UnknownMemberListIsAnError) {
    SocialTestServer s;
    // The store has no members, so 777 is unknown. "abc" is no record id. Both answer plain Error
    // rather than DelError.
    EXPECT_EQ(s.Status(FormatPath(endpoints::kGetFriends, 777)), "Error");
    EXPECT_EQ(s.Status(FormatPath(endpoints::kDelFriend, "abc")), "Error");
}

TEST(SocialOwnPostings, OnlyThePosterClosesAndDeletesAndTheSequencesCarryIt) {
    SocialTestServer s;
    long long owner = s.AddMember("alice", "甲物流");
    long long stranger = s.AddMember("bob", "乙运输");
    long long posting = s.AddPosting(owner, "青岛到郑州 整车");
    std::string id = std::to_string(posting);
    // Both sequence maxima are read first, so the later queries for entries after them see only
    // this test's changes.
    std::string closedBefore = s.Status(endpoints::kSuccessMaxId);
    std::string deletedBefore = s.Status(endpoints::kDelMaxId);

    // Someone else's request changes nothing.
    EXPECT_EQ(s.Status(FormatPath(endpoints::kSetSuccessInfo, id.c_str(), static_cast<int>(stranger))), "SetError");
    EXPECT_EQ(s.Status(FormatPath(endpoints::kSetDelInfo, id.c_str(), static_cast<int>(stranger))), "SetError");
    // Member 0 answers Error, while a member who is not the poster answers SetError.
    EXPECT_EQ(s.Status(FormatPath(endpoints::kSetSuccessInfo, id.c_str(), 0)), "Error");
    EXPECT_FALSE(s.Store().FindPosting(posting)->closed);
    EXPECT_FALSE(s.Store().FindPosting(posting)->deleted);
    EXPECT_EQ(s.Status(endpoints::kSuccessMaxId), closedBefore);

    EXPECT_EQ(s.Status(FormatPath(endpoints::kSetSuccessInfo, id.c_str(), static_cast<int>(owner))), "SetOK");
    EXPECT_TRUE(s.Store().FindPosting(posting)->closed);
    // Asks for closed entries after the earlier maximum, and the posting's id must be among them.
    std::string closed = s.Status(FormatPath(endpoints::kNewSuccessInfoId, closedBefore.c_str()));
    EXPECT_NE(closed.find(id), std::string::npos) << closed;
    // Closing twice appends nothing more.
    std::string mark = s.Status(endpoints::kSuccessMaxId);
    // Closing an already closed posting answers SetError and leaves the closed maximum at mark.
    EXPECT_EQ(s.Status(FormatPath(endpoints::kSetSuccessInfo, id.c_str(), static_cast<int>(owner))), "SetError");
    EXPECT_EQ(s.Status(endpoints::kSuccessMaxId), mark);

    EXPECT_EQ(s.Status(FormatPath(endpoints::kSetDelInfo, id.c_str(), static_cast<int>(owner))), "SetOK");
    EXPECT_TRUE(s.Store().FindPosting(posting)->deleted);
    std::string deleted = s.Status(FormatPath(endpoints::kNewDelInfoId, deletedBefore.c_str()));
    EXPECT_NE(deleted.find(id), std::string::npos) << deleted;
}

TEST(SocialHelpers, ListFieldKeepsLoneMarksAndBreaksSeparators) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A lone '|' or '@' inside a field stays as is. A doubled separator, or a mark at either end,
    // is replaced by its full-width form, since at a field boundary it could join with a neighbour
    // into a separator.
    const Case cases[] = {
        {"plain 文本", "plain 文本"},
        {"a@b.com", "a@b.com"},
        {"a|b", "a|b"},
        {"a||b", "a｜｜b"},
        {"a@@b", "a＠＠b"},
        {"end@", "end＠"},
        {"@start", "＠start"},
        {"end|", "end｜"},
        {"O'Brien", "O'Brien"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ListField(c.in), c.out) << c.in;
    }
    // With the second argument true, '|' is left alone entirely and only '@' is rewritten.
    EXPECT_EQ(ListField("|a||b|", true), "|a||b|");
    EXPECT_EQ(ListField("a@@b@", true), "a＠＠b＠");
}

TEST(SocialHelpers, MemberOfFlag) {
    // Anything other than B, digits and E gives 0: empty digits, a non-digit, a missing mark, or a
    // number too large to hold.
    EXPECT_EQ(MemberOfFlag("B12E"), 12);
    EXPECT_EQ(MemberOfFlag("B0E"), 0);
    EXPECT_EQ(MemberOfFlag("BE"), 0);
    EXPECT_EQ(MemberOfFlag("12"), 0);
    EXPECT_EQ(MemberOfFlag("B1x2E"), 0);
    EXPECT_EQ(MemberOfFlag("B99999999999999999999999E"), 0);
}

TEST(SocialOptionsFlags, VersionAndProgramAreChecked) {
    auto parse = [](std::vector<std::string> args, ServerOptions& o, std::string& message) {
        std::vector<char*> argv{const_cast<char*>("tarvo-server")};
        // argv holds pointers into args, which the lambda owns, so they stay valid for the parse
        // call.
        for (auto& a : args) argv.push_back(a.data());
        bool help = false;
        return ParseServerOptions(static_cast<int>(argv.size()), argv.data(), o, message, help);
    };
    ServerOptions o;
    std::string message;
    EXPECT_TRUE(parse({"--client-version", "1.43.0.0"}, o, message)) << message;
    EXPECT_EQ(o.clientVersion, "1.43.0.0");
    for (const char* bad : {"", "1..2", ".1", "1.", "v1.2", "1.2 "}) {
        ServerOptions b;
        EXPECT_FALSE(parse({"--client-version", bad}, b, message)) << bad;
        EXPECT_EQ(b.clientVersion, "1.42.0.1");
    }
    ServerOptions p;
    message.clear();
    // A program path that does not exist fails the parse and leaves a message.
    EXPECT_FALSE(parse({"--client-program", "/nonexistent/tarvo"}, p, message));
    EXPECT_FALSE(message.empty());
}

}  // namespace
}  // namespace tarvo
