#pragma once
// Replacing the client with a newer version through the separate updater.
// Both the automatic check inside the login sequence and the manual command
// ask the service for its version, download the new program next to the
// running one as "<base name>.CRS", download the updater "UpDate.exe", start
// the updater and end the client, which the updater then replaces.
//
// Both files must carry the service's signature (UpdateSignature.h), checked
// with the public key of the deployment values, before either is put in
// place: they are fetched under temporary names, and only when both verify
// are they renamed to "<base name>.CRS" and "UpDate.exe" and the updater
// started. Without a public key nothing is installed at all.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/account/UpdateSignature.h"

namespace tarvo {

class Launcher;
class Transport;

// True when `server` is a newer version than `own`. Only the first two
// numbers (major, minor) count; each is the decimal value of its leading
// digits, so an empty or malformed part counts as 0.
bool IsNewerVersion(std::string_view server, std::string_view own);

struct VersionReply {
    std::string version;     // between the first and second "#"
    std::string programUrl;  // between the second and third "#"
    // Fields of a decoded version reply; text before the first "#" is ignored.
    static VersionReply Parse(std::string_view decoded);
};

// What the windows around an update do for it.
class UpdateHost {
public:
    virtual ~UpdateHost() = default;
    // The automatic path reports through the login dialog's title.
    virtual void SetTitle(const std::string& text) = 0;
    // The manual path reports through the main window's message box.
    virtual void ShowMessage(const std::string& text) = 0;
    // Runs the downloads and returns their result. A window shows progress
    // while `work` runs on a worker thread; `work` reports (done, total) bytes
    // with total 0 while unknown, and the file being fetched.
    using Progress = std::function<void(const std::string& file, long long done, long long total)>;
    virtual bool RunDownloads(const std::function<bool(const Progress&)>& work) {
        return work([](const std::string&, long long, long long) {});
    }
    virtual void Pause(int ms) = 0;
    // Ends the client so that the updater can replace it. May not return.
    virtual void EndClient() = 0;
};

class UpdateCheck {
public:
    static constexpr const char* kTitleUpgrading = "正在升级,请稍候...";
    static constexpr const char* kTitleUpgraded = "升级成功,正在加载!";
    static constexpr const char* kMsgUpToDate = "您所使用的已经是最新版本，不需要更新！";
    static constexpr const char* kMsgNewVersion = "程序检测到新版本,点击＂确定＂进行升级";
    static constexpr const char* kMsgUpgraded = "升级成功,需要重新加载!";
    // A packaged install: the package manager owns the program file, so the
    // member is sent to the system's software updates instead. "%s" is the
    // service's version.
    static constexpr const char* kMsgSystemUpdate = "新版本 %s 已发布，请通过系统的软件更新进行升级。";
    // A new version whose program or updater is unsigned or wrongly signed.
    static constexpr const char* kMsgBadSignature =
        "新版本未能通过签名验证，可能已被篡改，升级已取消，原程序没有任何改动！";
    // "手工升级" without the service's public key: nothing can be verified.
    static constexpr const char* kMsgNoUpdateKey = "本机没有配置升级签名公钥，无法验证新版本，升级已取消！";
    static constexpr const char* kNewProgramExtension = ".CRS";
    // Suffix of a file while it is fetched and not yet verified.
    static constexpr const char* kPartExtension = ".part";
    static constexpr int kRestartPauseMs = 1000;

    enum class Outcome {
        NoReply,          // "Error" or a failed request
        UpToDate,         // the service's version is not newer
        DownloadFailed,   // new program or updater not fetched; nothing left behind
        UpdaterNotStarted,
        Restarting,       // the updater runs and EndClient was called
        SystemUpdate,     // packaged install: newer version named, nothing downloaded
        NotVerifiable,    // no public key configured: nothing downloaded
        BadSignature,     // a file unsigned or wrongly signed: nothing installed
    };

    struct Config {
        std::string ownVersion;      // "1.42.0.1"
        std::string serviceHost;     // current service host
        std::string updateHost;      // host reserved for updates ("" = service host)
        std::string newProgramFile;  // program dir + base name + ".CRS"
        std::string updaterFile;     // program dir + "UpDate.exe"
        // Installed by the package manager: never download or start the
        // updater; name the new version instead.
        bool packaged = false;
        // The version the automatic check last named in a packaged install;
        // it is named once, not at every login.
        std::string versionAlreadyNamed;
        // The service's Ed25519 public key (Base64); "" or malformed: the
        // client never updates itself.
        std::string publicKey;
    };

    // The optional downloader reports progress; without one the transport's
    // plain Download is used.
    using ProgressDownload = std::function<int(const std::string& url, const std::string& file,
                                               std::function<void(long long, long long)> progress)>;

    UpdateCheck(Transport& transport, Launcher& launcher, Config config, ProgressDownload download = nullptr);

    // Automatic path, inside the login sequence. Every failure is silent and
    // lets the login go on. Packaged: the message of a new version, once per
    // version (see Config), and SystemUpdate.
    Outcome RunAutomatic(UpdateHost& host);
    // Manual path ("手工升级"), after a login. Packaged: the message of a new
    // version every time, and SystemUpdate.
    Outcome RunManual(UpdateHost& host);

    // The service's version seen by the last Run (empty before one).
    const std::string& ServerVersion() const { return serverVersion_; }
    static std::string SystemUpdateMessage(const std::string& version);

    // The version reply for "Auto" or "Hand"; empty version on "Error" or
    // a failed request (`ok` false).
    VersionReply RequestVersion(bool automatic, bool* ok);

    // The updater address: the automatic path names the update host with
    // port 80 written out, the manual path the service host without one. An
    // update host given with its scheme ("https://name[:port]") is used as
    // it is.
    std::string UpdaterUrl(bool automatic) const;
    // Where a file's signature lies: beside it, "<address>.sig" (before a
    // query, if the address has one).
    static std::string SignatureUrl(const std::string& url);

    enum class Fetched { kOk, kDownloadFailed, kBadSignature };
    // Fetches the new program and the updater with their signatures under
    // temporary names, verifies both (the program for `version`) and only
    // then puts them in place. On any failure every file fetched is removed
    // and nothing in the program directory has changed.
    Fetched DownloadFiles(const std::string& programUrl, const std::string& updaterUrl,
                          const std::string& version, const UpdateHost::Progress& progress);

    const Config& GetConfig() const { return config_; }

private:
    int Fetch(const std::string& url, const std::string& file, const UpdateHost::Progress& progress);
    bool Verified(const std::string& file, const std::string& signatureFile, UpdateFileRole role,
                  const std::string& version) const;
    bool StartUpdater();
    // The downloads and their checks through the host's progress window,
    // shared by both paths: nothing when both files are in place, else the
    // outcome (a refused signature told to the member).
    std::optional<Outcome> Download(UpdateHost& host, const std::string& programUrl, const std::string& updaterUrl,
                                    const std::string& version);

    Transport& transport_;
    Launcher& launcher_;
    Config config_;
    ProgressDownload download_;
    std::string serverVersion_;
};

}  // namespace tarvo
