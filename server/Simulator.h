#pragma once
// Keeps the live feed rolling on a demo service: publishes a realistic
// posting every few seconds, now and then closes or deletes one, and now and
// then has another member write a chat message to the demo login. A member
// who wrote stays signed online for a while after his last message, so the
// demo member can answer him.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace tarvo {

class ServerStore;

class Simulator {
public:
    Simulator(ServerStore& store, int meanIntervalMs, unsigned seed = std::random_device{}());
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    void Start();
    // Wakes the thread and waits for it; safe to call twice.
    void Stop();
    // One step of the simulation: a new posting, sometimes a close or a
    // delete, sometimes a chat message to the demo login. Exposed for tests.
    void Step();

    // How long after his last message a simulated member stays online.
    static constexpr std::chrono::seconds kChatPresence{300};

private:
    void Run();
    // Renews the online sign of every member still in a conversation.
    void SignChattersOnline();

    ServerStore& store_;
    int meanIntervalMs_;
    std::mt19937 rng_;
    // Simulated members who wrote, and when they last did.
    std::map<long long, std::chrono::steady_clock::time_point> chatters_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

}  // namespace tarvo
