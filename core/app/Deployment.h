#pragma once
// Where this installation finds the service: the two host tables, the web-site,
// home-site and update hosts, and the service's domain (which also names the
// single-instance lock). Built-in defaults, overridden by a deployment file and
// then by command-line flags.
//
// Deployment file (UTF-8 INI):
//   [Deployment]
//   ServiceHosts=host1,host2,...   five used; fewer repeat cyclically, more are ignored
//   DataHosts=...                  six, likewise
//   WebSiteHost=...
//   HomeSiteHost=...
//   UpdateHost=...
//   Domain=tarvo.com
//   NetPhoneProgram=/opt/headcall/bin/headcall   the net-phone program
//   NetPhoneDownload=http://...                  its installer page
//   UpdatePublicKey=BASE64                       the service's update-signing key
// A host may carry ":port"; the update host may also be a whole address
// "https://name[:port]" (or "http://...").
//
// Found at `--deploy FILE`, else $TARVO_DEPLOY, else "<program dir>/deploy.ini",
// else "/etc/tarvo/deploy.ini" (the administrator's, for every user).
//
// The program directory (settings, local database, update files) is
// `--home DIR`, else $TARVO_HOME. Otherwise an installed package keeps it in
// the member's own data directory, "$XDG_DATA_HOME/tarvo" (made with mode
// 0700), because the program's directory belongs to the package manager; a
// program run from where it was unpacked or built keeps it beside the
// executable. "Installed by a package" is told by a marker file the package
// ships ("<exe dir>/../share/tarvo/packaged"), never by whether a directory
// is writable: for root every directory is.
//
// Flags (each also as --flag=value): --home, --deploy, --service-hosts,
// --data-hosts, --web-site-host, --home-site-host, --update-host, --domain,
// --update-public-key.
#include <functional>
#include <string>
#include <vector>

namespace tarvo {

struct Deployment {
    static constexpr int kServiceHostCount = 5;
    static constexpr int kDataHostCount = 6;

    std::vector<std::string> serviceHosts;  // exactly kServiceHostCount
    std::vector<std::string> dataHosts;     // exactly kDataHostCount
    std::string webSiteHost;
    std::string homeSiteHost;
    std::string updateHost;
    std::string domain;
    // The net-phone program ("installed" when it exists) and the page that
    // offers it; an empty download address means the web site's
    // "/download/netphone.htm".
    std::string netPhoneProgram;
    std::string netPhoneDownload;
    // The Ed25519 public key (Base64 of 32 bytes) the service signs the new
    // program and the updater with. Empty by default: such a client never
    // replaces itself.
    std::string updatePublicKey;

    static Deployment Defaults();

    // Overlays the keys present in a deployment file. False when the file
    // cannot be read (the values stay as they were).
    bool LoadFile(const std::string& path);

    // Every host this deployment names (tables, web-site, home-site, update).
    std::vector<std::string> AllHosts() const;
};

// A comma-separated host list fitted to `count` entries: blanks trimmed,
// empty entries dropped, fewer repeated cyclically, more cut. An empty list
// gives an empty vector.
std::vector<std::string> FitHostList(const std::string& commaList, int count);

struct LaunchOptions {
    std::string programDir;     // ends with "/"
    bool packaged = false;      // installed by the package manager (marker present)
    std::string exePath;        // full path of the running program
    std::string exeBaseName;    // file name without extension, e.g. "tarvo"
    std::string deployFile;     // the file actually used ("" when none was found)
    Deployment deployment;      // defaults + file + flags
};

// What ResolveLaunch reads from the machine; tests set each piece.
struct LaunchEnvironment {
    std::function<const char*(const char*)> getenv;  // nullptr: ::getenv
    std::string exePath;                             // "": the running program
    std::string packageMarker;                       // "": kPackageMarker beside the executable
    std::string systemConfigDir = "/etc/tarvo/";
};

// Where the package's marker lies, relative to the executable's directory.
inline constexpr const char* kPackageMarker = "../share/tarvo/packaged";

// Resolves the program directory and the deployment from the command line and
// the environment. Creates the member's data directory of a packaged install.
LaunchOptions ResolveLaunch(int argc, char** argv, const LaunchEnvironment& env);
LaunchOptions ResolveLaunch(int argc, char** argv,
                            std::function<const char*(const char*)> getenv = nullptr);

// The options ResolveLaunch takes a value for ("--home", "--deploy", ...).
bool IsLaunchFlag(const std::string& name);

// The running executable's full path ("" when unknown).
std::string ExecutablePath();

}  // namespace tarvo
