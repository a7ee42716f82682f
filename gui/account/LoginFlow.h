#pragma once
// The main window's login loop: the login dialog, then the guest set-up or
// the login request, its message when it fails and the dialog again, until a
// login succeeds or the member cancels. Independent of the main window: it
// takes the application object and reports through its return value and an
// optional callback.
//
//   LoginFlow flow(app, mainWindow);
//   if (!flow.Run()) { /* cancelled: end the program */ }
//   else mainWindow->OnLoginSucceeded(flow.Profile(), flow.IsGuest());
#include <QPointer>
#include <functional>
#include <memory>

#include "core/account/LoginService.h"
#include "core/account/UserProfile.h"

class QWidget;

namespace tarvo {

class AppObject;
class Clock;
class Launcher;
class LoginDialog;
class RegisterDialog;

class LoginFlow {
public:
    // Replaceable pieces; null members get the real ones.
    struct Options {
        Launcher* launcher = nullptr;   // QtLauncher
        Clock* clock = nullptr;         // SystemClock (the 10 ms retry pause)
        // Worker for the advertisement and the web-site notice; null: the
        // global thread pool.
        std::function<void(std::function<void()>)> runAsync;
        // Step "正在检测新版本..." of the dialog; null: the automatic update
        // check against the service.
        std::function<void(LoginDialog&)> autoUpdate;
        // Ends the client for an update; null: at once, exit code 0.
        std::function<void()> endClient;
        // Whether a network is there (advertisement only); null: NetworkPresent.
        std::function<bool()> networkPresent;
        // Called with the profile and the guest flag after a success.
        std::function<void(const UserProfile&, bool guest)> onSuccess;
        // Pause of the host-selection rounds (ms).
        int retryPauseMs = -1;
        // Called with the registration dialog before it runs (tests drive it).
        std::function<void(RegisterDialog&)> onRegisterDialog;
    };

    LoginFlow(AppObject& app, QWidget* window);
    LoginFlow(AppObject& app, QWidget* window, Options options);
    ~LoginFlow();

    // Hides `window`, then loops: the dialog (Cancel or its close box:
    // returns false at once), the guest set-up or the login request, the
    // failure message through the notice box. True after a success, when
    // Profile() and IsGuest() describe the login and onSuccess was called.
    // Writes no credentials: the caller stores them for an account login.
    bool Run();

    const UserProfile& Profile() const { return profile_; }
    bool IsGuest() const { return guest_; }

    // The dialog of the running loop (tests drive it); null outside Run.
    LoginDialog* Dialog() const { return dialog_; }

private:
    AppObject& app_;
    QPointer<QWidget> window_;
    Options options_;
    std::unique_ptr<Launcher> ownLauncher_;
    UserProfile profile_;
    bool guest_ = false;
    LoginDialog* dialog_ = nullptr;
};

}  // namespace tarvo
