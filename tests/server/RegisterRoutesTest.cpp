/*
 * Tests the registration and password-change routes against in-process servers. RegForm holds a
 * set of entries that registers cleanly, and its Path() turns them into one kRegister request;
 * each test varies one or two entries and checks both the status word and what the store then
 * holds. Most tests use a SocialTestServer, while the approval test builds a ModuleTestServer that
 * registers only the register routes with reviewing turned on. Logins and password checks pass
 * with different letter case, so passwords are compared without regard to case.
 */
#include <gtest/gtest.h>

#include "core/net/Endpoints.h"
#include "server/RegisterRoutes.h"
#include "tests/server/SocialTestServer.h"

namespace tarvo {
namespace {

using test::ModuleTestServer;
using test::SocialTestServer;

// The registration dialog's entries, valid unless a test changes one.
struct RegForm {
    std::string username = "wangwu";
    std::string password = "Pass1234";
    std::string name1 = "王五";
    int usertype = 2;
    std::string sex = "男";
    std::string company = "王五货运";
    std::string province = "山东";
    std::string city = "济南";
    // sj is stored as the member's mobile and tel as the telephone; either one colliding with an
    // existing member gives HasRegedTel.
    std::string sj = "13912345678";
    std::string tel = "0531-86001234";
    // sj1, email and postcard may stay empty; the underscore case below shows an empty e-mail is
    // accepted.
    std::string sj1 = "";
    std::string email = "";
    std::string address = "济南市历下区经十路1号";
    std::string post = "250000";
    std::string postcard = "";
    std::string qq = "123456";

    // Every text entry goes through UrlEncodeText and usertype is passed as an int; the three ""
    // positions are sent empty whatever the form holds.
    std::string Path() const {
        auto e = [](const std::string& t) { return UrlEncodeText(t); };
        return FormatPath(endpoints::kRegister, e(username).c_str(), e(password).c_str(), e(name1).c_str(), usertype,
                          e(sex).c_str(), e(company).c_str(), e(province).c_str(), e(city).c_str(), "",
                          e(sj).c_str(), e(tel).c_str(), "", e(sj1).c_str(), e(email).c_str(), e(address).c_str(),
                          e(post).c_str(), e(postcard).c_str(), e(qq).c_str(), "");
    }
};

// Returns the raw status reply, which on success is the member record that the first test
// searches.
std::string Login(SocialTestServer& s, const std::string& name, const std::string& password) {
    return s.Status(FormatPath(endpoints::kLogin, UrlEncodeText(name).c_str(), UrlEncodeText(password).c_str()));
}

TEST(RegisterMember, NewMemberIsStoredAndCanLogInIgnoringPasswordCase) {
    SocialTestServer s;
    RegForm f;
    // The apostrophe checks that quotes in a value are stored and returned unchanged.
    f.company = "O'Neil 货运";
    // A city given with the trailing 市 is stored without it, as the city check below expects.
    f.city = "北京市";
    f.province = "北京";
    EXPECT_EQ(s.Status(f.Path()), "RegSuccess");

    std::optional<Member> m = s.Store().FindMemberByName("wangwu");
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->approved);
    EXPECT_EQ(m->company, "O'Neil 货运");
    EXPECT_EQ(m->contactName, "王五");
    EXPECT_EQ(m->telephone, "0531-86001234");
    EXPECT_EQ(m->mobile, "13912345678");
    EXPECT_EQ(m->memberType, 2);
    EXPECT_EQ(m->city, "北京");
    EXPECT_EQ(m->sex, "男");

