/*
 * A login window that collects a user name and password and also offers guest entry, payment and
 * registration pages. The constructor builds the controls, starts the advertisement check on a
 * worker and reads the remembered login, which may start the automatic-login countdown. A login or
 * guest entry runs as a chain of steps on the single-shot stepTimer_: network probe rounds, then
 * the update check, then accept. checking_ marks a running chain so that buttons, Enter and the
 * countdown cannot start a second one. done and PrepareForRetry both cancel the chain.
 */
#include "gui/account/LoginDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include "core/account/RememberedLogin.h"
#include "core/common/Effects.h"
#include "core/net/Codecs.h"
#include "core/net/Endpoints.h"
#include "core/net/Transport.h"
#include "gui/widgets/HtmlPane.h"
#include "gui/widgets/NoticeBox.h"

namespace tarvo {

const QString LoginDialog::kTitle = QStringLiteral("Tarvo用户登录");
const QString LoginDialog::kTitleLoggingIn = QStringLiteral("正在登录...");
const QString LoginDialog::kTitleChecking = QStringLiteral("检测登录信息...");
const QString LoginDialog::kTitleNetwork = QStringLiteral("正在检测网络...");
const QString LoginDialog::kTitleNetworkFail = QStringLiteral("连接网络失败...");
const QString LoginDialog::kTitleVersion = QStringLiteral("正在检测新版本...");
const QString LoginDialog::kMsgNetworkFailed = QStringLiteral("网络连接失败,请检查网络是否正常!");

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Enter belongs to the dialog (it starts the login), whichever button has
    // the focus.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

}  // namespace

LoginDialog::LoginDialog(Services services, UserProfile& profile, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), profile_(profile) {
    setObjectName(QStringLiteral("loginDialog"));
    setWindowTitle(kTitle);
    setModal(true);

    // A repeating timer for the automatic-login countdown. Its interval comes from the services,
    // and StartLoginSequence or unticking the automatic-login box stops it.
    countdownTimer_ = new QTimer(this);
    countdownTimer_->setObjectName(QStringLiteral("countdownTimer"));
    countdownTimer_->setInterval(services_.countdownIntervalMs);
    connect(countdownTimer_, &QTimer::timeout, this, &LoginDialog::OnCountdownTick);

    stepTimer_ = new QTimer(this);
    stepTimer_->setSingleShot(true);
    // The pending step is moved out and cleared before it runs, so the step may call Later to
    // schedule the next one without overwriting itself mid-call.
    connect(stepTimer_, &QTimer::timeout, this, [this] {
        auto step = std::move(pendingStep_);
        pendingStep_ = nullptr;
        if (step) step();
    });

    // Dialog start: controls and the advertisement worker, the remembered
    // login, then automatic login.
    BuildControls();
    StartAdvertisement();
    LoadRememberedLogin();
}

LoginDialog::~LoginDialog() = default;

