#pragma once
// The small interfaces through which core reaches the outside world. The real
// ones live in core (ServiceClient, SystemClock) or gui (the Qt dispatcher,
// sound, launcher, tray notifier); tests pass fakes that script replies, record requests and
// advance time without sleeping.
#include <cstdint>
#include <functional>
#include <string>

namespace tarvo {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic clock.
    virtual std::int64_t NowMs() = 0;
    virtual void SleepMs(std::int64_t ms) = 0;
};

// Runs work on the user-interface thread. Every change to a view model goes
// through it; tests dispatch inline.
class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    virtual void Post(std::function<void()> work) = 0;
};

// Plays one of the named arrival sounds ("STOCK", "CAR", "QQMSG") without
// waiting for it.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void Play(const std::string& name) = 0;
};

// Opens addresses in the system browser and starts outside programs.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool OpenUrl(const std::string& address) = 0;
    virtual bool Run(const std::string& program, const std::string& argument) = 0;
};

// A desktop notification (the tray icon's message balloon): how the member
// learns of something while the main window is hidden in the tray.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void Notify(const std::string& title, const std::string& message) = 0;
};

class SystemClock : public Clock {
public:
    std::int64_t NowMs() override;
    void SleepMs(std::int64_t ms) override;
    static SystemClock& Instance();
};

// Runs the work at once on the calling thread.
class InlineDispatcher : public Dispatcher {
public:
    void Post(std::function<void()> work) override { work(); }
};

}  // namespace tarvo
