/*
 * Checks how the client decides on an update and carries it out. The free functions are tested on
 * their own: the version comparison and the parse of the service's "#"-separated reply.
 * UpdateCheck is driven through a fake transport that serves scripted replies and files, a fake
 * launcher, and RecordingHost, which turns every dialog call into one string so that order and
 * wording can be compared together. Each test gets its own empty temporary program directory; one
 * key pair signs what Serve publishes and a second stands in for a foreign signer. The expected
 * flow asks the service, downloads the program and the updater each with its ".sig", and moves
 * them into place only when both verify, then starts the updater and ends the client.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/account/UpdateCheck.h"
#include "tests/core/account/AccountFakes.h"

namespace tarvo {
namespace {

using testing::FakeLauncher;
using testing::FakeTransport;
using testing::StatusReply;

// Only the first two numbers count, and they compare as numbers: against own 1.42, "1.100" is
// newer and "1.9" is not, and any third or fourth part is ignored. "2" is newer while "1" is not,
// text after the digits is dropped so "1.43beta" is newer, and empty or non-numeric input is never
// newer.
TEST(UpdateVersionTest, OnlyMajorAndMinorCount) {
    const struct {
        const char* server;
        const char* own;
        bool newer;
    } cases[] = {
        {"1.42.0.2", "1.42.0.1", false}, {"1.42.9.9", "1.42.0.1", false}, {"1.43", "1.42.0.1", true},
        {"1.43.0.0", "1.42.0.1", true},  {"2.0.0.0", "1.42.0.1", true},   {"1.41.9.9", "1.42.0.1", false},
        {"0.99", "1.42.0.1", false},     {"", "1.42.0.1", false},         {"1", "1.42.0.1", false},
        {"2", "1.42.0.1", true},         {"1.100", "1.42.0.1", true},     {"1.9", "1.42.0.1", false},
        {"abc", "1.42.0.1", false},      {"1.42", "1.42.0.1", false},     {"1.43beta", "1.42.0.1", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsNewerVersion(c.server, c.own), c.newer) << c.server;
}

// The version sits between the first and second "#" and the program address between the second and
// third; whatever precedes the first "#", even nothing, is ignored, and a reply without "#" yields
// both empty.
TEST(UpdateVersionTest, ReplyFieldsAreBetweenTheHashes) {
    auto r = VersionReply::Parse("OK#1.43.0.0#http://h/tarvo.CRS#rest");
    EXPECT_EQ(r.version, "1.43.0.0");
    EXPECT_EQ(r.programUrl, "http://h/tarvo.CRS");
    r = VersionReply::Parse("#2.0#http://h/x");
    EXPECT_EQ(r.version, "2.0");
    EXPECT_EQ(r.programUrl, "http://h/x");
    r = VersionReply::Parse("1.43.0.0");
    EXPECT_EQ(r.version, "");
    EXPECT_EQ(r.programUrl, "");
}

// Each UpdateHost call is logged as "kind:text", or "end", so one vector comparison checks both
// the order of the dialog steps and their wording.
class RecordingHost : public UpdateHost {
public:
    void SetTitle(const std::string& text) override { events.push_back("title:" + text); }
    void ShowMessage(const std::string& text) override { events.push_back("message:" + text); }
    void Pause(int ms) override { events.push_back("pause:" + std::to_string(ms)); }
    void EndClient() override { events.push_back("end"); }
    std::vector<std::string> events;
};

const std::string kProgramBytes = std::string("\x7f" "ELF new tarvo build ") + std::string(3000, 'p');
// Program and updater contents differ, so a file swapped for the other no longer matches the
// signature it is served with.
const std::string kUpdaterBytes = "#!/bin/sh\n# updater\nexit 0\n";
// The automatic updater is expected on the update host with port 80 spelled out, and the manual
// one on the service host, matching the addresses that UpdateAddresses checks.
constexpr const char* kProgramUrl = "http://files.example/tarvo.CRS";
constexpr const char* kAutoUpdaterUrl = "http://update.example:80/vendra/software/Update.exe";
constexpr const char* kManualUpdaterUrl = "http://svc.example:8080/vendra/software/Update.exe";

// The signed statement binds role, version and bytes together, so a valid signature for one role
// or version does not verify another; the updater is signed with an empty version.
std::string Sign(UpdateFileRole role, const std::string& version, const std::string& bytes, const std::string& key) {
    return SignUpdateStatement(UpdateStatement(role, version, bytes), key);
}

class UpdateCheckTest : public ::testing::Test {
protected:
    // Key generation runs once for the whole suite, and every test shares both pairs.
    static void SetUpTestSuite() {
        keys = GenerateUpdateKeyPair();
        otherKeys = GenerateUpdateKeyPair();
    }
    // Named after the running test and emptied first, so a directory left by an earlier run cannot
    // add names to Files().
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tarvo-update-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Every version case below is judged against 1.42.0.1. The new program and the updater both go
    // into the test's directory, and the public key defaults to the one Serve signs with; passing
    // another key exercises the refusal paths.
    UpdateCheck Make(bool packaged = false, std::string alreadyNamed = "", std::string publicKey = keys.publicKey) {
        UpdateCheck::Config c;
        c.packaged = packaged;
        c.versionAlreadyNamed = std::move(alreadyNamed);
        c.ownVersion = "1.42.0.1";
        c.serviceHost = "svc.example:8080";
        c.updateHost = "update.example";
        c.newProgramFile = (dir / "tarvo.CRS").string();
        c.updaterFile = (dir / "UpDate.exe").string();
        c.publicKey = std::move(publicKey);
        return UpdateCheck(transport, launcher, c);
    }
    // A correctly signed program (for `version`) and updater at their
    // addresses, as a service with the signing key serves them.
    void Serve(const std::string& version, const std::string& updaterUrl) {
        // A signature lives at its file's address plus ".sig", the form SignatureUrl gives for an
        // address without a query.
        transport.files[kProgramUrl] = kProgramBytes;
        transport.files[std::string(kProgramUrl) + ".sig"] =
            Sign(UpdateFileRole::kProgram, version, kProgramBytes, keys.secretKey);
        transport.files[updaterUrl] = kUpdaterBytes;
        transport.files[updaterUrl + ".sig"] = Sign(UpdateFileRole::kUpdater, "", kUpdaterBytes, keys.secretKey);
    }
    bool Exists(const char* name) const { return std::filesystem::exists(dir / name); }
    std::string Read(const char* name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void Write(const char* name, const std::string& bytes) const {
        std::ofstream out(dir / name, std::ios::binary);
        out << bytes;
    }
    // Only these files in the program directory.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        // Directory order is unspecified, so the names are sorted before they are compared.
        for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static UpdateKeyPair keys;
    static UpdateKeyPair otherKeys;
    std::filesystem::path dir;
    // Looping tests reassign the transport and clear the host log at the start of each iteration,
    // so cases do not see each other's requests or events.
    FakeTransport transport;
    FakeLauncher launcher;
    RecordingHost host;
};

UpdateKeyPair UpdateCheckTest::keys;
UpdateKeyPair UpdateCheckTest::otherKeys;

// The single version request goes to the service host. The four downloads come in pairs, file then
// signature, with the files landing under ".part" names; afterwards only the final names remain,
// holding the downloaded bytes. The launcher gets the updater's path and an empty argument, and
// the updater must carry the owner's execute bit.
TEST_F(UpdateCheckTest, AutomaticUpdateDownloadsBothFilesStartsTheUpdaterAndEnds) {
    transport.Script("/vendra/client/UpdateVersion.asp?action=Auto",
                     {StatusReply("v#1.43.0.0#http://files.example/tarvo.CRS#")});
    Serve("1.43.0.0", kAutoUpdaterUrl);
    EXPECT_EQ(Make().RunAutomatic(host), UpdateCheck::Outcome::Restarting);
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_EQ(transport.requests[0].host, "svc.example:8080");
    // Each file and its signature, fetched under temporary names.
    ASSERT_EQ(transport.downloadCalls.size(), 4u);
    EXPECT_EQ(transport.downloadCalls[0].url, kProgramUrl);
    EXPECT_EQ(transport.downloadCalls[0].file, (dir / "tarvo.CRS.part").string());
    EXPECT_EQ(transport.downloadCalls[1].url, std::string(kProgramUrl) + ".sig");
    EXPECT_EQ(transport.downloadCalls[2].url, kAutoUpdaterUrl);
    EXPECT_EQ(transport.downloadCalls[2].file, (dir / "UpDate.exe.part").string());
    EXPECT_EQ(transport.downloadCalls[3].url, std::string(kAutoUpdaterUrl) + ".sig");
    EXPECT_EQ(host.events, (std::vector<std::string>{"title:正在升级,请稍候...", "title:升级成功,正在加载!", "end"}));
    ASSERT_EQ(launcher.runs.size(), 1u);
    EXPECT_EQ(launcher.runs[0].first, (dir / "UpDate.exe").string());
    EXPECT_EQ(launcher.runs[0].second, "");
    // Verified, in place, and nothing else left behind.
    EXPECT_EQ(Read("tarvo.CRS"), kProgramBytes);
    EXPECT_EQ(Read("UpDate.exe"), kUpdaterBytes);
    EXPECT_EQ(Files(), (std::vector<std::string>{"UpDate.exe", "tarvo.CRS"}));
    const auto perms = std::filesystem::status(dir / "UpDate.exe").permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

// For a version with the same major.minor, a reply without fields, "Error" and a failed request,
// the automatic path reports up to date or no reply, downloads nothing and shows nothing.
TEST_F(UpdateCheckTest, AutomaticUpdateDoesNothingWithoutANewerVersion) {
    const std::vector<std::string> replies = {
        StatusReply("v#1.42.0.2#http://files.example/tarvo.CRS#"),  // same major.minor
        StatusReply("1.50.0.0"),                                      // no "#" fields
        StatusReply("Error"),
        "",  // request failed
    };
    for (const auto& reply : replies) {
        transport = FakeTransport();
        host.events.clear();
        transport.Script("/vendra/client/UpdateVersion.asp?action=Auto", {reply});
        const auto outcome = Make().RunAutomatic(host);
        EXPECT_TRUE(outcome == UpdateCheck::Outcome::UpToDate || outcome == UpdateCheck::Outcome::NoReply);
        EXPECT_TRUE(transport.downloadCalls.empty());
        EXPECT_TRUE(host.events.empty());
        EXPECT_TRUE(launcher.runs.empty());
    }
}

// ScriptDownloads sets each download call's result in order, 0 passing and -1 failing, as the row
// comments describe. Both rows end with an empty directory, so an already fetched program is
// removed, and the only dialog step is the opening title, with no success title and no end.
TEST_F(UpdateCheckTest, FailedDownloadsLeaveNoNewProgramBehindAndDoNotEnd) {
    const struct {
        std::vector<int> results;
        size_t calls;
    } cases[] = {
        {{0, 0, -1}, 3u},  // updater fails after the program and its signature arrived
        {{-1}, 1u},        // program fails: nothing else is even fetched
    };
    for (const auto& c : cases) {
        transport = FakeTransport();
        host.events.clear();
        transport.Script("/vendra/client/UpdateVersion.asp?action=Auto", {StatusReply("#2.0.0.0#http://files.example/tarvo.CRS")});
        Serve("2.0.0.0", kAutoUpdaterUrl);
        transport.ScriptDownloads(c.results);
        EXPECT_EQ(Make().RunAutomatic(host), UpdateCheck::Outcome::DownloadFailed);
        EXPECT_EQ(transport.downloadCalls.size(), c.calls);
        EXPECT_TRUE(Files().empty());
        EXPECT_EQ(host.events, (std::vector<std::string>{"title:正在升级,请稍候..."}));
        EXPECT_TRUE(launcher.runs.empty());
    }
}

// Whatever is wrong with a signature, nothing is installed or started, what
// was in the program directory stays as it was, and the member is told.
TEST_F(UpdateCheckTest, UnsignedOrWronglySignedFilesAreRefused) {
    const std::string programSig = std::string(kProgramUrl) + ".sig";
    const std::string updaterSig = std::string(kAutoUpdaterUrl) + ".sig";
    // Each row spoils one thing after Serve has published a correct set. The refusals include a
    // valid signature over the right bytes but for an older version, and each file served with the
    // other's signature, which the role in the statement tells apart.
    const struct {
        const char* name;
        std::function<void(FakeTransport&)> spoil;
    } cases[] = {
        {"program unsigned", [&](FakeTransport& t) { t.files.erase(programSig); t.missing.insert(programSig); }},
        {"program signed by another key",
         [&](FakeTransport& t) { t.files[programSig] = Sign(UpdateFileRole::kProgram, "1.43.0.0", kProgramBytes, otherKeys.secretKey); }},
        {"program changed after signing", [&](FakeTransport& t) { t.files[kProgramUrl] = kProgramBytes + "evil"; }},
        {"older program offered as the new version",
         [&](FakeTransport& t) { t.files[programSig] = Sign(UpdateFileRole::kProgram, "1.41.0.0", kProgramBytes, keys.secretKey); }},
        {"signature not Base64", [&](FakeTransport& t) { t.files[programSig] = "not a signature"; }},
        {"empty signature", [&](FakeTransport& t) { t.files[programSig] = ""; }},
        {"updater unsigned", [&](FakeTransport& t) { t.files.erase(updaterSig); t.missing.insert(updaterSig); }},
        {"updater changed after signing", [&](FakeTransport& t) { t.files[kAutoUpdaterUrl] = "#!/bin/sh\nrm -rf ~\n"; }},
        {"updater passed off as the program",
         [&](FakeTransport& t) {
             t.files[kProgramUrl] = kUpdaterBytes;
             t.files[programSig] = t.files[updaterSig];
         }},
        {"program passed off as the updater",
         [&](FakeTransport& t) {
             t.files[kAutoUpdaterUrl] = kProgramBytes;
             t.files[updaterSig] = t.files[programSig];
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transport = FakeTransport();
        host.events.clear();
        launcher.runs.clear();
        // The directory is rebuilt for each row because every row must start from the same old
        // files.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // An earlier program file and updater that must survive untouched.
        Write("tarvo.CRS", "old program");
        Write("UpDate.exe", "old updater");
        transport.Script("/vendra/client/UpdateVersion.asp?action=Auto", {StatusReply("v#1.43.0.0#http://files.example/tarvo.CRS#")});
        Serve("1.43.0.0", kAutoUpdaterUrl);
        // Spoiled after Serve, so only the named part differs from a correct set.
        c.spoil(transport);
        EXPECT_EQ(Make().RunAutomatic(host), UpdateCheck::Outcome::BadSignature);
        EXPECT_EQ(host.events, (std::vector<std::string>{"title:正在升级,请稍候...",
                                                         std::string("message:") + UpdateCheck::kMsgBadSignature}));
        EXPECT_TRUE(launcher.runs.empty());
        // Even when only the updater is bad, the program that did verify is not moved in: both old
        // files keep their contents and no ".part" file is left.
        EXPECT_EQ(Files(), (std::vector<std::string>{"UpDate.exe", "tarvo.CRS"}));
        EXPECT_EQ(Read("tarvo.CRS"), "old program");
        EXPECT_EQ(Read("UpDate.exe"), "old updater");
    }

    // The manual path refuses the same way, with the same message.
    transport = FakeTransport();
    host.events.clear();
    transport.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("#1.43.0.0#http://files.example/tarvo.CRS#")});
    Serve("1.43.0.0", kManualUpdaterUrl);
    // The manual path asks with action=Hand and takes the updater from the service host; one extra
    // byte after the program is enough to break its signature there too.
    transport.files[kProgramUrl] += "x";
    EXPECT_EQ(Make().RunManual(host), UpdateCheck::Outcome::BadSignature);
    EXPECT_EQ(host.events.back(), std::string("message:") + UpdateCheck::kMsgBadSignature);
    EXPECT_TRUE(launcher.runs.empty());
}

// Without the service's public key there is nothing to check a signature
// with: the automatic path never updates (silently), the manual one says why.
TEST_F(UpdateCheckTest, WithoutAPublicKeyNothingIsEvenFetched) {
    // An empty key, an unparsable one and a secret key in the public key's place are all refused
    // before any download. The automatic run shows nothing, and the manual run shows only the
    // missing-key message.
    for (const std::string& key : {std::string(), std::string("not a key"), keys.secretKey}) {
        transport = FakeTransport();
        host.events.clear();
        transport.Script("/vendra/client/UpdateVersion.asp?action=Auto", {StatusReply("v#1.43.0.0#http://files.example/tarvo.CRS#")});
        transport.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("v#1.43.0.0#http://files.example/tarvo.CRS#")});
        Serve("1.43.0.0", kAutoUpdaterUrl);
        EXPECT_EQ(Make(false, "", key).RunAutomatic(host), UpdateCheck::Outcome::NotVerifiable);
        EXPECT_TRUE(host.events.empty());
        EXPECT_EQ(Make(false, "", key).RunManual(host), UpdateCheck::Outcome::NotVerifiable);
        EXPECT_EQ(host.events, (std::vector<std::string>{std::string("message:") + UpdateCheck::kMsgNoUpdateKey}));
        EXPECT_TRUE(transport.downloadCalls.empty());
        EXPECT_TRUE(launcher.runs.empty());
        EXPECT_TRUE(Files().empty());
    }
}

// When the launcher reports failure the outcome is UpdaterNotStarted: the success title has
// already been shown, but the client does not end and no program file is left under its final
// name.
TEST_F(UpdateCheckTest, AnUpdaterThatCannotStartDoesNotEndTheClient) {
    launcher.runResult = false;
    transport.Script("/vendra/client/UpdateVersion.asp?action=Auto", {StatusReply("#2.0#http://files.example/tarvo.CRS#")});
    Serve("2.0", kAutoUpdaterUrl);
    EXPECT_EQ(Make().RunAutomatic(host), UpdateCheck::Outcome::UpdaterNotStarted);
    EXPECT_EQ(host.events.back(), "title:升级成功,正在加载!");
    EXPECT_FALSE(Exists("tarvo.CRS"));
}

// The manual path confirms before downloading, takes the updater from the service host, and after
// installing shows a second message, pauses 1000 ms and ends.
TEST_F(UpdateCheckTest, ManualUpdateMessagesAndServiceHostUpdater) {
    transport.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("#1.43.0.0#http://files.example/tarvo.CRS#")});
    Serve("1.43.0.0", kManualUpdaterUrl);
    EXPECT_EQ(Make().RunManual(host), UpdateCheck::Outcome::Restarting);
    EXPECT_EQ(transport.requests[0].path, "/vendra/client/UpdateVersion.asp?action=Hand");
    ASSERT_EQ(transport.downloadCalls.size(), 4u);
    EXPECT_EQ(transport.downloadCalls[2].url, kManualUpdaterUrl);
    EXPECT_EQ(host.events, (std::vector<std::string>{"message:程序检测到新版本,点击＂确定＂进行升级",
                                                     "message:升级成功,需要重新加载!", "pause:1000", "end"}));
    EXPECT_EQ(Read("tarvo.CRS"), kProgramBytes);
}

// Even on the manual path, "Error" yields NoReply with no message. When the third download fails,
// the member sees only the confirmation and the directory ends up empty.
TEST_F(UpdateCheckTest, ManualUpdateUpToDateErrorAndFailedDownload) {
    transport.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("#1.42.5.0#http://f/t.CRS#")});
    EXPECT_EQ(Make().RunManual(host), UpdateCheck::Outcome::UpToDate);
    EXPECT_EQ(host.events, (std::vector<std::string>{"message:您所使用的已经是最新版本，不需要更新！"}));

    host.events.clear();
    transport.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("Error")});
    EXPECT_EQ(Make().RunManual(host), UpdateCheck::Outcome::NoReply);
    EXPECT_TRUE(host.events.empty());

    host.events.clear();
    transport.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("#9.0#http://files.example/tarvo.CRS#")});
    Serve("9.0", kManualUpdaterUrl);
    transport.ScriptDownloads({0, 0, -1});
    EXPECT_EQ(Make().RunManual(host), UpdateCheck::Outcome::DownloadFailed);
    EXPECT_EQ(host.events, (std::vector<std::string>{"message:程序检测到新版本,点击＂确定＂进行升级"}));
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(launcher.runs.empty());
}

// An update host may be a whole https address; signatures lie beside their
// files.
TEST_F(UpdateCheckTest, UpdateAddresses) {
    UpdateCheck::Config c;
    c.serviceHost = "svc.example:8080";
    for (const auto& [updateHost, url] : std::vector<std::pair<std::string, std::string>>{
             {"update.example", "http://update.example:80/vendra/software/Update.exe"},
             {"update.example:8081", "http://update.example:8081/vendra/software/Update.exe"},
             {"https://update.example", "https://update.example/vendra/software/Update.exe"},
             {"https://update.example:8443/", "https://update.example:8443/vendra/software/Update.exe"},
             {"", "http://svc.example:8080/vendra/software/Update.exe"},
         }) {
        c.updateHost = updateHost;
        EXPECT_EQ(UpdateCheck(transport, launcher, c).UpdaterUrl(true), url) << updateHost;
    }
    // ".sig" goes on the path, before any query string.
    EXPECT_EQ(UpdateCheck::SignatureUrl("https://h/a/tarvo"), "https://h/a/tarvo.sig");
    EXPECT_EQ(UpdateCheck::SignatureUrl("https://h/get?f=tarvo"), "https://h/get.sig?f=tarvo");
}

// A packaged install: the package manager owns the program file. Whatever the
// service offers, nothing is downloaded, no updater starts, the client does
// not end; the member is told the version and where it comes from.
TEST_F(UpdateCheckTest, PackagedInstallNamesTheVersionAndNeverRunsTheUpdater) {
    // In every case the outcome is SystemUpdate and ServerVersion reports the parsed version. The
    // automatic path names a version once, so an earlier, different named version does not silence
    // it but the same one does; the manual path names it every time.
    const std::string named = "message:新版本 1.43.0.0 已发布，请通过系统的软件更新进行升级。";
    const struct {
        const char* name;
        bool automatic;
        std::string alreadyNamed;
        std::vector<std::string> events;
    } cases[] = {
        {"automatic, first time", true, "", {named}},
        {"automatic, an older version named before", true, "1.42.9.0", {named}},
        {"automatic, this version named before", true, "1.43.0.0", {}},
        {"manual, every time", false, "1.43.0.0", {named}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transport = FakeTransport();
        host.events.clear();
        transport.Script(c.automatic ? "/vendra/client/UpdateVersion.asp?action=Auto"
                                     : "/vendra/client/UpdateVersion.asp?action=Hand",
                         {StatusReply("v#1.43.0.0#http://files.example/tarvo.CRS#")});
        UpdateCheck check = Make(true, c.alreadyNamed);
        const auto outcome = c.automatic ? check.RunAutomatic(host) : check.RunManual(host);
        EXPECT_EQ(outcome, UpdateCheck::Outcome::SystemUpdate);
        EXPECT_EQ(check.ServerVersion(), "1.43.0.0");
        EXPECT_EQ(host.events, c.events);
        EXPECT_TRUE(transport.downloadCalls.empty());
        EXPECT_TRUE(launcher.runs.empty());
        EXPECT_FALSE(Exists("tarvo.CRS"));
        EXPECT_FALSE(Exists("UpDate.exe"));
    }

    // Up to date stays up to date, packaged or not.
    transport = FakeTransport();
    host.events.clear();
    // A packaged install on the current version gets the same up-to-date message as an unpackaged
    // one.
    transport.Script("/vendra/client/UpdateVersion.asp?action=Hand", {StatusReply("#1.42.5.0#http://f/t.CRS#")});
    EXPECT_EQ(Make(true).RunManual(host), UpdateCheck::Outcome::UpToDate);
    EXPECT_EQ(host.events, (std::vector<std::string>{"message:您所使用的已经是最新版本，不需要更新！"}));
}

}  // namespace
}  // namespace tarvo
