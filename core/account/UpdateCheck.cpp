#include "core/account/UpdateCheck.h"

#include <filesystem>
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

VersionReply UpdateCheck::RequestVersion(bool automatic, bool* ok) {
    const std::string reply = DecodeStatusReply(transport_.Get(
        config_.serviceHost, automatic ? endpoints::kUpdateVersionAuto : endpoints::kUpdateVersionHand));
    const bool good = !reply.empty() && reply != "Error";
    if (ok) *ok = good;
    return good ? VersionReply::Parse(reply) : VersionReply{};
}

std::string UpdateCheck::UpdaterUrl(bool automatic) const {
    if (automatic) {
        const std::string& host = config_.updateHost.empty() ? config_.serviceHost : config_.updateHost;
        return RequestUrl(host, endpoints::kUpdaterProgram);
    }
    return PageUrl(config_.serviceHost, endpoints::kUpdaterProgram);
}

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

bool UpdateCheck::DownloadFiles(const std::string& programUrl, const std::string& updaterUrl,
                                const UpdateHost::Progress& progress) {
    if (Fetch(programUrl, config_.newProgramFile, progress) != 0) {
        // A partial program file is useless and must not be installed by a
        // later updater run.
        RemoveFile(config_.newProgramFile);
        return false;
    }
    if (Fetch(updaterUrl, config_.updaterFile, progress) != 0) {
        RemoveFile(config_.newProgramFile);
        RemoveFile(config_.updaterFile);
        return false;
    }
    return true;
}

bool UpdateCheck::StartUpdater() {
    // The updater arrives as a plain file; it must be executable to run.
    std::error_code ec;
    std::filesystem::permissions(config_.updaterFile,
                                 std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, ec);
    return launcher_.Run(config_.updaterFile, "");
}

std::string UpdateCheck::SystemUpdateMessage(const std::string& version) {
    std::string text = kMsgSystemUpdate;
    text.replace(text.find("%s"), 2, version);
    return text;
}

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

    host.SetTitle(kTitleUpgrading);
    const std::string programUrl = v.programUrl;
    const std::string updaterUrl = UpdaterUrl(true);
    if (!host.RunDownloads([&](const UpdateHost::Progress& p) { return DownloadFiles(programUrl, updaterUrl, p); }))
        return Outcome::DownloadFailed;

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
    host.ShowMessage(kMsgNewVersion);
    const std::string programUrl = v.programUrl;
    const std::string updaterUrl = UpdaterUrl(false);
    if (!host.RunDownloads([&](const UpdateHost::Progress& p) { return DownloadFiles(programUrl, updaterUrl, p); }))
        return Outcome::DownloadFailed;

    host.ShowMessage(kMsgUpgraded);
    host.Pause(kRestartPauseMs);
    if (!StartUpdater()) {
        RemoveFile(config_.newProgramFile);
        return Outcome::UpdaterNotStarted;
    }
    host.EndClient();
    return Outcome::Restarting;
}

}  // namespace tarvo
