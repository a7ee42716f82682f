#include "server/Simulator.h"

#include <chrono>
#include <ctime>
#include <vector>

#include "server/DemoData.h"
#include "server/ServerStore.h"

namespace tarvo {

Simulator::Simulator(ServerStore& store, int meanIntervalMs, unsigned seed)
    : store_(store), meanIntervalMs_(meanIntervalMs > 0 ? meanIntervalMs : 4000), rng_(seed) {}

Simulator::~Simulator() {
    Stop();
}

void Simulator::Start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Run(); });
}

void Simulator::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Simulator::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        int low = meanIntervalMs_ / 2;
        int pause = std::uniform_int_distribution<int>(low, meanIntervalMs_ + low)(rng_);
        if (wake_.wait_for(lock, std::chrono::milliseconds(pause), [this] { return stopping_; })) {
            break;
        }
        lock.unlock();
        Step();
        lock.lock();
    }
}

void Simulator::Step() {
    // Most postings come from non-members; now and then an approved member.
    std::optional<Member> poster;
    if (std::uniform_int_distribution<int>(1, 5)(rng_) == 1) {
        auto rows = store_.Query("SELECT id FROM members WHERE approved=1 ORDER BY RANDOM() LIMIT 1");
        if (!rows.empty()) poster = store_.FindMember(rows.front().Int(0));
    }
    // One posting in three heads for the demo member's city, so that the
    // demo login's own arrival listing visibly rolls.
    const bool towardsDemo = std::uniform_int_distribution<int>(1, 3)(rng_) == 1;
    Posting p = MakeDemoPosting(rng_, poster ? &*poster : nullptr, towardsDemo ? kDemoCity : nullptr);
    store_.AddPosting(p);

    // Now and then another member writes to the demo login, through the
    // same queue a member's own message goes into, so its chat poll finds
    // something.
    if (std::uniform_int_distribution<int>(1, 4)(rng_) == 1) {
        if (auto demo = store_.FindMemberByName(kDemoUser)) {
            auto rows = store_.Query(
                "SELECT id FROM members WHERE approved=1 AND id<>? ORDER BY RANDOM() LIMIT 1",
                {demo->id});
            if (!rows.empty()) {
                const long long sender = rows.front().Int(0);
                store_.AddChatMessage(sender, demo->id, DemoChatLine(rng_));
                chatters_[sender] = std::chrono::steady_clock::now();
            }
        }
    }
    SignChattersOnline();

    int roll = std::uniform_int_distribution<int>(1, 10)(rng_);
    if (roll <= 2) {
        // A deal among the recent open postings is closed.
        auto rows = store_.Query(
            "SELECT id FROM postings WHERE deleted=0 AND closed=0 AND id > "
            "(SELECT COALESCE(MAX(id), 0) - 100 FROM postings) ORDER BY RANDOM() LIMIT 1");
        if (!rows.empty()) store_.ClosePosting(rows.front().Int(0));
    } else if (roll == 3) {
        auto rows = store_.Query(
            "SELECT id FROM postings WHERE deleted=0 AND id > "
            "(SELECT COALESCE(MAX(id), 0) - 100 FROM postings) ORDER BY RANDOM() LIMIT 1");
        if (!rows.empty()) store_.DeletePosting(rows.front().Int(0));
    }
}

void Simulator::SignChattersOnline() {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = chatters_.begin(); it != chatters_.end();) {
        if (now - it->second > kChatPresence) {
            // He leaves; his sign ages out like anyone's.
            it = chatters_.erase(it);
            continue;
        }
        store_.SignOnline(it->first, static_cast<long long>(std::time(nullptr)));
        ++it;
    }
}

}  // namespace tarvo
