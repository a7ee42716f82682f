// The update paths of a client installed by the package manager: the service
// offers a newer version, and the client names it and points to the system's
// software updates instead of downloading a program and starting the updater
// over a file that belongs to the package manager.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <string>
#include <vector>

#include "core/account/UpdateCheck.h"
#include "core/app/AppObject.h"
#include "core/common/Effects.h"
#include "core/net/Codecs.h"
#include "core/prefs/SettingsKeys.h"
#include "gui/account/UpdateDialog.h"
#include "gui/widgets/NoticeBox.h"

using namespace tarvo;

namespace {

// Answers only update-version requests, with `reply`, and returns an empty string to anything
// else. Every download is recorded and fails with -1.
class VersionTransport : public Transport {
public:
    std::string Get(const std::string&, const std::string& path) override {
        paths.push_back(path);
        return path.find("UpdateVersion.asp") != std::string::npos ? reply : std::string();
    }
    int Download(const std::string& url, const std::string&) override {
        downloads.push_back(url);
        return -1;
    }
    std::string reply;
    std::vector<std::string> paths;
    std::vector<std::string> downloads;
};

// Records each program Run is given and reports success. OpenUrl records nothing.
class RecordingLauncher : public Launcher {
public:
    bool OpenUrl(const std::string&) override { return true; }
    bool Run(const std::string& program, const std::string&) override {
        ran.push_back(program);
        return true;
    }
    std::vector<std::string> ran;
};

}  // namespace

// A packaged client (SetPackaged(true)) must answer a newer version with a message only: no
// download, no updater run, no endClient.
class PackagedUpdateTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void manualUpdateNamesTheVersionEveryTime();
    void automaticUpdateNamesEachVersionOnce();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    VersionTransport transport_;
    RecordingLauncher launcher_;
    std::unique_ptr<AppObject> app_;
    QStringList messages_;
    QStringList titles_;
    // Counts endClient calls. Both tests require zero.
    int ended_ = 0;
};

void PackagedUpdateTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    transport_ = VersionTransport();
    // Stored Base64-encoded because VersionTransport returns it unchanged. The line offers
    // 1.43.0.0.
    transport_.reply = Base64EncodeText("v#1.43.0.0#http://files.example/tarvo.CRS#");
    launcher_.ran.clear();
    app_ = std::make_unique<AppObject>(transport_, Deployment::Defaults(), dir_->path().toStdString());
    // Set directly because no login flow runs here to choose a host.
    app_->SetServiceHost("svc.example");
    app_->SetPackaged(true);
    messages_.clear();
    titles_.clear();
    ended_ = 0;
    NoticeBox::SetInterceptor([this](const QString& text) { messages_ << text; });
}

void PackagedUpdateTest::cleanup() {
    NoticeBox::SetInterceptor({});
    // The app goes before its directory is removed.
    app_.reset();
    dir_.reset();
}

void PackagedUpdateTest::manualUpdateNamesTheVersionEveryTime() {
    const QString named = QString::fromUtf8(UpdateCheck::SystemUpdateMessage("1.43.0.0"));
    QCOMPARE(named, QStringLiteral("新版本 1.43.0.0 已发布，请通过系统的软件更新进行升级。"));
    for (int round = 0; round < 2; ++round) {
        const auto outcome = UpdateDialog::RunManual(*app_, nullptr, launcher_, [this] { ++ended_; });
        QCOMPARE(outcome, UpdateCheck::Outcome::SystemUpdate);
    }
    QCOMPARE(messages_, (QStringList{named, named}));
    QVERIFY(transport_.downloads.empty());
    QVERIFY(launcher_.ran.empty());
    QCOMPARE(ended_, 0);
    QVERIFY(!QFile::exists(dir_->filePath("tarvo.CRS")));
    QVERIFY(!QFile::exists(dir_->filePath("UpDate.exe")));
}

void PackagedUpdateTest::automaticUpdateNamesEachVersionOnce() {
    auto run = [this] {
        return UpdateDialog::RunAutomatic(*app_, nullptr, launcher_, [this](const QString& t) { titles_ << t; },
                                          [this] { ++ended_; });
    };
    QCOMPARE(run(), UpdateCheck::Outcome::SystemUpdate);
    QCOMPARE(messages_, QStringList{QString::fromUtf8(UpdateCheck::SystemUpdateMessage("1.43.0.0"))});
    QCOMPARE(app_->Settings().Read(settings::kSectionSystem, settings::kKeyVersionNamed), std::string("1.43.0.0"));

    // The next login with the same version available says nothing more.
    messages_.clear();
    QCOMPARE(run(), UpdateCheck::Outcome::SystemUpdate);
    QVERIFY(messages_.isEmpty());

    // A later version is named again.
    transport_.reply = Base64EncodeText("v#1.44.0.0#http://files.example/tarvo.CRS#");
    QCOMPARE(run(), UpdateCheck::Outcome::SystemUpdate);
    QCOMPARE(messages_, QStringList{QString::fromUtf8(UpdateCheck::SystemUpdateMessage("1.44.0.0"))});

    // The login dialog never showed the "upgrading" titles, nothing was fetched or started.
    QVERIFY(titles_.isEmpty());
    QVERIFY(transport_.downloads.empty());
    QVERIFY(launcher_.ran.empty());
    QCOMPARE(ended_, 0);
}

QTEST_MAIN(PackagedUpdateTest)
#include "PackagedUpdateTest.moc"
