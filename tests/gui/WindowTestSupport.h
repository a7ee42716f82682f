/*
 * Builds a main window on scripted test doubles so feature tests run without a network, worker
 * threads or real time. ScriptedTransport answers each Get with the reply of the longest matching
 * path prefix and records every request, guarding both with one mutex because web panes fetch from
 * their own threads. InlineTasks, StillClock, SilentSound and RecordingLauncher run jobs at once,
 * advance time only when asked to sleep, stay silent and only record. WindowHarness owns all of
 * them plus an AppObject rooted in a temporary directory. Make() builds the window on them,
 * Login() builds it if needed and then reports a successful login, and the destructor drops the
 * window before waiting for the global thread pool.
 */
#pragma once
// A main window on scripted effects for the feature tests: a transport that
// answers by path prefix and records every request (web panes fetch on
// threads of their own, hence the lock), inline workers, a clock that does
// not sleep, and a launcher that only records.
#include <QTemporaryDir>
#include <QThreadPool>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/account/UserProfile.h"
#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/feed/TaskRunner.h"
#include "core/store/LocalDatabase.h"
#include "gui/feed/MainWindow.h"
#include "gui/widgets/NoticeBox.h"

namespace tarvo::testing {

// Each role gets its own loopback port, so a test can tell from a recorded host which role a
// request was sent to; the transport answers everything itself, so nothing has to listen on them.
inline constexpr const char* kServiceHost = "127.0.0.1:9001";
inline constexpr const char* kDataHost = "127.0.0.1:9002";
inline constexpr const char* kWebHost = "127.0.0.1:9003";
inline constexpr const char* kHomeHost = "127.0.0.1:9004";

class ScriptedTransport : public Transport {
public:
    // Every request is recorded before matching, so unanswered ones still show up in Matching(); a
    // path that no prefix matches gets an empty reply.
    std::string Get(const std::string& host, const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back({host, path});
        // Longest matching prefix wins: with replies for "/a" and "/a/b", the path "/a/b?x=1" gets
        // the "/a/b" reply, and "/a/c" gets the "/a" reply.
        std::string best;
        std::size_t bestLength = 0;
        for (const auto& [prefix, reply] : replies_) {
            // Two different keys of the same length cannot both be prefixes of one path, so the
            // `>=` never has to break a real tie; an empty-string key matches every path and acts
            // as the default.
            if (path.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLength) {
                best = reply;
                bestLength = prefix.size();
            }
        }
        return best;
    }
    // Every download reports -1, whatever the host and path.
    int Download(const std::string&, const std::string&) override { return -1; }

    // Registering the same prefix again replaces the earlier reply; it can be called while other
    // threads are fetching.
    void Reply(const std::string& pathPrefix, const std::string& reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_[pathPrefix] = reply;
    }
    // Only the request log is emptied; scripted replies stay in place for the rest of the test.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }
    // (host, path) of the requests whose path contains `fragment`.
    std::vector<std::pair<std::string, std::string>> Matching(const std::string& fragment) {
        // The match is by substring anywhere in the path, so a fragment inside a query string is
        // found too; the matches are copied out under the lock.
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& r : requests_)
            if (r.second.find(fragment) != std::string::npos) out.push_back(r);
        return out;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> requests_;
    std::map<std::string, std::string> replies_;
};

// Runs each job on the calling thread before Run returns, so work a window starts has finished by
// the time the call that started it returns.
class InlineTasks : public TaskRunner {
public:
    void Run(std::function<void()> job) override { job(); }
};

// Time starts at 1000 ms and moves only through SleepMs, so a wait returns at once but later NowMs
// calls still see the slept amount added.
class StillClock : public Clock {
public:
    std::int64_t NowMs() override { return now_; }
    void SleepMs(std::int64_t ms) override { now_ += ms; }

private:
    std::int64_t now_ = 1000;
};

class SilentSound : public Sound {
public:
    void Play(const std::string&) override {}
};

// Records every address and program it is asked to open or run and always reports success; the
// argument string passed to Run is dropped.
class RecordingLauncher : public Launcher {
public:
    bool OpenUrl(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    bool Run(const std::string& program, const std::string&) override {
        ran.push_back(program);
        return true;
    }
    std::vector<std::string> opened, ran;
};

// A complete member profile for logged-in tests; pass another id to log in as a different member.
inline UserProfile Member(long id = 123) {
    UserProfile p;
    p.userName = "zhang";
    p.password = "secret";
    p.memberId = id;
    p.telephone = "0531-5550100";
    p.titleText1 = "济南物流";
    p.titleText2 = "欢迎您";
    p.ownCity = "济南";
    p.ownProvince = "山东省";
    return p;
}

// A guest carries only a home city and province: no user name, password or member id.
inline UserProfile Guest() {
    UserProfile p;
    p.ownCity = "北京";
    p.ownProvince = "北京";
    return p;
}

// One window per test: Make() builds it (features installed), Login() logs it in.
class WindowHarness {
public:
    // The reply for this path is scripted before the window exists, so any check the window makes
    // of it already gets this answer.
    WindowHarness() {
        transport.Reply("/vendra/client/checkwebx.htm", "TestOK");
        Deployment d = Deployment::Defaults();
        d.serviceHosts.assign(Deployment::kServiceHostCount, kServiceHost);
        d.dataHosts.assign(Deployment::kDataHostCount, kDataHost);
        d.webSiteHost = kWebHost;
        d.homeSiteHost = kHomeHost;
        d.updateHost = kServiceHost;
        // The AppObject's home directory is the temporary directory with a trailing slash added.
        app = std::make_unique<AppObject>(transport, d, dir.path().toStdString() + "/");
        app->SetNetworkCheck([] { return true; });
        app->SetServiceHost(kServiceHost);
        // The local database file is created before any window opens it.
        LocalDatabase::EnsureFile(app->DatabasePath());
        // Notice boxes are captured into `messages` instead of being shown; the captured lambda
        // uses `this`, so the interceptor is cleared again in the destructor.
        NoticeBox::SetInterceptor([this](const QString& text) { messages << text; });
    }
    // The window goes first, then the global pool is drained. The transport and other members are
    // destroyed only after this body returns, so no pool job can still be using them when they go.
    ~WindowHarness() {
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
        NoticeBox::SetInterceptor({});
    }

    // runLogin is off, so no login dialog runs; the window starts logged out until Login() is
    // called, and quit does nothing so no test can end the process.
    MainWindow& Make() {
        MainWindow::Options o;
        o.runLogin = false;
        o.tasks = &tasks;
        o.dispatcher = &dispatcher;
        o.clock = &clock;
        o.sound = &sound;
        o.launcher = &launcher;
        o.notifier = notifier;
        o.quit = [](int) {};
        window = std::make_unique<MainWindow>(*app, o);
        return *window;
    }
    // The guest flag is passed through unchanged; a second call reuses the existing window.
    MainWindow& Login(const UserProfile& profile = Member(), bool guest = false) {
        if (!window) Make();
        window->OnLoginSucceeded(profile, guest);
        return *window;
    }

    QTemporaryDir dir;
    ScriptedTransport transport;
    std::unique_ptr<AppObject> app;
    InlineTasks tasks;
    InlineDispatcher dispatcher;
    StillClock clock;
    SilentSound sound;
    RecordingLauncher launcher;
    Notifier* notifier = nullptr;  // null: the tray icon's
    QStringList messages;
    std::unique_ptr<MainWindow> window;
};

}  // namespace tarvo::testing
