/*
 * A form for a password change. The constructor fills the user name from the profile and wires the
 * buttons. Submit validates the three entries through PasswordChange, then sends them with the
 * injected transport and clock, shows any returned message, and closes when the result asks for
 * it.
 */
#include "gui/account/ChangePasswordDialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "core/account/UserProfile.h"
#include "gui/widgets/NoticeBox.h"
#include "ui_ChangePasswordDialog.h"

namespace tarvo {

namespace {
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

ChangePasswordDialog::ChangePasswordDialog(Services services, UserProfile& profile, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), profile_(profile),
      ui_(std::make_unique<Ui::ChangePasswordDialog>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("changePasswordDialog"));
    ui_->cancelButton->setAutoDefault(false);
    ui_->confirmButton->setDefault(true);
    ui_->userNameEdit->setText(QString::fromStdString(profile_.userName));
    connect(ui_->confirmButton, &QPushButton::clicked, this, &ChangePasswordDialog::Submit);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    ui_->oldPasswordEdit->clear();
    ui_->oldPasswordEdit->setFocus();
}

ChangePasswordDialog::~ChangePasswordDialog() = default;

QWidget* ChangePasswordDialog::FieldWidget(PasswordChange::Field field) const {
    switch (field) {
        case PasswordChange::Field::Old: return ui_->oldPasswordEdit;
        case PasswordChange::Field::New: return ui_->newPasswordEdit;
        case PasswordChange::Field::Confirm: return ui_->confirmEdit;
        case PasswordChange::Field::None: break;
    }
    // Field::None lands here; the null result makes the clear loop's qobject_cast and the focus
    // step skip it.
    return nullptr;
}

void ChangePasswordDialog::Submit() {
    const PasswordChange::Entries entries{S(ui_->oldPasswordEdit->text()), S(ui_->newPasswordEdit->text()),
                                          S(ui_->confirmEdit->text())};
    const PasswordChange::Check check = PasswordChange::CheckEntries(entries, profile_);
    if (!check.ok) {
        NoticeBox::Show(this, QString::fromStdString(check.message));
        for (PasswordChange::Field f : check.clear)
            if (auto* edit = qobject_cast<QLineEdit*>(FieldWidget(f))) edit->clear();
        if (QWidget* w = FieldWidget(check.focus)) w->setFocus();
        return;
    }
    // Without a transport or a clock nothing is sent, and the dialog stays open with no message.
    if (!services_.transport || !services_.clock) return;

    // The change runs synchronously on this thread. The disabled button and the wait cursor cover
    // the wait and keep a second submit out until the call returns.
    ui_->confirmButton->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PasswordChange change(*services_.transport, *services_.clock, services_.serviceHost);
    const PasswordChange::Result result = change.Submit(profile_, entries, services_.settings);
    QApplication::restoreOverrideCursor();
    ui_->confirmButton->setEnabled(true);

    // Kept for LastOutcome, which reports NetworkFailed until a submit gets this far.
    lastOutcome_ = result.outcome;
    if (!result.message.empty()) NoticeBox::Show(this, QString::fromStdString(result.message));
    if (result.closeDialog) accept();
}

}  // namespace tarvo
