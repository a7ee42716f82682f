/*
 * Works out where the client lives and which hosts it uses. ResolveLaunch collects launch-flag
 * values from argv and finds the executable. A package marker beside the executable marks a
 * packaged install. The program directory comes from the flag, then TARVO_HOME, then the member's
 * data directory when packaged, then the executable's directory. Values are layered: built-in
 * defaults, then one deployment file, then command-line values. Each layer replaces only what it
 * gives non-empty. LaunchEnvironment can inject environment lookup, executable path, marker path
 * and a system configuration directory.
 */
#include "core/app/Deployment.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <fstream>
#include <sys/stat.h>

#include "core/prefs/ProfileFile.h"

namespace tarvo {

namespace {

// Out of the box the client talks to a tarvo-server on this machine.
constexpr const char* kDefaultHost = "127.0.0.1:18080";
constexpr const char* kDefaultDomain = "tarvo.com";
constexpr const char* kDefaultNetPhoneProgram = "/opt/headcall/bin/headcall";
// The deploy.ini section holding every key LoadFile reads.
constexpr const char* kSection = "Deployment";
constexpr const char* kDeployFileName = "deploy.ini";

// Strips spaces, tabs, CR and LF at both ends; an all-blank string gives "".
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Only regular files count, so a missing path or a directory is skipped both by LoadFile and by
// the package check.
bool Readable(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithSlash(std::string dir) {
    if (dir.empty()) return "./";
    if (dir.back() != '/') dir += '/';
    return dir;
}

// The options that take a value, in the order ResolveLaunch reads them.
constexpr const char* kLaunchFlags[] = {"--home",          "--deploy",         "--service-hosts",
                                        "--data-hosts",    "--web-site-host",  "--home-site-host",
                                        "--update-host",   "--domain",         "--update-public-key"};

// The member's data directory: $XDG_DATA_HOME when it is an absolute path
// (the rule of the base-directory convention), else ~/.local/share.
std::string DataHome(const std::function<const char*(const char*)>& getenv) {
    // A relative XDG_DATA_HOME is ignored. The home then comes from HOME, else the password
    // database, else /tmp.
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    std::string home;
    if (const char* h = getenv("HOME"); h && *h) home = h;
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) home = "/tmp";
    return WithSlash(home) + ".local/share";
}

// mkdir -p with `mode` for every directory it creates; existing ones are left
// as they are. A failure shows later, when the settings or the database
// cannot be written there.
void MakeDirectories(const std::string& path, mode_t mode) {
    // Tries mkdir on every prefix that ends before a '/' and on the whole path. Starting at 1
    // keeps an empty prefix off the list. Example: "/home/u/.local/share/tarvo" tries "/home",
    // then "/home/u", and so on. It stops at the first error other than EEXIST.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return;
    }
}

}  // namespace

// Exact names only; callers strip any "=VALUE" first.
bool IsLaunchFlag(const std::string& name) {
    for (const char* flag : kLaunchFlags) {
        if (name == flag) return true;
    }
    return false;
}

