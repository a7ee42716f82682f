/*
 * Test doubles and helpers that let FeedEngine run against scripted replies, virtual time and
 * manually run jobs. The encoding and page helpers build reply bodies in the service's wire
 * format. FakeTransport hands those bodies out by path match and logs every request. FakeClock,
 * QueueRunner and FakeHost record what the engine asked for so tests can assert on it afterwards.
 * TestDeployment supplies fixed host names.
 */
#pragma once
// Fakes for driving FeedEngine without network, threads or waiting.
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/feed/FeedEngine.h"
#include "core/feed/FeedRecord.h"
#include "core/net/Codecs.h"
#include "core/net/TextCodec.h"

namespace tarvo::testing_support {

// How the service wraps a feed page: GBK, URL-encoded, "%" as "@", Base64.
inline std::string EncodeFeed(const std::string& utf8) {
    // The order matters: GBK bytes are URL-escaped first, then every '%' escape marker becomes
    // '@', and only that result is Base64-encoded.
    std::string enc = UrlEncode(Utf8ToGbk(utf8));
    for (char& c : enc)
        if (c == '%') c = '@';
    return Base64Encode(enc);
}
// Status replies skip the GBK and URL steps and are only Base64 of the text.
inline std::string EncodeStatus(const std::string& utf8) { return Base64EncodeText(utf8); }

// The id is folded into content, so records built with different ids also differ in content.
inline FeedRecord Rec(const std::string& id, const std::string& poster = "42",
                      const std::string& kind = "0") {
    FeedRecord r;
    r.id = id;
    r.code = "武汉";
    r.kind = kind;
    r.cls = "陆运";
    r.content = "武汉到北京 货物" + id;
    r.contact = "13800000000";
    r.netPhone = "";
    r.qq = "123";
    r.extra8 = "user";
    r.extra9 = "3";
    r.poster = poster;
    r.company = "公司";
    r.closed = "0";
    r.time = "2015-8-5 9:5:7";
    return r;
}

// With total 3 and records r1, r2 this yields "@@3@@r1@@r2@@". The total need not match the record
// count.
inline std::string TopPageText(long total, const std::vector<FeedRecord>& records) {
    std::string page = "@@" + std::to_string(total) + "@@";
    for (const auto& r : records) page += SerializeRecord(r) + "@@";
    return page;
}
inline std::string NewPageText(const std::vector<FeedRecord>& records) {
    // A new-postings page starts with "ok@@" where a top page carries its total.
    std::string page = "ok@@";
    for (const auto& r : records) page += SerializeRecord(r) + "@@";
    return page;
}

struct Request {
    std::string host;
    std::string path;
    // Defaulted equality compares host and path, so whole request lists can be compared directly.
    bool operator==(const Request&) const = default;
};

// Replies are scripted per substring of the path, consumed in order; a path
// with no script left gets "" (a failed request).
class FakeTransport : public Transport {
public:
    void Script(const std::string& pathPart, const std::string& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        scripts_.emplace_back(pathPart, reply);
    }
    std::string Get(const std::string& host, const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back({host, path});
        // The earliest script whose part occurs anywhere in the path wins. Erasing it means two
        // scripts for the same part are answered in the order they were added.
        for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
            if (path.find(it->first) != std::string::npos) {
                std::string reply = it->second;
                scripts_.erase(it);
                return reply;
            }
        }
        // The request stays logged even when nothing matched.
        return "";
    }
    // Every download reports failure.
    int Download(const std::string&, const std::string&) override { return -1; }

    std::vector<Request> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::vector<Request> RequestsContaining(const std::string& part) {
        std::vector<Request> out;
        // Filters a copy taken under the lock, so the lock is not held while matching.
        for (const auto& r : Requests())
            if (r.path.find(part) != std::string::npos) out.push_back(r);
        return out;
    }
    void ClearRequests() {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> scripts_;
    std::vector<Request> requests_;
};

// Advances time instead of sleeping.
class FakeClock : public Clock {
public:
    // Time starts at 1000000 ms and moves only through SleepMs, which returns at once.
    std::int64_t NowMs() override { return now_; }
    void SleepMs(std::int64_t ms) override {
        slept_ += ms;
        now_ += ms;
    }
    std::int64_t Slept() const { return slept_; }

private:
    std::int64_t now_ = 1000000;
    std::int64_t slept_ = 0;
};

// Holds jobs until the test runs them, so fetches can be interleaved.
class QueueRunner : public TaskRunner {
public:
    void Run(std::function<void()> job) override { jobs_.push_back(std::move(job)); }
    size_t Pending() const { return jobs_.size(); }
    // The queue must not be empty. The job runs on the caller's thread, and anything it queues
    // goes to the back.
    void RunFirst() {
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        job();
    }
    // Running the newest job first lets a later fetch finish before an earlier one.
    void RunLast() {
        auto job = std::move(jobs_.back());
        jobs_.pop_back();
        job();
    }
    void RunAll() {
        while (!jobs_.empty()) RunFirst();
    }

private:
    std::deque<std::function<void()>> jobs_;
};

class FakeHost : public FeedHost {
public:
    void SetCount(long total) override {
        counts.push_back(total);
    }
    void ShowFeedView() override { ++feedViewShown; }
    void Redraw() override { ++redraws; }
    int FirstVisibleRow() override { return firstVisible; }
    void StartTimer(int id, int ms) override {
        // Timers are logged as text such as "start 2 500" or "stop 2", so tests can check the
        // order of starts and stops.
        timers.push_back("start " + std::to_string(id) + " " + std::to_string(ms));
    }
    void StopTimer(int id) override { timers.push_back("stop " + std::to_string(id)); }
    void PlayArrivalSound(const std::string& kind) override { sounds.push_back(kind); }
    bool LoggedIn() override { return loggedIn; }
    void RunLoginSequence() override { ++loginRuns; }
    void UpdateCaption() override { ++captions; }
    void ReportFeedRequest(bool ok) override { reports.push_back(ok); }
    void ShowListingFailed() override {
        ++listingFailures;
        // Counts the failure, then still runs the base behaviour.
        FeedHost::ShowListingFailed();
    }

    std::vector<long> counts;
    std::vector<std::string> timers;
    std::vector<std::string> sounds;
    int feedViewShown = 0;
    int redraws = 0;
    int captions = 0;
    std::vector<bool> reports;  // ReportFeedRequest, in order
    int listingFailures = 0;
    int firstVisible = 0;
    // Defaults to logged in, so the login sequence is not triggered unless a test clears this.
    bool loggedIn = true;
    int loginRuns = 0;
};

inline Deployment TestDeployment() {
    Deployment d;
    // Five service hosts and six data hosts, all fake names under the test domain.
    d.serviceHosts = {"svc1", "svc2", "svc3", "svc4", "svc5"};
    d.dataHosts = {"data1", "data2", "data3", "data4", "data5", "data6"};
    d.webSiteHost = "web";
    d.homeSiteHost = "home";
    d.updateHost = "update";
    d.domain = "tarvo.test";
    return d;
}

}  // namespace tarvo::testing_support