void LoginDialog::BuildControls() {
    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("banner"));
    banner_->setText(QStringLiteral("<b style='font-size:18pt'>Tarvo</b>&nbsp;&nbsp;物流信息 · 货源 · 车源"));
    banner_->setAlignment(Qt::AlignCenter);
    banner_->setFixedHeight(64);
    banner_->setCursor(Qt::PointingHandCursor);
    banner_->setStyleSheet(QStringLiteral(
        "QLabel#banner { color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
        "stop:0 #1f4e9c, stop:1 #3a86d4); }"));
    banner_->installEventFilter(this);

    // The advertisement pane needs both a transport and a launcher. Without them advert_ stays
    // null and every later advertisement step is skipped.
    if (services_.transport && services_.launcher) {
        advert_ = new HtmlPane(*services_.transport, *services_.launcher, this);
        advert_->setObjectName(QStringLiteral("adv04"));
        advert_->setFixedSize(kAdvertWidth, 96);
        advert_->setFrameShape(QFrame::NoFrame);
        advert_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        advert_->hide();
    }

    auto* userLabel = new QLabel(QStringLiteral("用户名:"), this);
    userLabel->setObjectName(QStringLiteral("userNameLabel"));
    userEdit_ = new QLineEdit(this);
    userEdit_->setObjectName(QStringLiteral("userNameEdit"));
    userLabel->setBuddy(userEdit_);

    auto* passLabel = new QLabel(QStringLiteral("密　码:"), this);
    passLabel->setObjectName(QStringLiteral("passwordLabel"));
    passwordEdit_ = new QLineEdit(this);
    passwordEdit_->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit_->setEchoMode(QLineEdit::Password);
    passLabel->setBuddy(passwordEdit_);

    rememberCheck_ = new QCheckBox(QStringLiteral("记住密码"), this);
    rememberCheck_->setObjectName(QStringLiteral("rememberCheck"));
    autoLoginCheck_ = new QCheckBox(QStringLiteral("自动登录"), this);
    autoLoginCheck_->setObjectName(QStringLiteral("autoLoginCheck"));

    loginButton_ = MakeButton(QStringLiteral("登 录"), "loginButton", this);
    cancelButton_ = MakeButton(QStringLiteral("取 消"), "cancelButton", this);
    guestButton_ = MakeButton(QStringLiteral("无帐户体验"), "guestButton", this);
    payButton_ = MakeButton(QStringLiteral("在线交费"), "payButton", this);
    registerButton_ = MakeButton(QStringLiteral("注册会员"), "registerButton", this);

    // Check boxes mirror [UserInfo] when the user clicks them, not when the
    // dialog sets them from the file.
    connect(rememberCheck_, &QCheckBox::clicked, this, &LoginDialog::OnRememberClicked);
    connect(autoLoginCheck_, &QCheckBox::clicked, this, &LoginDialog::OnAutoLoginClicked);
    connect(loginButton_, &QPushButton::clicked, this, &LoginDialog::StartLoginSequence);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(guestButton_, &QPushButton::clicked, this, &LoginDialog::StartGuestEntry);
    connect(payButton_, &QPushButton::clicked, this, &LoginDialog::OpenPayPage);
    connect(registerButton_, &QPushButton::clicked, this, &LoginDialog::OpenRegistration);

    auto* form = new QGridLayout;
    form->addWidget(userLabel, 0, 0);
    form->addWidget(userEdit_, 0, 1, 1, 2);
    form->addWidget(passLabel, 1, 0);
    form->addWidget(passwordEdit_, 1, 1, 1, 2);
    form->addWidget(rememberCheck_, 2, 1);
    form->addWidget(autoLoginCheck_, 2, 2);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(loginButton_);
    buttons->addWidget(cancelButton_);
    auto* more = new QHBoxLayout;
    more->addWidget(guestButton_);
    more->addWidget(registerButton_);
    more->addWidget(payButton_);

    // Banner and advertisement run edge to edge across the 380-pixel dialog;
    // the entries sit below them with the usual margins.
    auto* entries = new QVBoxLayout;
    entries->setContentsMargins(12, 10, 12, 12);
    entries->addLayout(form);
    entries->addLayout(buttons);
    entries->addLayout(more);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banner_);
    if (advert_) layout->addWidget(advert_);
    layout->addLayout(entries);
    // SetFixedSize makes the dialog take its layout's size hint and keeps the user from resizing
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The banner is pinned to the advertisement's width, so swapping one for the other keeps the
    // dialog's width.
    banner_->setFixedWidth(kAdvertWidth);

    setTabOrder(userEdit_, passwordEdit_);
    setTabOrder(passwordEdit_, rememberCheck_);
    setTabOrder(rememberCheck_, autoLoginCheck_);
    setTabOrder(autoLoginCheck_, loginButton_);
    setTabOrder(loginButton_, cancelButton_);
    setTabOrder(cancelButton_, guestButton_);
    setTabOrder(guestButton_, registerButton_);
    setTabOrder(registerButton_, payButton_);
    userEdit_->setFocus();
}

void LoginDialog::LoadRememberedLogin() {
    if (!services_.settings) return;
    const RememberedLogin r = RememberedLogin::Read(*services_.settings);
    rememberCheck_->setChecked(r.rememberPassword);
    // Name and password are filled only when the password is remembered. With automatic login but
    // no remembered password, the countdown still runs and the login then stops at the empty name.
    if (r.rememberPassword) {
        userEdit_->setText(Q(r.userName));
        passwordEdit_->setText(Q(r.password));
    }
    autoLoginCheck_->setChecked(r.autoLogin);
    if (r.autoLogin) StartCountdown();
}