// Splits on commas, trims each item and drops empty ones, then repeats the rest cyclically to
// exactly count entries. Example: "a, b,,c" with count 5 gives a, b, c, a, b. No usable item, or
// count <= 0, gives an empty vector, which callers read as "keep what is there".
std::vector<std::string> FitHostList(const std::string& commaList, int count) {
    std::vector<std::string> given;
    std::size_t pos = 0;
    // "<=" also visits the empty tail after a final comma, and that tail is then dropped.
    while (pos <= commaList.size()) {
        const auto comma = commaList.find(',', pos);
        const std::string item =
            Trim(commaList.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (!item.empty()) given.push_back(item);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    std::vector<std::string> out;
    if (given.empty() || count <= 0) return out;
    for (int i = 0; i < count; ++i) out.push_back(given[static_cast<std::size_t>(i) % given.size()]);
    return out;
}

Deployment Deployment::Defaults() {
    Deployment d;
    // Every host slot starts as the local default; netPhoneDownload and updatePublicKey stay
    // empty.
    d.serviceHosts.assign(kServiceHostCount, kDefaultHost);
    d.dataHosts.assign(kDataHostCount, kDefaultHost);
    d.webSiteHost = kDefaultHost;
    d.homeSiteHost = kDefaultHost;
    d.updateHost = kDefaultHost;
    d.domain = kDefaultDomain;
    d.netPhoneProgram = kDefaultNetPhoneProgram;
    return d;
}

bool Deployment::LoadFile(const std::string& path) {
    // False only when the path is not a readable regular file. A file without any of the keys
    // still returns true and changes nothing.
    if (!Readable(path)) return false;
    ProfileFile file(path, ProfileFile::Encoding::Utf8);
    auto list = FitHostList(file.Read(kSection, "ServiceHosts"), kServiceHostCount);
    if (!list.empty()) serviceHosts = list;
    list = FitHostList(file.Read(kSection, "DataHosts"), kDataHostCount);
    if (!list.empty()) dataHosts = list;
    // A key that is missing or blank keeps the current value.
    auto take = [&](const char* key, std::string& into) {
        const std::string v = Trim(file.Read(kSection, key));
        if (!v.empty()) into = v;
    };
    take("WebSiteHost", webSiteHost);
    take("HomeSiteHost", homeSiteHost);
    take("UpdateHost", updateHost);
    take("Domain", domain);
    take("NetPhoneProgram", netPhoneProgram);
    take("NetPhoneDownload", netPhoneDownload);
    take("UpdatePublicKey", updatePublicKey);
    return true;
}

std::vector<std::string> Deployment::AllHosts() const {
    std::vector<std::string> all = serviceHosts;
    all.insert(all.end(), dataHosts.begin(), dataHosts.end());
    for (const std::string* h : {&webSiteHost, &homeSiteHost, &updateHost}) {
        if (h->empty()) continue;
        // An update host given as a whole address: its host part.
        std::string host = *h;
        for (const char* scheme : {"https://", "http://"}) {
            if (host.rfind(scheme, 0) == 0) host = host.substr(std::string_view(scheme).size());
        }
        host = host.substr(0, host.find('/'));
        if (!host.empty()) all.push_back(host);
    }
    return all;
}

std::string ExecutablePath() {
    char buf[4096];
    // readlink writes no terminator, so exactly n bytes are copied. A failure gives "", and
    // ResolveLaunch then falls back to argv[0].
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

LaunchOptions ResolveLaunch(int argc, char** argv, std::function<const char*(const char*)> getenv) {
    LaunchEnvironment env;
    env.getenv = std::move(getenv);
    return ResolveLaunch(argc, argv, env);
}

LaunchOptions ResolveLaunch(int argc, char** argv, const LaunchEnvironment& environment) {
    std::function<const char*(const char*)> getenv = environment.getenv;
    // With no injected lookup, the process environment is read.
    if (!getenv) getenv = [](const char* name) { return static_cast<const char*>(std::getenv(name)); };

    std::string home;
    std::string deploy;
    std::string serviceHosts, dataHosts, webSite, homeSite, update, domain, updateKey;
    bool haveServiceHosts = false, haveDataHosts = false, haveWebSite = false, haveHomeSite = false,
         haveUpdate = false, haveDomain = false, haveUpdateKey = false;

    struct Flag {
        const char* name;
        std::string* value;
        bool* seen;
    };
    // Home and deploy are tested by emptiness rather than seen flags, so "--home=" counts as not
    // given.
    bool dummy = false;
    const Flag flags[] = {
        {kLaunchFlags[0], &home, &dummy},
        {kLaunchFlags[1], &deploy, &dummy},
        {kLaunchFlags[2], &serviceHosts, &haveServiceHosts},
        {kLaunchFlags[3], &dataHosts, &haveDataHosts},
        {kLaunchFlags[4], &webSite, &haveWebSite},
        {kLaunchFlags[5], &homeSite, &haveHomeSite},
        {kLaunchFlags[6], &update, &haveUpdate},
        {kLaunchFlags[7], &domain, &haveDomain},
        {kLaunchFlags[8], &updateKey, &haveUpdateKey},
    };
    // Unlike CommandLine::Parse, unknown words and null entries are passed over here. A later
    // occurrence of a flag overrides an earlier one.
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string arg = argv[i];
        for (const Flag& f : flags) {
            const std::string name = f.name;
            // The space form needs a following word and consumes it. As the last word, the flag is
            // ignored.
            if (arg == name && i + 1 < argc && argv[i + 1] != nullptr) {
                *f.value = argv[++i];
                *f.seen = true;
                break;
            }
            if (arg.rfind(name + "=", 0) == 0) {
                *f.value = arg.substr(name.size() + 1);
                *f.seen = true;
                break;
            }
        }
    }

    LaunchOptions out;
    // Order of sources: the injected path, then /proc/self/exe, then argv[0].
    out.exePath = environment.exePath.empty() ? ExecutablePath() : environment.exePath;
    if (out.exePath.empty() && argc > 0 && argv && argv[0]) out.exePath = argv[0];
    {
        const auto slash = out.exePath.rfind('/');
        std::string name = slash == std::string::npos ? out.exePath : out.exePath.substr(slash + 1);
        const auto dot = name.rfind('.');
        // Only the last extension is dropped, and not when the dot is first: "tarvo.bin" gives
        // "tarvo", ".x" stays ".x". An empty name becomes "tarvo".
        if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
        out.exeBaseName = name.empty() ? "tarvo" : name;
    }

    const auto slash = out.exePath.rfind('/');
    // Keeps the trailing slash; an exePath without a slash gives "./".
    const std::string exeDir = slash == std::string::npos ? "./" : out.exePath.substr(0, slash + 1);
    const std::string marker =
        environment.packageMarker.empty() ? exeDir + kPackageMarker : environment.packageMarker;
    out.packaged = Readable(marker);

    if (home.empty()) {
        const char* env = getenv("TARVO_HOME");
        if (env && *env) home = env;
    }
    // Only a packaged install with no home given moves to the data directory, created with mode
    // 0700.
    if (home.empty() && out.packaged) {
        // Settings hold the remembered login: only the member may read them.
        home = WithSlash(DataHome(getenv)) + "tarvo";
        MakeDirectories(home, 0700);
    }
    if (home.empty()) home = exeDir;
    out.programDir = WithSlash(home);

    if (deploy.empty()) {
        const char* env = getenv("TARVO_DEPLOY");
        if (env && *env) deploy = env;
    }
    out.deployment = Deployment::Defaults();
    if (!deploy.empty()) {
        // An explicit file that cannot be read leaves the defaults and an empty deployFile; the
        // candidates are not tried.
        if (out.deployment.LoadFile(deploy)) out.deployFile = deploy;
    } else {
        // The member's own file first, then the one the administrator set up
        // for everybody on this machine.
        std::vector<std::string> candidates = {out.programDir + kDeployFileName};
        // The system directory is a candidate only when the environment supplies one.
        if (!environment.systemConfigDir.empty())
            candidates.push_back(WithSlash(environment.systemConfigDir) + kDeployFileName);
        for (const std::string& candidate : candidates) {
            if (out.deployment.LoadFile(candidate)) {
                out.deployFile = candidate;
                break;
            }
        }
    }

    // Command-line values come last, so they override the file. Blank ones are ignored.
    if (haveServiceHosts) {
        auto l = FitHostList(serviceHosts, Deployment::kServiceHostCount);
        if (!l.empty()) out.deployment.serviceHosts = l;
    }
    if (haveDataHosts) {
        auto l = FitHostList(dataHosts, Deployment::kDataHostCount);
        if (!l.empty()) out.deployment.dataHosts = l;
    }
    if (haveWebSite && !Trim(webSite).empty()) out.deployment.webSiteHost = Trim(webSite);
    if (haveHomeSite && !Trim(homeSite).empty()) out.deployment.homeSiteHost = Trim(homeSite);
    if (haveUpdate && !Trim(update).empty()) out.deployment.updateHost = Trim(update);
    if (haveDomain && !Trim(domain).empty()) out.deployment.domain = Trim(domain);
    if (haveUpdateKey && !Trim(updateKey).empty()) out.deployment.updatePublicKey = Trim(updateKey);
    return out;
}

}  // namespace tarvo
