#pragma once
// What the publishing end-to-end tests share: one member's client (its own
// program directory, settings, database and main window, logged in against
// a tarvo-server), silent sounds and a launcher that opens nothing.
#include <QLabel>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "core/account/LoginService.h"
#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/net/ServiceClient.h"
#include "core/store/LocalDatabase.h"
#include "gui/feed/MainWindow.h"

namespace publish_e2e {

using namespace tarvo;

class SilentSound : public Sound {
public:
    void Play(const std::string&) override {}
};

class NoLauncher : public Launcher {
public:
    bool OpenUrl(const std::string&) override { return true; }
    bool Run(const std::string&, const std::string&) override { return true; }
};

inline long CountIn(const QString& label) {
    QString digits;
    for (QChar c : label)
        if (c.isDigit()) digits += c;
    return digits.toLong();
}

// One member's client: its own service client (which carries this member's
// session), program directory, settings, database and main window, logged
// in against the server.
struct Client {
    ServiceClient http;
    QTemporaryDir dir;
    std::unique_ptr<AppObject> app;
    UserProfile profile;
    std::unique_ptr<MainWindow> window;
    std::vector<int> quits;

    bool Start(const std::string& host, const std::string& user, const std::string& password, Sound& sound,
               Launcher& launcher) {
        Deployment d = Deployment::Defaults();
        d.serviceHosts.assign(Deployment::kServiceHostCount, host);
        d.dataHosts.assign(Deployment::kDataHostCount, host);
        d.webSiteHost = d.homeSiteHost = d.updateHost = host;
        app = std::make_unique<AppObject>(http, d, dir.path().toStdString() + "/");
        app->SetNetworkCheck([] { return true; });
        if (!app->SelectServiceHost() || !LocalDatabase::EnsureFile(app->DatabasePath())) return false;
        profile.userName = user;
        profile.password = password;
        LoginService login(
            http, SystemClock::Instance(), [this] { return app->ServiceHost(); }, [this] { return app->WebSiteHost(); },
            [](std::function<void()> job) { job(); });  // the notice done while `http` surely lives
        if (!login.Login(profile).ok()) return false;
        MainWindow::Options o;
        o.runLogin = false;
        o.sound = &sound;
        o.launcher = &launcher;
        o.quit = [this](int code) { quits.push_back(code); };
        window = std::make_unique<MainWindow>(*app, o);
        if (!window->Started()) return false;
        window->OnLoginSucceeded(profile, false);
        return true;
    }
    QString Count() const { return window->findChild<QLabel*>("lbl1025")->text(); }
};


}  // namespace publish_e2e
