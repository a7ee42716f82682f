#pragma once
// The version box: banner, version, the service's telephone lines and a link
// to the home site.
#include <QDialog>

class QLabel;

namespace tarvo {

class AppObject;
class Launcher;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(AppObject& app, Launcher& launcher, QWidget* parent = nullptr);

    // The address the home-page link opens.
    QString HomeAddress() const { return homeAddress_; }
    // What a click on the link does.
    void OpenHomePage();

private:
    Launcher& launcher_;
    QString homeAddress_;
    QLabel* link_ = nullptr;
};

}  // namespace tarvo
