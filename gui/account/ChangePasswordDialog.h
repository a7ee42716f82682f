#pragma once
// "会员密码修改": the logged-in member changes the password. The entries are
// checked against the member's profile; the change is sent with the current
// password and up to four attempts. After "ModifySuccess" the profile and the
// remembered login hold the new password.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "core/account/PasswordChange.h"

namespace Ui {
class ChangePasswordDialog;
}

namespace tarvo {

class Clock;
class ProfileFile;
class Transport;
struct UserProfile;

class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    struct Services {
        Transport* transport = nullptr;
        Clock* clock = nullptr;
        std::function<std::string()> serviceHost;
        ProfileFile* settings = nullptr;  // the remembered password
    };

    // `profile` is the logged-in member's: read for the checks, its password
    // replaced after a successful change.
    ChangePasswordDialog(Services services, UserProfile& profile, QWidget* parent = nullptr);
    ~ChangePasswordDialog() override;

    PasswordChange::Outcome LastOutcome() const { return lastOutcome_; }

public slots:
    // "确认修改".
    void Submit();

private:
    QWidget* FieldWidget(PasswordChange::Field field) const;

    Services services_;
    UserProfile& profile_;
    std::unique_ptr<Ui::ChangePasswordDialog> ui_;
    PasswordChange::Outcome lastOutcome_ = PasswordChange::Outcome::NetworkFailed;
};

}  // namespace tarvo
