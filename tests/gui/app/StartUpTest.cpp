/*
 * Drives the program's start-up steps through StartUp, with recording hooks in place of real
 * message boxes and process exit. The instance lock is a file in the given directory, named from
 * the service domain and the user id, so two copies clash only when both match; destroying the
 * StartUp releases it. CreateApp builds the AppObject over a transport, and PrepareFiles then
 * writes a setting, removes the updater and creates the database. DeleteUpdater removes a file
 * with retries. A network-absent hook shows its message on the test's thread even when workers
 * trigger it, and NullTransport's counter shows that no request is made.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

#include "core/net/Transport.h"
#include "core/prefs/SettingsKeys.h"
#include "gui/app/StartUp.h"

using namespace tarvo;

namespace {

// Answers every Get with an empty reply and counts it. The counter is atomic because the network
// test drives the app from two threads.
class NullTransport : public Transport {
public:
    std::string Get(const std::string&, const std::string&) override {
        ++gets;
        return {};
    }
    int Download(const std::string&, const std::string&) override { return -1; }
    std::atomic<int> gets{0};
};

// Collects what the hooks receive; messageThread keeps the thread id of the latest message call.
struct Recorder {
    QStringList captions;
    QStringList texts;
    QList<int> exits;
    Qt::HANDLE messageThread = nullptr;
};

// Both lambdas capture the recorder by reference, so it must outlive every StartUp given these
// hooks. One recorder may serve several StartUps, as other does below.
StartUp::Hooks RecordingHooks(Recorder& r, const QString& lockDir) {
    StartUp::Hooks h;
    h.message = [&r](const QString& caption, const QString& text) {
        r.captions << caption;
        r.texts << text;
        r.messageThread = QThread::currentThreadId();
    };
    h.exitProcess = [&r](int code) { r.exits << code; };
    h.lockDirectory = lockDir;
    return h;
}

// programDir gets a trailing slash. The domain goes into the lock file name: the default gives a
// name ending in tarvo.test-<uid>.lock.
LaunchOptions LaunchIn(const QString& dir, const std::string& domain = "tarvo.test") {
    LaunchOptions o;
    o.programDir = dir.toStdString() + "/";
    o.exeBaseName = "tarvo";
    o.deployment = Deployment::Defaults();
    o.deployment.domain = domain;
    return o;
}

}  // namespace

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    void secondCopyIsRefusedWithMessage();
    void lockIsPerUser();
    void createdAppKnowsAPackagedInstall();
    void prepareFilesWritesNameRemovesUpdaterCreatesDatabase();
    void existingDatabaseIsLeftUntouched();
    void updaterDeletion();
    void networkAbsentFromWorkerShowsMessageOnUiThread();
};

void StartUpTest::secondCopyIsRefusedWithMessage() {
    QTemporaryDir locks;
    Recorder first, second, other;
    // a keeps its lock for the whole test, so b, with the same domain and user, is refused.
    StartUp a(LaunchIn(locks.path()), RecordingHooks(first, locks.path()));
    QVERIFY(a.AcquireInstanceLock());
    QVERIFY(first.texts.isEmpty());

    StartUp b(LaunchIn(locks.path()), RecordingHooks(second, locks.path()));
    QVERIFY(!b.AcquireInstanceLock());
    QCOMPARE(second.texts, QStringList{QStringLiteral("Tarvo已经运行")});
    QCOMPARE(second.captions, QStringList{QStringLiteral("提示")});
    QVERIFY(first.texts.isEmpty());  // the running copy is not told

    // Another service domain is another program.
    StartUp c(LaunchIn(locks.path(), "other.test"), RecordingHooks(other, locks.path()));
    QVERIFY(c.AcquireInstanceLock());

    // Once the first copy ends, a new start succeeds.
    {
        // gone holds a lock for its own domain only inside this block. again, with the same
        // domain, then succeeds, showing that destruction releases the lock.
        StartUp gone(LaunchIn(locks.path(), "gone.test"), RecordingHooks(other, locks.path()));
        QVERIFY(gone.AcquireInstanceLock());
    }
    StartUp again(LaunchIn(locks.path(), "gone.test"), RecordingHooks(other, locks.path()));
    QVERIFY(again.AcquireInstanceLock());
    // None of the three StartUps sharing other showed a message.
    QVERIFY(other.texts.isEmpty());
}

// The temporary directory, where the lock goes without a session's runtime
// directory, is shared by every user of the machine: one user's copy must
// neither block another user's nor be blocked by it.
void StartUpTest::lockIsPerUser() {
    QTemporaryDir locks;
    Recorder alice, bob, aliceAgain;
    StartUp::Hooks hooks = RecordingHooks(alice, locks.path());
    // lockUser takes the place of the real user id in the lock name. So 1001 and 1002 get separate
    // files, while a second 1001 collides with the first.
    hooks.lockUser = QStringLiteral("1001");
    StartUp a(LaunchIn(locks.path()), hooks);
    QVERIFY(a.AcquireInstanceLock());

    hooks = RecordingHooks(bob, locks.path());
    hooks.lockUser = QStringLiteral("1002");
    StartUp b(LaunchIn(locks.path()), hooks);
    QVERIFY(b.AcquireInstanceLock());
    QVERIFY(bob.texts.isEmpty());
    QVERIFY(a.LockFilePath() != b.LockFilePath());

    hooks = RecordingHooks(aliceAgain, locks.path());
    hooks.lockUser = QStringLiteral("1001");
    StartUp a2(LaunchIn(locks.path()), hooks);
    QVERIFY(!a2.AcquireInstanceLock());
    QCOMPARE(aliceAgain.texts, QStringList{QStringLiteral("Tarvo已经运行")});

    // By default the lock carries the user's id.
    Recorder r;
    StartUp d(LaunchIn(locks.path()), RecordingHooks(r, locks.path()));
    // Without lockUser the name ends in the domain, a dash and getuid(), e.g. tarvo.test-1000.lock
    // for uid 1000.
    QVERIFY(d.LockFilePath().endsWith(QStringLiteral("tarvo.test-%1.lock").arg(::getuid())));
}

void StartUpTest::createdAppKnowsAPackagedInstall() {
    QTemporaryDir home;
    Recorder r;
    NullTransport transport;
    // Both passes use the same directory; the packaged flag given at launch must reach the created
    // app either way.
    for (bool packaged : {false, true}) {
        LaunchOptions launch = LaunchIn(home.path());
        launch.packaged = packaged;
        StartUp s(launch, RecordingHooks(r, home.path()));
        QCOMPARE(s.CreateApp(transport)->Packaged(), packaged);
    }
}

void StartUpTest::prepareFilesWritesNameRemovesUpdaterCreatesDatabase() {
    QTemporaryDir home;
    Recorder r;
    StartUp s(LaunchIn(home.path()), RecordingHooks(r, home.path()));
    NullTransport transport;
    auto app = s.CreateApp(transport);
    // The settings file Cfg.dat sits directly in the program directory.
    QCOMPARE(QString::fromStdString(app->SettingsPath()), home.filePath("Cfg.dat"));

    // Creates a file at the app's updater path so PrepareFiles has something to remove.
    QFile updater(QString::fromStdString(app->UpdaterPath()));
    QVERIFY(updater.open(QIODevice::WriteOnly));
    updater.write("#!/bin/sh\n");
    updater.close();

    s.PrepareFiles(*app);
    // The launch's exe base name is stored under the system section.
    QCOMPARE(app->Settings().Read(settings::kSectionSystem, settings::kKeyPName), std::string("tarvo"));
    QVERIFY(!QFile::exists(QString::fromStdString(app->UpdaterPath())));
    QVERIFY(QFile::exists(QString::fromStdString(app->DatabasePath())));
    QVERIFY(QFileInfo(QString::fromStdString(app->DatabasePath())).size() > 0);
    QCOMPARE(transport.gets.load(), 0);  // start-up itself asks the service nothing
}

void StartUpTest::existingDatabaseIsLeftUntouched() {
    QTemporaryDir home;
    Recorder r;
    StartUp s(LaunchIn(home.path()), RecordingHooks(r, home.path()));
    NullTransport transport;
    auto app = s.CreateApp(transport);
    s.PrepareFiles(*app);
    QFile db(QString::fromStdString(app->DatabasePath()));
    QVERIFY(db.open(QIODevice::ReadOnly));
    const QByteArray before = db.readAll();
    db.close();
    // A second call must leave the database bytes as they were, so an existing file is not
    // recreated.
    s.PrepareFiles(*app);
    QVERIFY(db.open(QIODevice::ReadOnly));
    QCOMPARE(db.readAll(), before);
}

void StartUpTest::updaterDeletion() {
    QTemporaryDir home;
    // Missing: done at once, no pauses.
    QElapsedTimer t;
    // The file does not exist, which counts as deleted; finishing under 90 ms shows that no pause
    // was taken.
    t.start();
    QVERIFY(StartUp::DeleteUpdater(home.filePath("UpDate.exe").toStdString()));
    QVERIFY(t.elapsed() < 90);

    // A file that cannot be removed (its directory is read-only) is given up
    // after the attempts, without harm.
    if (::geteuid() != 0) {
        // Root ignores directory permissions and could remove the file anyway, so this part runs
        // only for other users.
        QDir(home.path()).mkdir("ro");
        const QString locked = home.filePath("ro/UpDate.exe");
        QFile f(locked);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ::chmod(home.filePath("ro").toLocal8Bit().constData(), 0500);
        // The directory was set to 0500, without write permission, so the file cannot be unlinked.
        // DeleteUpdater gives up, returns false and leaves the file. The mode is set back to 0700
        // so QTemporaryDir can remove the directory.
        QVERIFY(!StartUp::DeleteUpdater(locked.toStdString(), 3, 1));
        QVERIFY(QFile::exists(locked));
        ::chmod(home.filePath("ro").toLocal8Bit().constData(), 0700);
    }
}

void StartUpTest::networkAbsentFromWorkerShowsMessageOnUiThread() {
    QTemporaryDir home;
    Recorder r;
    StartUp s(LaunchIn(home.path()), RecordingHooks(r, home.path()));
    NullTransport transport;
    auto app = s.CreateApp(transport);
    // The hook is installed, and then the network check is made to fail, so SelectDataHost on
    // either worker finds no network.
    s.InstallNetworkAbsentHook(*app);
    app->SetNetworkCheck([] { return false; });

    std::atomic<int> done{0};
    // Two workers meet the absent network at once. The expected lists hold one message and one
    // exit code 0, so the pair yields a single notice.
    std::thread a([&] {
        app->SelectDataHost();
        ++done;
    });
    std::thread b([&] {
        app->SelectDataHost();
        ++done;
    });
    // QTRY_COMPARE spins the event loop while it waits, which is what lets posted events run.
    QTRY_COMPARE(done.load(), 2);
    a.join();
    b.join();
    // The message is posted to this thread, not shown from the workers: wait
    // for the posted event to run.
    QTRY_COMPARE(r.texts, QStringList{QStringLiteral("无法连接服务器,请检查网络连接!")});
    QCOMPARE(r.captions, QStringList{QStringLiteral("提示")});
    QCOMPARE(r.exits, QList<int>{0});
    QCOMPARE(r.messageThread, QThread::currentThreadId());
    // No request reached the transport.
    QCOMPARE(transport.gets.load(), 0);
}

QTEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