void LoginDialog::StartCountdown() {
    setWindowTitle(kTitleLoggingIn);
    // Resetting to 0 makes a countdown restarted from the check box run its full length.
    countdown_ = 0;
    countdownTimer_->start();
}

void LoginDialog::OnCountdownTick() {
    ++countdown_;
    // The login fires on tick kCountdownTicks + 1, for example the fourth tick when it is 3;
    // StartLoginSequence then stops the timer.
    if (countdown_ > kCountdownTicks) StartLoginSequence();
}

void LoginDialog::OnRememberClicked(bool checked) {
    if (services_.settings) RememberedLogin::WriteRememberPassword(*services_.settings, checked);
}

void LoginDialog::OnAutoLoginClicked(bool checked) {
    if (services_.settings) RememberedLogin::WriteAutoLogin(*services_.settings, checked);
    if (checked) {
        // A countdown must not start a second sequence while one runs.
        if (!checking_) StartCountdown();
    } else {
        countdownTimer_->stop();
        // While a chain runs, the title belongs to the chain, so it is left as it is.
        if (!checking_) setWindowTitle(kTitle);
    }
}

std::string LoginDialog::WebSiteHost() const {
    // The host is asked for on each call, so a page opened later uses whatever host has been
    // selected by then; with no provider the host is empty.
    return services_.webSiteHost ? services_.webSiteHost() : std::string();
}

void LoginDialog::OpenPayPage() {
    if (!services_.launcher) return;
    // The typed name, encoded, goes into the payment page's address; an empty entry gives an empty
    // value.
    const std::string path = FormatPath(endpoints::kPay, UrlEncodeText(userEdit_->text().toStdString()).c_str());
    services_.launcher->OpenUrl(PageUrl(WebSiteHost(), path));
}

void LoginDialog::OpenRegistration() {
    if (checking_ || !services_.openRegistration) return;
    // A newcomer is filling in a form: the automatic login must not start
    // behind it.
    if (countdownTimer_->isActive()) {
        countdownTimer_->stop();
        setWindowTitle(kTitle);
    }
    services_.openRegistration(*this);
}

void LoginDialog::FillEntries(const QString& userName, const QString& password) {
    userEdit_->setText(userName);
    passwordEdit_->setText(password);
    loginButton_->setFocus();
}

void LoginDialog::OpenHomePage() {
    if (services_.launcher) services_.launcher->OpenUrl(PageUrl(WebSiteHost(), "/"));
}

bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == banner_ && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) OpenHomePage();
        // Every mouse release on the banner is consumed; only the left button opens the home page.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void LoginDialog::StartAdvertisement() {
    if (!advert_ || !services_.transport) return;
    const std::string host = WebSiteHost();
    // Without a host there is no address for the advertisement, so the worker is never started.
    if (host.empty()) return;
    // The remembered name is read here rather than on the worker: the file
    // belongs to this thread, and nobody rewrites it while the dialog is up.
    const std::string user = services_.settings ? RememberedLogin::ReadUserName(*services_.settings) : std::string();
    const std::string pagePath = FormatPath(endpoints::kLoginBig, UrlEncodeText(user).c_str());

    Transport* transport = services_.transport;
    auto networkPresent = services_.networkPresent;
    QPointer<LoginDialog> self(this);
    // The job captures only copies and a QPointer, never the dialog's members, since it may finish
    // after the dialog is gone.
    auto job = [transport, networkPresent, host, pagePath, self] {
        if (!networkPresent || !networkPresent()) return;
        const std::string sign = transport->Get(host, endpoints::kAdvSign);  // used undecoded
        // Only a reply whose first character is '1' shows the advertisement; an empty reply, the
        // literal "Error" or any other first character leaves the banner in place.
        if (sign.empty() || sign == "Error" || sign[0] != '1') return;
        // Queued on the application object so the lambda runs on the GUI thread, where the
        // QPointer is null if the dialog has been destroyed meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, pagePath] {
                if (self) self->ShowAdvertisement(pagePath);
            },
            Qt::QueuedConnection);
    };
    // An injected runner takes precedence; otherwise Qt's global thread pool runs the job.
    if (services_.runAsync) {
        services_.runAsync(std::move(job));
    } else {
        QThreadPool::globalInstance()->start(std::move(job));
    }
}

