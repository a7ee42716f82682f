/*
 * Carries out both update paths. RequestVersion fetches and decodes the service's version reply,
 * and IsNewerVersion compares it with the running version. A packaged install or an unusable
 * public key stops the run before any download. Download runs DownloadFiles inside the host's
 * progress window. DownloadFiles fetches the program, the updater and their signatures under
 * ".part" names, verifies both, and renames them only after both pass. StartUpdater marks the
 * updater executable and launches it, and only a successful launch leads to EndClient.
 * serverVersion_ is set by each run that gets a good reply.
 */
#include "core/account/UpdateCheck.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#include "core/common/Effects.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/Transport.h"

namespace tarvo {

namespace {

std::string_view Before(std::string_view s, char c) {
    const std::size_t at = s.find(c);
    return at == std::string_view::npos ? s : s.substr(0, at);
}

std::string_view After(std::string_view s, char c) {
    const std::size_t at = s.find(c);
    return at == std::string_view::npos ? std::string_view() : s.substr(at + 1);
}

// The error_code overload keeps a missing or locked file from throwing; the result is ignored.
void RemoveFile(const std::string& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

}  // namespace

bool IsNewerVersion(std::string_view server, std::string_view own) {
    const long long serverMajor = ToInt(Before(server, '.'));
    const long long ownMajor = ToInt(Before(own, '.'));
    if (serverMajor != ownMajor) return serverMajor > ownMajor;
    const long long serverMinor = ToInt(Before(After(server, '.'), '.'));
    const long long ownMinor = ToInt(Before(After(own, '.'), '.'));
    return serverMinor > ownMinor;
}

// Example: "A#1.43#P#" gives version "1.43" and programUrl "P". Text without any '#' leaves both
// empty, and a reply with a single '#' leaves programUrl empty.
VersionReply VersionReply::Parse(std::string_view decoded) {
    VersionReply r;
    const std::string_view rest = After(decoded, '#');
    if (decoded.find('#') == std::string_view::npos) return r;
    r.version = std::string(Before(rest, '#'));
    r.programUrl = std::string(Before(After(rest, '#'), '#'));
    return r;
}

UpdateCheck::UpdateCheck(Transport& transport, Launcher& launcher, Config config, ProgressDownload download)
    : transport_(transport), launcher_(launcher), config_(std::move(config)), download_(std::move(download)) {}

// The automatic flag selects the Auto or Hand endpoint. An empty or "Error" reply counts as
// failure and yields an empty VersionReply. A null ok is allowed.
VersionReply UpdateCheck::RequestVersion(bool automatic, bool* ok) {
    const std::string reply = DecodeStatusReply(transport_.Get(
        config_.serviceHost, automatic ? endpoints::kUpdateVersionAuto : endpoints::kUpdateVersionHand));
    const bool good = !reply.empty() && reply != "Error";
    if (ok) *ok = good;
    return good ? VersionReply::Parse(reply) : VersionReply{};
}

// The manual path always uses PageUrl on the service host. The automatic path prefers updateHost
// and falls back to the service host. A host written with a scheme has trailing slashes dropped
// before the program path is appended.
std::string UpdateCheck::UpdaterUrl(bool automatic) const {
    if (automatic) {
        const std::string& host = config_.updateHost.empty() ? config_.serviceHost : config_.updateHost;
        // An update host named with its scheme (an https address, whose
        // certificate libcurl verifies) is taken as it is.
        if (host.rfind("https://", 0) == 0 || host.rfind("http://", 0) == 0) {
            std::string base = host;
            while (!base.empty() && base.back() == '/') base.pop_back();
            return base + endpoints::kUpdaterProgram;
        }
        return RequestUrl(host, endpoints::kUpdaterProgram);
    }
    return PageUrl(config_.serviceHost, endpoints::kUpdaterProgram);
}

// Example: "h/UpDate.exe?v=2" becomes "h/UpDate.exe" + kUpdateSignatureSuffix + "?v=2". Without
// '?' or '#', the suffix goes at the end.
std::string UpdateCheck::SignatureUrl(const std::string& url) {
    const std::size_t cut = url.find_first_of("?#");
    if (cut == std::string::npos) return url + kUpdateSignatureSuffix;
    return url.substr(0, cut) + kUpdateSignatureSuffix + url.substr(cut);
}

// 0 means success to every caller. An empty address gives -1 without a request. The custom
// downloader's two-number progress is extended with the file name. The plain transport path
// reports (file, 0, 0) once, since its size is unknown.
int UpdateCheck::Fetch(const std::string& url, const std::string& file, const UpdateHost::Progress& progress) {
    if (url.empty()) return -1;
    if (download_) {
        return download_(url, file, [&progress, &file](long long done, long long total) {
            if (progress) progress(file, done, total);
        });
    }
    if (progress) progress(file, 0, 0);
    return transport_.Download(url, file);
}

// Returns false when the signature file cannot be opened, the downloaded file cannot be hashed, or
// the signature does not verify. Only the bytes actually read (gcount) are kept as signature text.
bool UpdateCheck::Verified(const std::string& file, const std::string& signatureFile, UpdateFileRole role,
                           const std::string& version) const {
    // A signature is 88 characters; anything much longer is not one.
    std::ifstream in(signatureFile, std::ios::binary);
    if (!in) return false;
    std::string signature(1024, '\0');
    in.read(signature.data(), static_cast<std::streamsize>(signature.size()));
    signature.resize(static_cast<std::size_t>(in.gcount()));
    const std::optional<std::string> statement = UpdateStatementOfFile(role, version, file);
    return statement && VerifyUpdateStatement(*statement, signature, config_.publicKey);
}

UpdateCheck::Fetched UpdateCheck::DownloadFiles(const std::string& programUrl, const std::string& updaterUrl,
                                                const std::string& version, const UpdateHost::Progress& progress) {
    // Each signature file lies beside its ".part" file, so clear() finds all four under names
    // derived from the configured targets.
    const std::string programPart = config_.newProgramFile + kPartExtension;
    const std::string updaterPart = config_.updaterFile + kPartExtension;
    const std::string programSignature = programPart + kUpdateSignatureSuffix;
    const std::string updaterSignature = updaterPart + kUpdateSignatureSuffix;
    // Called at the start and on every exit, including success, when only the two signature files
    // are still there to remove.
    auto clear = [&] {
        for (const std::string* f : {&programPart, &updaterPart, &programSignature, &updaterSignature}) RemoveFile(*f);
    };
    // Leftovers of a run that was cut short are never trusted.
    clear();

    // The order is program, its signature, updater, its signature. The first failure stops the
    // run, so a bad program signature never costs the updater download.
    if (Fetch(programUrl, programPart, progress) != 0) {
        clear();
        return Fetched::kDownloadFailed;
    }
    // A signature that cannot be had leaves the file unsigned: refused.
    if (Fetch(SignatureUrl(programUrl), programSignature, progress) != 0 ||
        !Verified(programPart, programSignature, UpdateFileRole::kProgram, version)) {
        clear();
        return Fetched::kBadSignature;
    }
    if (Fetch(updaterUrl, updaterPart, progress) != 0) {
        clear();
        return Fetched::kDownloadFailed;
    }
    // The updater is verified with an empty version because the statement of the updater role
    // leaves the version out.
    if (Fetch(SignatureUrl(updaterUrl), updaterSignature, progress) != 0 ||
        !Verified(updaterPart, updaterSignature, UpdateFileRole::kUpdater, "")) {
        clear();
        return Fetched::kBadSignature;
    }

    // Both verified: now, and only now, they take their places.
    std::error_code ec;
    std::filesystem::rename(programPart, config_.newProgramFile, ec);
    if (ec) {
        clear();
        return Fetched::kDownloadFailed;
    }
    // If this second rename fails, the program already moved into place is removed as well, so the
    // new program is never left without its updater.
    std::filesystem::rename(updaterPart, config_.updaterFile, ec);
    if (ec) {
        RemoveFile(config_.newProgramFile);
        clear();
        return Fetched::kDownloadFailed;
    }
    clear();
    return Fetched::kOk;
}

std::optional<UpdateCheck::Outcome> UpdateCheck::Download(UpdateHost& host, const std::string& programUrl,
                                                           const std::string& updaterUrl, const std::string& version) {
    // Starts as a failure, so a host whose RunDownloads never calls the work reports
    // DownloadFailed.
    Fetched fetched = Fetched::kDownloadFailed;
    host.RunDownloads([&](const UpdateHost::Progress& p) {
        fetched = DownloadFiles(programUrl, updaterUrl, version, p);
        return fetched == Fetched::kOk;
    });
    // nullopt tells the caller both files are in place and the run continues.
    if (fetched == Fetched::kOk) return std::nullopt;
    if (fetched == Fetched::kBadSignature) {
        // Not silent, whichever path: the member should know that what the
        // service offered was refused.
        host.ShowMessage(kMsgBadSignature);
        return Outcome::BadSignature;
    }
    return Outcome::DownloadFailed;
}

bool UpdateCheck::StartUpdater() {
    // The updater arrives as a plain file; it must be executable to run.
    std::error_code ec;
    // The permission error is ignored; the launch is tried regardless and its result decides.
    std::filesystem::permissions(config_.updaterFile,
                                 std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, ec);
    return launcher_.Run(config_.updaterFile, "");
}

std::string UpdateCheck::SystemUpdateMessage(const std::string& version) {
    std::string text = kMsgSystemUpdate;
    // Only the first "%s" is replaced. Example: version "1.43" appears where "%s" stood.
    text.replace(text.find("%s"), 2, version);
    return text;
}

// Unlike the manual path, only the login title reports progress. The packaged message is shown
// only when the version differs from versionAlreadyNamed.
UpdateCheck::Outcome UpdateCheck::RunAutomatic(UpdateHost& host) {
    bool ok = false;
    const VersionReply v = RequestVersion(true, &ok);
    if (!ok) return Outcome::NoReply;
    serverVersion_ = v.version;
    if (!IsNewerVersion(v.version, config_.ownVersion)) return Outcome::UpToDate;
    if (config_.packaged) {
        if (v.version != config_.versionAlreadyNamed) host.ShowMessage(SystemUpdateMessage(v.version));
        return Outcome::SystemUpdate;
    }

    // Nothing to check a signature with: never update by itself.
    if (!ValidUpdatePublicKey(config_.publicKey)) return Outcome::NotVerifiable;

    host.SetTitle(kTitleUpgrading);
    if (auto failed = Download(host, v.programUrl, UpdaterUrl(true), v.version)) return *failed;

    host.SetTitle(kTitleUpgraded);
    if (!StartUpdater()) {
        // Ending the client without an updater to bring it back would leave
        // the member with nothing; the login goes on with this version.
        RemoveFile(config_.newProgramFile);
        return Outcome::UpdaterNotStarted;
    }
    host.EndClient();
    return Outcome::Restarting;
}

// Mirrors RunAutomatic, but every stop is reported by message, the packaged message appears every
// time, the host is told before downloading, and the updater address comes from the service host.
UpdateCheck::Outcome UpdateCheck::RunManual(UpdateHost& host) {
    bool ok = false;
    const VersionReply v = RequestVersion(false, &ok);
    if (!ok) return Outcome::NoReply;
    serverVersion_ = v.version;
    if (!IsNewerVersion(v.version, config_.ownVersion)) {
        host.ShowMessage(kMsgUpToDate);
        return Outcome::UpToDate;
    }
    if (config_.packaged) {
        host.ShowMessage(SystemUpdateMessage(v.version));
        return Outcome::SystemUpdate;
    }
    if (!ValidUpdatePublicKey(config_.publicKey)) {
        host.ShowMessage(kMsgNoUpdateKey);
        return Outcome::NotVerifiable;
    }
    host.ShowMessage(kMsgNewVersion);
    if (auto failed = Download(host, v.programUrl, UpdaterUrl(false), v.version)) return *failed;

    host.ShowMessage(kMsgUpgraded);
    // Waits kRestartPauseMs (1000 ms) after the success message before the updater is launched.
    host.Pause(kRestartPauseMs);
    if (!StartUpdater()) {
        // As on the automatic path, dropping the new program keeps the current version running.
        RemoveFile(config_.newProgramFile);
        return Outcome::UpdaterNotStarted;
    }
    host.EndClient();
    return Outcome::Restarting;
}

}  // namespace tarvo
