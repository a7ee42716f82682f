#pragma once
// The login dialog: user name and password, the two remembered-login check
// boxes, automatic login after a three-second countdown, the guest entry
// "无帐户体验", registration ("注册会员"), the online-payment page, the banner
// and the login advertisement. Its login sequence checks the entries, finds a service host
// (three rounds one second apart, without freezing the window), runs the
// automatic update check and closes with OK; the login request itself is the
// caller's (LoginFlow).
#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "core/account/UserProfile.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tarvo {

class HtmlPane;
class Launcher;
class ProfileFile;
class Transport;

class LoginDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCountdownIntervalMs = 1000;
    static constexpr int kCountdownTicks = 2;     // the login starts on the tick after this count
    static constexpr int kHostRounds = 3;
    static constexpr int kRetryPauseMs = 1000;
    static constexpr int kAdvertWidth = 380;

    static const QString kTitle;             // "Tarvo用户登录"
    static const QString kTitleLoggingIn;    // "正在登录..."
    static const QString kTitleChecking;     // "检测登录信息..."
    static const QString kTitleNetwork;      // "正在检测网络..."
    static const QString kTitleNetworkFail;  // "连接网络失败..."
    static const QString kTitleVersion;      // "正在检测新版本..."
    static const QString kMsgNetworkFailed;  // "网络连接失败,请检查网络是否正常!"

    // What the dialog needs from its surroundings. Null functions do nothing
    // (selectServiceHost: fails; networkPresent: false).
    struct Services {
        ProfileFile* settings = nullptr;     // [UserInfo] check boxes and remembered login
        Transport* transport = nullptr;      // advertisement sign and page
        Launcher* launcher = nullptr;        // "在线交费" and the banner
        std::function<bool()> selectServiceHost;  // one selection round over the host table
        std::function<bool()> networkPresent;
        std::function<std::string()> webSiteHost;
        // Step "正在检测新版本...": the automatic update check. It may set the
        // dialog's title and may end the program.
        std::function<void(LoginDialog&)> autoUpdate;
        // Runs a job on a worker thread; null: the global thread pool.
        std::function<void(std::function<void()>)> runAsync;
        // "注册会员": shows the registration dialog modally (null: nothing).
        std::function<void(LoginDialog&)> openRegistration;
        int retryPauseMs = kRetryPauseMs;
        int countdownIntervalMs = kCountdownIntervalMs;
    };

    // `profile` receives the typed user name and password when the sequence
    // passes its entry check.
    LoginDialog(Services services, UserProfile& profile, QWidget* parent = nullptr);
    ~LoginDialog() override;

    // Set when the dialog closed through "无帐户体验".
    bool IsGuest() const { return guest_; }
    // True while the sequence runs (button disabled or hosts being probed).
    bool IsChecking() const { return checking_; }
    int Countdown() const { return countdown_; }
    QTimer* CountdownTimer() const { return countdownTimer_; }

    // Back again after a failed login: entries kept, the button enabled, the
    // plain title, no new countdown.
    void PrepareForRetry();

    // Puts a user name and password into the edits (a member who has just
    // registered logs in with them).
    void FillEntries(const QString& userName, const QString& password);

public slots:
    // "登 录", Enter and the end of the countdown.
    void StartLoginSequence();
    // "无帐户体验".
    void StartGuestEntry();
    // One tick of the automatic-login countdown.
    void OnCountdownTick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void BuildControls();
    void LoadRememberedLogin();
    void StartCountdown();
    void OnRememberClicked(bool checked);
    void OnAutoLoginClicked(bool checked);
    void OpenPayPage();
    void OpenRegistration();
    void OpenHomePage();
    void StartAdvertisement();
    void ShowAdvertisement(const std::string& path);

    void BeginNetworkCheck();
    void ProbeRound();
    void CheckVersionAndClose();
    void Later(int ms, std::function<void()> step);
    std::string WebSiteHost() const;

    Services services_;
    UserProfile& profile_;

    QLabel* banner_ = nullptr;
    HtmlPane* advert_ = nullptr;
    QLineEdit* userEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QCheckBox* rememberCheck_ = nullptr;
    QCheckBox* autoLoginCheck_ = nullptr;
    QPushButton* loginButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* guestButton_ = nullptr;
    QPushButton* payButton_ = nullptr;
    QPushButton* registerButton_ = nullptr;

    QTimer* countdownTimer_ = nullptr;
    QTimer* stepTimer_ = nullptr;
    std::function<void()> pendingStep_;
    int countdown_ = 0;
    int round_ = 0;
    bool checking_ = false;
    bool guestPending_ = false;
    bool guest_ = false;
};

}  // namespace tarvo