void LoginDialog::ShowAdvertisement(const std::string& path) {
    if (!advert_) return;
    // The banner is hidden only once the pane has a page to load, so a refused or failed check
    // keeps the banner showing.
    advert_->Load(WebSiteHost(), path);
    banner_->hide();
    advert_->show();
}

void LoginDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter starts the login from any control, since no button takes the default role.
            StartLoginSequence();
            event->accept();
            return;
        case Qt::Key_Escape:
            // Esc does not close the login dialog.
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void LoginDialog::done(int result) {
    // Whatever closes the dialog, the countdown and any pending step are cancelled, so no probe or
    // accept runs on a finished dialog.
    countdownTimer_->stop();
    stepTimer_->stop();
    pendingStep_ = nullptr;
    checking_ = false;
    QDialog::done(result);
}

void LoginDialog::PrepareForRetry() {
    countdownTimer_->stop();
    stepTimer_->stop();
    pendingStep_ = nullptr;
    checking_ = false;
    // Unlike done, this also clears both guest flags and restores the login button and the title,
    // as before any attempt.
    guest_ = false;
    guestPending_ = false;
    loginButton_->setEnabled(true);
    setWindowTitle(kTitle);
}

void LoginDialog::Later(int ms, std::function<void()> step) {
    pendingStep_ = std::move(step);
    // Only one step is pending at a time: a new call replaces the previous step and restarts the
    // timer, and a negative delay becomes 0.
    stepTimer_->start(ms < 0 ? 0 : ms);
}

void LoginDialog::StartLoginSequence() {
    if (checking_) return;
    countdownTimer_->stop();
    loginButton_->setEnabled(false);
    setWindowTitle(kTitleChecking);

    const QString user = userEdit_->text();
    const QString password = passwordEdit_->text();
    // With an empty name or password no chain starts. Focus goes to the empty entry, the button
    // comes back, and checking_ stays false.
    if (user.isEmpty()) {
        userEdit_->setFocus();
        loginButton_->setEnabled(true);
        return;
    }
    if (password.isEmpty()) {
        passwordEdit_->setFocus();
        loginButton_->setEnabled(true);
        return;
    }
    // The profile receives the entries before any network step, so they are in place when the
    // chain ends in accept.
    profile_.userName = user.toStdString();
    profile_.password = password.toStdString();
    guestPending_ = false;
    BeginNetworkCheck();
}

void LoginDialog::StartGuestEntry() {
    if (checking_) return;
    countdownTimer_->stop();
    // Guest entry skips the name and password checks; guestPending_ carries the choice until
    // accept turns it into guest_.
    guestPending_ = true;
    BeginNetworkCheck();
}

void LoginDialog::BeginNetworkCheck() {
    checking_ = true;
    round_ = 1;
    setWindowTitle(kTitleNetwork);
    // Let the new title show before the probes hold the thread.
    Later(0, [this] { ProbeRound(); });
}

void LoginDialog::ProbeRound() {
    const bool ok = services_.selectServiceHost && services_.selectServiceHost();
    if (ok) {
        setWindowTitle(kTitleVersion);
        Later(0, [this] { CheckVersionAndClose(); });
        return;
    }
    // A failed round waits retryPauseMs under the failure title, then retryPauseMs under the
    // probing title, before the next round. If kHostRounds were 3 and retryPauseMs 1000, a total
    // failure would take three probes and 4 s of waiting.
    if (round_ < kHostRounds) {
        setWindowTitle(kTitleNetworkFail);
        Later(services_.retryPauseMs, [this] {
            setWindowTitle(kTitleNetwork);
            Later(services_.retryPauseMs, [this] {
                ++round_;
                ProbeRound();
            });
        });
        return;
    }
    // After the last round fails, the dialog returns to its idle state and shows the failure
    // notice, staying open for another try.
    setWindowTitle(kTitle);
    loginButton_->setEnabled(true);
    checking_ = false;
    guestPending_ = false;
    NoticeBox::Show(this, kMsgNetworkFailed);
}

void LoginDialog::CheckVersionAndClose() {
    // The update check runs on the GUI thread before accept and receives the dialog itself.
    if (services_.autoUpdate) services_.autoUpdate(*this);
    loginButton_->setEnabled(true);
    // guest_ is set only here, so it reflects the entry that actually reached accept.
    guest_ = guestPending_;
    accept();
}

}  // namespace tarvo
