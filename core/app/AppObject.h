#pragma once
// The single application object: version, host tables and the two hosts in
// use, the program's file locations, and the host selection and probes.
// No Qt here; the start-up sequence that needs windows lives in gui/app.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/app/Deployment.h"
#include "core/net/Transport.h"
#include "core/prefs/ProfileFile.h"

namespace tarvo {

class AppObject {
public:
    static constexpr const char* kVersion = "1.42.0.1";
    static constexpr int kHostTableSize = 10;
    static constexpr const char* kEndMarker = "NULL";
    static constexpr const char* kSettingsFileName = "Cfg.dat";
    static constexpr const char* kDatabaseFileName = "MyClient.Dll";
    static constexpr const char* kUpdaterFileName = "UpDate.exe";

    static constexpr const char* kNetworkAbsentMessage = "无法连接服务器,请检查网络连接!";
    static constexpr const char* kMessageCaption = "提示";

    using HostTable = std::array<std::string, kHostTableSize>;

    // `programDir` ends with "/" (one is added when missing).
    AppObject(Transport& transport, Deployment deployment, std::string programDir,
              std::string exeBaseName = "tarvo");

    const std::string& Version() const { return version_; }

    // Five (six) hosts, then "NULL", then empty slots.
    const HostTable& ServiceHostTable() const { return serviceTable_; }
    const HostTable& DataHostTable() const { return dataTable_; }
    const Deployment& GetDeployment() const { return deployment_; }

    // Safe to read and replace from any thread; a reader gets either the old
    // or the new name, whole.
    std::string ServiceHost() const;   // "" until a selection succeeded
    std::string DataHost() const;      // first data-table entry until selected
    void SetServiceHost(const std::string& host);
    void SetDataHost(const std::string& host);

    const std::string& WebSiteHost() const { return deployment_.webSiteHost; }
    const std::string& HomeSiteHost() const { return deployment_.homeSiteHost; }
    const std::string& UpdateHost() const { return deployment_.updateHost; }
    // The service's domain; names the single-instance lock.
    const std::string& InstanceName() const { return deployment_.domain; }

    const std::string& ProgramDir() const { return programDir_; }
    // Installed by the package manager: the program file is not ours to
    // replace, so the updater never runs (see UpdateCheck).
    bool Packaged() const { return packaged_; }
    void SetPackaged(bool packaged) { packaged_ = packaged; }
    const std::string& ExeBaseName() const { return exeBaseName_; }
    const std::string& SettingsPath() const { return settingsPath_; }
    const std::string& DatabasePath() const { return databasePath_; }
    const std::string& UpdaterPath() const { return updaterPath_; }
    // The settings file "Cfg.dat" of the program directory.
    ProfileFile& Settings() { return settings_; }

    Transport& GetTransport() { return transport_; }

    // Pick hosts of the table in random order, probing each at most once,
    // until one passes; the passing host becomes current. False when every
    // entry failed (the current host is then the last one tried).
    bool SelectServiceHost();
    bool SelectDataHost();

    // Service host: status reply of the test script must read "TestOK".
    // Data host: the plain probe page must read "TestOK".
    // Both first check that a network is present; without one they call the
    // network-absent hook (or end the process with code 0 when none is set)
    // and report failure should the hook return.
    bool TestServiceHost();
    bool TestDataHost();

    // Sends the sign-off notice for a logged-in member; the reply is not inspected.
    void SendSignOff(int userId);

    // Hooks for the surroundings: the GUI shows the network-absent message
    // and ends the program; tests replace the network check and the order of
    // the random choice.
    void SetNetworkAbsentHook(std::function<void()> hook);
    void SetNetworkCheck(std::function<bool()> check);
    // Returns a permutation of 0..n-1: the order in which entries are probed.
    void SetProbeOrder(std::function<std::vector<int>(int n)> order);

private:
    bool NetworkOk();
    bool ProbeServiceHost();
    bool ProbeDataHost();
    bool Select(const HostTable& table, int count, bool service);

    Transport& transport_;
    Deployment deployment_;
    std::string version_ = kVersion;
    HostTable serviceTable_;
    HostTable dataTable_;
    std::string programDir_;
    bool packaged_ = false;
    std::string exeBaseName_;
    std::string settingsPath_;
    std::string databasePath_;
    std::string updaterPath_;
    ProfileFile settings_;

    mutable std::mutex hostMutex_;
    std::string serviceHost_;
    std::string dataHost_;

    std::mutex hookMutex_;
    std::function<void()> networkAbsentHook_;
    std::function<bool()> networkCheck_;
    std::function<std::vector<int>(int)> probeOrder_;
};

}  // namespace tarvo
