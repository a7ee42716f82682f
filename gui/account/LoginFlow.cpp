/*
 * Runs the main window's login loop on top of a single LoginDialog. The constructor fills every
 * empty option with a working default, so Run can dereference the launcher and clock and call the
 * other functions unchecked. Run first wires the dialog's services and the login service to the
 * application object, through functions that read the service host only when called. It then
 * repeats dialog, guest set-up or login request, and failure notice until a login succeeds or the
 * dialog is not accepted. dialog_ points at the stack dialog only while Run is inside that loop.
 */
#include "gui/account/LoginFlow.h"

#include <QThreadPool>
#include <QWidget>

#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/net/Network.h"
#include "gui/account/LoginDialog.h"
#include "gui/account/RegisterDialog.h"
#include "gui/social/ContactActions.h"
#include "gui/account/UpdateDialog.h"
#include "gui/widgets/NoticeBox.h"
#include "gui/widgets/QtLauncher.h"

namespace tarvo {

LoginFlow::LoginFlow(AppObject& app, QWidget* window) : LoginFlow(app, window, Options()) {}

LoginFlow::LoginFlow(AppObject& app, QWidget* window, Options options)
    : app_(app), window_(window), options_(std::move(options)) {
    // The owned launcher lives as long as this object, which keeps options_.launcher valid for
    // every Run.
    if (!options_.launcher) {
        ownLauncher_ = std::make_unique<QtLauncher>();
        options_.launcher = ownLauncher_.get();
    }
    if (!options_.clock) options_.clock = &SystemClock::Instance();
    if (!options_.runAsync) {
        options_.runAsync = [](std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); };
    }
    if (!options_.endClient) options_.endClient = &UpdateDialog::EndClientNow;
    if (!options_.networkPresent) {
        // Each call probes every host of the deployment afresh; the result is never cached.
        options_.networkPresent = [&app] { return NetworkPresent(app.GetDeployment().AllHosts()); };
    }
}

LoginFlow::~LoginFlow() = default;

bool LoginFlow::Run() {
    if (window_) window_->hide();

    LoginDialog::Services services;
    services.settings = &app_.Settings();
    services.transport = &app_.GetTransport();
    services.launcher = options_.launcher;
    services.selectServiceHost = [this] { return app_.SelectServiceHost(); };
    services.networkPresent = options_.networkPresent;
    services.webSiteHost = [this] { return app_.WebSiteHost(); };
    services.runAsync = options_.runAsync;
    Clock* clock = options_.clock;
    Launcher* launcher = options_.launcher;
    // The registration dialog is parented to the login dialog and runs modally. Only a Registered
    // outcome copies the new user name and password into the login edits.
    services.openRegistration = [this, clock, launcher](LoginDialog& dialog) {
        RegisterDialog::Services reg;
        reg.transport = &app_.GetTransport();
        reg.clock = clock;
        // Before the first login no service host has been chosen yet.
        reg.serviceHost = [this] {
            // If selection fails, the host stays empty and the empty string is still returned to
            // the registration.
            if (app_.ServiceHost().empty()) app_.SelectServiceHost();
            return app_.ServiceHost();
        };
        reg.launcher = launcher;
        reg.netPhoneDownload = [this] { return NetPhoneOf(app_).DownloadAddress(); };
        RegisterDialog registration(reg, &dialog);
        if (options_.onRegisterDialog) options_.onRegisterDialog(registration);
        registration.exec();
        if (registration.LastOutcome() == Registration::Outcome::Registered) {
            const RegistrationForm form = registration.Form();
            dialog.FillEntries(QString::fromStdString(form.userName), QString::fromStdString(form.password));
        }
    };
    // The default of -1, or any negative value, keeps the dialog's own pause of kRetryPauseMs.
    if (options_.retryPauseMs >= 0) services.retryPauseMs = options_.retryPauseMs;
    if (options_.autoUpdate) {
        services.autoUpdate = options_.autoUpdate;
    } else {
        Launcher* launcher = options_.launcher;
        auto endClient = options_.endClient;
        services.autoUpdate = [this, launcher, endClient](LoginDialog& dialog) {
            // The guarded pointer turns title updates into no-ops once the dialog object is
            // destroyed during the check.
            QPointer<LoginDialog> d(&dialog);
            UpdateDialog::RunAutomatic(app_, &dialog, *launcher,
                                       [d](const QString& title) {
                                           if (d) d->setWindowTitle(title);
                                       },
                                       endClient);
        };
    }

    // Hosts are passed as functions, so the login request uses whichever host the dialog's network
    // check selected just before it.
    LoginService service(
        app_.GetTransport(), *options_.clock, [this] { return app_.ServiceHost(); },
        [this] { return app_.WebSiteHost(); }, options_.runAsync);

    // One dialog for the whole loop, so that it comes back with the entries
    // of the failed attempt.
    LoginDialog dialog(services, profile_, window_);
    dialog_ = &dialog;
    bool first = true;
    for (;;) {
        // Every pass after the first resets the dialog for another try while keeping the entries
        // of the failed attempt.
        if (!first) dialog.PrepareForRetry();
        first = false;
        // On cancel, onSuccess is never called, and profile_ and guest_ keep whatever they held
        // before.
        if (dialog.exec() != QDialog::Accepted) {
            dialog_ = nullptr;
            return false;
        }
        // A guest login never reaches the login service and sends no request.
        if (dialog.IsGuest()) {
            LoginService::GuestSetUp(profile_);
            guest_ = true;
            break;
        }
        const LoginService::Result result = service.Login(profile_);
        if (result.ok()) {
            guest_ = false;
            break;
        }
        NoticeBox::Show(window_, QString::fromUtf8(result.message.c_str()));
    }
    dialog_ = nullptr;
    // dialog_ is already null here, so onSuccess sees Dialog() return null.
    if (options_.onSuccess) options_.onSuccess(profile_, guest_);
    return true;
}

}  // namespace tarvo
