#pragma once
// Fakes for the chat sessions and the incoming poll: a scripted transport
// that can look at the world when a request goes out, jobs and posted work
// held until the test runs them, time that passes without sleeping.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/common/Effects.h"
#include "core/feed/TaskRunner.h"
#include "core/net/Codecs.h"
#include "core/net/Transport.h"

namespace tarvo::chat_test {

struct Sent {
    std::string host;
    std::string path;
};

// Replies by path fragment, consumed in order; an unscripted request gets ""
// (a failed request). `onGet` runs as each request goes out.
class ScriptedTransport : public Transport {
public:
    void Script(const std::string& fragment, const std::string& utf8StatusReply) {
        std::lock_guard<std::mutex> lock(mutex_);
        scripts_.emplace_back(fragment, Base64EncodeText(utf8StatusReply));
    }
    std::string Get(const std::string& host, const std::string& path) override {
        std::function<void(const std::string&)> hook;
        std::string reply;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sent_.push_back({host, path});
            hook = onGet;
            for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
                if (path.find(it->first) != std::string::npos) {
                    reply = it->second;
                    scripts_.erase(it);
                    break;
                }
            }
        }
        if (hook) hook(path);
        return reply;
    }
    int Download(const std::string&, const std::string&) override { return -1; }

    std::vector<Sent> SentContaining(const std::string& fragment) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Sent> out;
        for (const auto& s : sent_) {
            if (s.path.find(fragment) != std::string::npos) out.push_back(s);
        }
        return out;
    }
    std::vector<Sent> AllSent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }

    std::function<void(const std::string&)> onGet;

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> scripts_;
    std::vector<Sent> sent_;
};

// Holds jobs (or posted work) until the test runs them.
class Queue : public TaskRunner, public Dispatcher {
public:
    void Run(std::function<void()> job) override { items_.push_back(std::move(job)); }
    void Post(std::function<void()> work) override { items_.push_back(std::move(work)); }
    size_t Pending() const { return items_.size(); }
    void RunFirst() {
        auto item = std::move(items_.front());
        items_.pop_front();
        item();
    }
    void RunAll() {
        while (!items_.empty()) RunFirst();
    }

private:
    std::deque<std::function<void()>> items_;
};

class InlineRunner : public TaskRunner {
public:
    void Run(std::function<void()> job) override { job(); }
};

class FakeClock : public Clock {
public:
    std::int64_t NowMs() override { return now_; }
    void SleepMs(std::int64_t ms) override {
        now_ += ms;
        slept_.push_back(ms);
    }
    std::vector<std::int64_t> slept_;

private:
    std::int64_t now_ = 5000;
};

class RecordingSound : public Sound {
public:
    void Play(const std::string& name) override { played.push_back(name); }
    std::vector<std::string> played;
};

}  // namespace tarvo::chat_test
