#pragma once
// "注册会员": the registration form of a newcomer. Checks the entries in their
// fixed order (each refusal in the notice box, the offending edit focused and
// cleared where the rule says so), sends the registration with up to four
// attempts and shows what the service answered. Province and city come from
// the region catalogue; a city with a known telephone area code fills the
// area-code edit and makes it read-only.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "core/account/Registration.h"

class QComboBox;
class QLineEdit;

namespace Ui {
class RegisterDialog;
}

namespace tarvo {

class Clock;
class Launcher;
class Transport;

class RegisterDialog : public QDialog {
    Q_OBJECT
public:
    struct Services {
        Transport* transport = nullptr;
        Clock* clock = nullptr;  // the 100 ms pauses between attempts
        // The current service host; may pick one first when none is chosen yet.
        std::function<std::string()> serviceHost;
        Launcher* launcher = nullptr;                     // "点击下载网络电话"
        std::function<std::string()> netPhoneDownload;    // the address it opens
    };

    explicit RegisterDialog(Services services, QWidget* parent = nullptr);
    ~RegisterDialog() override;

    // The form as the controls hold it now.
    RegistrationForm Form() const;
    // The outcome of the last request (NetworkFailed before any).
    Registration::Outcome LastOutcome() const { return lastOutcome_; }

public slots:
    // "注  册".
    void Submit();

private:
    void OnProvinceChosen(int index);
    void OnCityChanged(int index);
    void OpenNetPhonePage();
    QWidget* FieldWidget(Registration::Field field) const;

    Services services_;
    std::unique_ptr<Ui::RegisterDialog> ui_;
    Registration::Outcome lastOutcome_ = Registration::Outcome::NetworkFailed;
};

}  // namespace tarvo