    // Name and password differ in case from what was registered and still log in; the record
    // carries the member id between runs of five @ signs.
    std::string record = Login(s, "WangWu", "pASS1234");
    EXPECT_NE(record.find("@@@@@" + std::to_string(m->id) + "@@@@@"), std::string::npos) << record;
    EXPECT_NE(record.find("O'Neil 货运"), std::string::npos);
}

// Each refused form differs from the stored one in only the field under test: sameName clears the
// mobile and changes the telephone, so only the name, in upper case, collides; sameTel keeps the
// telephone, and sameMobile keeps the mobile with a new telephone.
TEST(RegisterMember, TakenNameOrNumberIsRefused) {
    SocialTestServer s;
    RegForm f;
    ASSERT_EQ(s.Status(f.Path()), "RegSuccess");

    RegForm sameName;
    sameName.username = "WANGWU";
    sameName.tel = "0531-86009999";
    sameName.sj = "";
    EXPECT_EQ(s.Status(sameName.Path()), "HasReged");

    RegForm sameTel;
    sameTel.username = "zhaoliu";
    sameTel.sj = "";
    EXPECT_EQ(s.Status(sameTel.Path()), "HasRegedTel");

    RegForm sameMobile;
    sameMobile.username = "zhaoliu";
    sameMobile.tel = "0531-86009999";
    EXPECT_EQ(s.Status(sameMobile.Path()), "HasRegedTel");

    EXPECT_FALSE(s.Store().FindMemberByName("zhaoliu"));
}

// All cases share one server, so a MemberCount of zero after the loop shows that no refused form
// stored a member.
TEST(RegisterMember, EntriesTheDialogWouldRefuseAreRefused) {
    SocialTestServer s;
    struct Case {
        const char* what;
        void (*change)(RegForm&);
    };
    // Among the limits shown: a three-character account and a 21-character account are both
    // refused, a telephone needs an area code of at most four digits, a dash and a long enough
    // number, the placeholder province counts as none, and usertype 3 is outside the accepted
    // range while 2 is inside it.
    const Case cases[] = {
        {"account begins with a digit", [](RegForm& f) { f.username = "9abc"; }},
        {"account too short", [](RegForm& f) { f.username = "abc"; }},
        {"account too long", [](RegForm& f) { f.username = std::string(21, 'a'); }},
        {"account in Chinese", [](RegForm& f) { f.username = "a王五五"; }},
        {"password too short", [](RegForm& f) { f.password = "abc"; }},
        {"password in Chinese", [](RegForm& f) { f.password = "ab王五"; }},
        {"password is the account", [](RegForm& f) { f.password = "WANGWU"; }},
        {"no name", [](RegForm& f) { f.name1 = ""; }},
        {"no area code", [](RegForm& f) { f.tel = "-86001234"; }},
        {"area code too long", [](RegForm& f) { f.tel = "05310-86001234"; }},
        {"number too short", [](RegForm& f) { f.tel = "0531-860012"; }},
        {"no dash", [](RegForm& f) { f.tel = "053186001234"; }},
        {"no province", [](RegForm& f) { f.province = "所属省份"; }},
        {"no company", [](RegForm& f) { f.company = ""; }},
        {"no address", [](RegForm& f) { f.address = ""; }},
        {"post code too long", [](RegForm& f) { f.post = "250000000"; }},
        {"e-mail without @", [](RegForm& f) { f.email = "wangwu.example.com"; }},
        {"user type out of range", [](RegForm& f) { f.usertype = 3; }},
        {"control character", [](RegForm& f) { f.company = "王五\x01货运"; }},
    };
    for (const Case& c : cases) {
        RegForm f;
        c.change(f);
        EXPECT_EQ(s.Status(f.Path()), "RegError") << c.what;
    }
    EXPECT_EQ(s.Store().MemberCount(), 0);

    // What the dialog lets through: an underscore first, an empty e-mail.
    RegForm underscore;
    underscore.username = "_wang";
    underscore.email = "";
    EXPECT_EQ(s.Status(underscore.Path()), "RegSuccess");
}

// With the reviewing flag set to true, the member is stored but unapproved and the reply is
// RegNoGo instead of RegSuccess.
TEST(RegisterMember, ReviewedRegistrationWaitsForApproval) {
    ModuleTestServer s([](RouteTable& routes, ServerStore& store, PasswordGate& passwords) {
        RegisterRegisterRoutes(routes, store, passwords, true);
    });
    RegForm f;
    EXPECT_EQ(s.Status(f.Path()), "RegNoGo");
    std::optional<Member> m = s.Store().FindMemberByName("wangwu");
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->approved);
}

// The current password is checked before the new one, and both are compared without regard to
// case: a wrong or missing oldpassword gives PassError, while a valid old password with an
// unacceptable new one gives ModifyError; in either case the stored password stays the same.
TEST(ChangePassword, NeedsTheCurrentPassword) {
    SocialTestServer s;
    long long id = s.AddMember("alice", "甲物流", "OldPass");
    auto change = [&](const std::string& newPassword, const std::string* old) {
        // oldpassword is appended separately so that one call can leave it out entirely.
        std::string path = FormatPath(endpoints::kModifyPassword, static_cast<int>(id), UrlEncode(newPassword).c_str());
        if (old) {
            path += "&oldpassword=" + UrlEncode(*old);
        }
        return s.Status(path);
    };
    std::string wrong = "nope1";
    EXPECT_EQ(change("NewPass", &wrong), "PassError");
    EXPECT_EQ(change("NewPass", nullptr), "PassError");
    EXPECT_TRUE(s.Store().CheckPassword(id, "oldpass"));

    std::string old = "OLDPASS";
    // The new password is held to the registration rules: too short, the account name in any case,
    // or Chinese characters.
    EXPECT_EQ(change("abc", &old), "ModifyError");
    EXPECT_EQ(change("ALICE", &old), "ModifyError");
    EXPECT_EQ(change("新密码码", &old), "ModifyError");
    EXPECT_TRUE(s.Store().CheckPassword(id, "oldpass"));

    EXPECT_EQ(change("NewPass", &old), "ModifySuccess");
    EXPECT_TRUE(s.Store().CheckPassword(id, "newpass"));
    EXPECT_FALSE(s.Store().CheckPassword(id, "oldpass"));
    // The second change must give the new password as the old one.
    EXPECT_EQ(change("Third1", &old), "PassError");
    std::string current = "NEWPASS";
    EXPECT_EQ(change("Third1", &current), "ModifySuccess");

    std::string any = "x";
    // An id with no member answers ModifyError rather than PassError.
    EXPECT_EQ(s.Status(FormatPath(endpoints::kModifyPassword, 9999, "whatever") + "&oldpassword=" + any),
              "ModifyError");
}

}  // namespace
}  // namespace tarvo
