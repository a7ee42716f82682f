#pragma once
// Scripted stand-ins for the network, the clock and the launcher.
#include <cstdint>
#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/common/Effects.h"
#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"
#include "core/net/Transport.h"

namespace tarvo::testing {

// A status reply as the service sends it: Base64 of the GBK text.
inline std::string StatusReply(const std::string& utf8) { return Base64Encode(Utf8ToGbk(utf8)); }

class FakeTransport : public Transport {
public:
    struct Request {
        std::string host;
        std::string path;
    };
    struct DownloadCall {
        std::string url;
        std::string file;
    };

    // Replies per path prefix are consumed in order; the last one repeats.
    void Script(const std::string& pathPrefix, std::vector<std::string> replies) {
        scripts_[pathPrefix] = std::deque<std::string>(replies.begin(), replies.end());
    }
    // Results of the next Download calls in order (0 writes the file, -1
    // writes a partial one); missing entries succeed.
    void ScriptDownloads(std::vector<int> results) { downloads_ = std::deque<int>(results.begin(), results.end()); }

    std::string Get(const std::string& host, const std::string& path) override {
        requests.push_back({host, path});
        for (auto& [prefix, replies] : scripts_) {
            if (path.rfind(prefix, 0) != 0 || replies.empty()) continue;
            std::string r = replies.front();
            if (replies.size() > 1) replies.pop_front();
            return r;
        }
        return "";
    }

    int Download(const std::string& url, const std::string& file) override {
        downloadCalls.push_back({url, file});
        int result = 0;
        if (!downloads_.empty()) {
            result = downloads_.front();
            downloads_.pop_front();
        }
        std::ofstream out(file, std::ios::binary);
        auto served = files.find(url);
        if (result == 0 && served != files.end()) {
            out << served->second;
        } else if (result == 0 && missing.count(url)) {
            result = -1;  // the service answers 404
        } else {
            out << (result == 0 ? "complete body of " : "partial ") << url;
        }
        return result;
    }

    void SetSessionToken(const std::string& token) override {
        session = token;
        sessionsSet.push_back(token);
    }
    std::string SessionToken() const override { return session; }

    std::vector<Request> requests;
    std::vector<DownloadCall> downloadCalls;
    // Bodies served for whole addresses; addresses in `missing` fail.
    std::map<std::string, std::string> files;
    std::set<std::string> missing;
    std::string session;
    std::vector<std::string> sessionsSet;

private:
    std::map<std::string, std::deque<std::string>> scripts_;
    std::deque<int> downloads_;
};

class FakeClock : public Clock {
public:
    std::int64_t NowMs() override { return now; }
    void SleepMs(std::int64_t ms) override {
        sleeps.push_back(ms);
        now += ms;
    }
    std::int64_t now = 0;
    std::vector<std::int64_t> sleeps;
};

class FakeLauncher : public Launcher {
public:
    bool OpenUrl(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    bool Run(const std::string& program, const std::string& argument) override {
        runs.emplace_back(program, argument);
        return runResult;
    }
    std::vector<std::string> opened;
    std::vector<std::pair<std::string, std::string>> runs;
    bool runResult = true;
};

}  // namespace tarvo::testing
