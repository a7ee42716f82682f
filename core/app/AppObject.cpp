/*
 * Implements AppObject. The constructor derives the three file paths from the normalised program
 * directory and fills both host tables from the deployment. Selection walks a table in the probe
 * order and makes each host current before probing it; the probes then read that host back through
 * the locked getters. The current hosts and the hooks sit behind separate mutexes. Hooks are
 * copied out under the lock and run outside it, so a hook may set hosts or hooks itself without
 * deadlocking. NetworkOk runs before each probe and, with no hook installed, ends the process.
 */
#include "core/app/AppObject.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>

#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/Network.h"

namespace tarvo {

namespace {

std::string WithSlash(std::string dir) {
    // An empty directory means the working directory.
    if (dir.empty()) return "./";
    if (dir.back() != '/') dir += '/';
    return dir;
}

// Clears every slot, repeats the hosts cyclically into the first count slots, then writes the end
// marker at index count, so count must be below kHostTableSize. Example: hosts {a, b} and count 5
// give a, b, a, b, a, "NULL", then empty slots. With no hosts the first count slots stay empty.
template <typename Table>
void FillTable(Table& table, const std::vector<std::string>& hosts, int count) {
    for (auto& slot : table) slot.clear();
    for (int i = 0; i < count; ++i) {
        table[static_cast<std::size_t>(i)] =
            hosts.empty() ? std::string() : hosts[static_cast<std::size_t>(i) % hosts.size()];
    }
    table[static_cast<std::size_t>(count)] = AppObject::kEndMarker;
}

std::vector<int> RandomOrder(int n) {
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // The generator is seeded once per thread from random_device, and later calls reuse it.
    thread_local std::mt19937 gen{std::random_device{}()};
    std::shuffle(order.begin(), order.end(), gen);
    return order;
}

}  // namespace

// Members initialise in declaration order. programDir_ comes before the three paths, and
// settingsPath_ comes before settings_, so each one sees the normalised value.
AppObject::AppObject(Transport& transport, Deployment deployment, std::string programDir,
                     std::string exeBaseName)
    : transport_(transport),
      deployment_(std::move(deployment)),
      programDir_(WithSlash(std::move(programDir))),
      exeBaseName_(std::move(exeBaseName)),
      settingsPath_(programDir_ + kSettingsFileName),
      databasePath_(programDir_ + kDatabaseFileName),
      updaterPath_(programDir_ + kUpdaterFileName),
      settings_(settingsPath_) {
    FillTable(serviceTable_, deployment_.serviceHosts, Deployment::kServiceHostCount);
    FillTable(dataTable_, deployment_.dataHosts, Deployment::kDataHostCount);
    // The data host is usable before any selection; the service host stays "" until Select sets
    // it.
    dataHost_ = dataTable_[0];
}

std::string AppObject::ServiceHost() const {
    std::lock_guard<std::mutex> lock(hostMutex_);
    return serviceHost_;
}

std::string AppObject::DataHost() const {
    std::lock_guard<std::mutex> lock(hostMutex_);
    return dataHost_;
}

void AppObject::SetServiceHost(const std::string& host) {
    std::lock_guard<std::mutex> lock(hostMutex_);
    serviceHost_ = host;
}

void AppObject::SetDataHost(const std::string& host) {
    std::lock_guard<std::mutex> lock(hostMutex_);
    dataHost_ = host;
}

void AppObject::SetNetworkAbsentHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(hookMutex_);
    networkAbsentHook_ = std::move(hook);
}

void AppObject::SetNetworkCheck(std::function<bool()> check) {
    std::lock_guard<std::mutex> lock(hookMutex_);
    networkCheck_ = std::move(check);
}

void AppObject::SetProbeOrder(std::function<std::vector<int>(int)> order) {
    std::lock_guard<std::mutex> lock(hookMutex_);
    probeOrder_ = std::move(order);
}

bool AppObject::NetworkOk() {
    std::function<bool()> check;
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex_);
        check = networkCheck_;
        hook = networkAbsentHook_;
    }
    // Without an injected check, presence is judged over every deployment host (AllHosts).
    const bool present = check ? check() : NetworkPresent(deployment_.AllHosts());
    if (present) return true;
    if (hook) {
        hook();
        return false;
    }
    // No network and no hook: the process ends with code 0, so this call never returns.
    std::exit(0);
}

bool AppObject::ProbeServiceHost() {
    // The service probe decodes the status reply first; the data probe compares the raw body.
    const std::string reply = DecodeStatusReply(transport_.Get(ServiceHost(), endpoints::kTestInfo));
    return reply != "Error" && reply == "TestOK";
}

bool AppObject::ProbeDataHost() { return transport_.Get(DataHost(), endpoints::kCheckWeb) == "TestOK"; }

bool AppObject::TestServiceHost() { return NetworkOk() && ProbeServiceHost(); }

bool AppObject::TestDataHost() { return NetworkOk() && ProbeDataHost(); }

bool AppObject::Select(const HostTable& table, int count, bool service) {
    std::function<std::vector<int>(int)> orderFn;
    {
        std::lock_guard<std::mutex> lock(hookMutex_);
        orderFn = probeOrder_;
    }
    // The injected order may be any list. Out-of-range or repeated indices are skipped, and
    // entries it leaves out are never probed.
    std::vector<int> order = orderFn ? orderFn(count) : RandomOrder(count);
    // Whatever the order source says, each entry is probed at most once.
    std::vector<bool> tried(static_cast<std::size_t>(count), false);
    for (int index : order) {
        if (index < 0 || index >= count || tried[static_cast<std::size_t>(index)]) continue;
        tried[static_cast<std::size_t>(index)] = true;
        const std::string& host = table[static_cast<std::size_t>(index)];
        // The host becomes current before the network check and the probe. On failure the last
        // host tried stays current.
        if (service) SetServiceHost(host);
        else SetDataHost(host);
        // Without a network no other entry can do better: stop here rather
        // than raise the network message once per entry.
        if (!NetworkOk()) return false;
        if (service ? ProbeServiceHost() : ProbeDataHost()) return true;
    }
    return false;
}

bool AppObject::SelectServiceHost() { return Select(serviceTable_, Deployment::kServiceHostCount, true); }

bool AppObject::SelectDataHost() { return Select(dataTable_, Deployment::kDataHostCount, false); }

void AppObject::SendSignOff(int userId) {
    // The decoded reply is discarded.
    DecodeStatusReply(transport_.Get(ServiceHost(), FormatPath(endpoints::kSetOffLineSign, userId)));
}

}  // namespace tarvo
