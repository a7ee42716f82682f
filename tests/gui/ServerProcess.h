#pragma once
// A tarvo-server process for the Qt end-to-end tests: started on an
// ephemeral loopback port with an in-memory store and demo data, stopped at
// the end of the test case.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <string>

class ServerProcess {
public:
    ~ServerProcess() { Stop(); }

    // Starts the server with `extraArguments` after the common ones and waits
    // for its port. Returns "127.0.0.1:PORT", or "" when it did not start.
    std::string Start(const QString& workDir, const QStringList& extraArguments = {}) {
        const QString portFile = workDir + QStringLiteral("/server.port");
        QFile::remove(portFile);
        process_.setProgram(QStringLiteral(TARVO_SERVER_EXE));
        process_.setArguments(QStringList{"--listen", "127.0.0.1:0", "--db", ":memory:", "--demo", "--quiet",
                                          "--port-file", portFile} +
                              extraArguments);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start();
        if (!process_.waitForStarted(10000)) return {};
        QElapsedTimer clock;
        clock.start();
        while (QFile(portFile).size() == 0) {
            if (clock.elapsed() > 20000 || process_.state() == QProcess::NotRunning) return {};
            QTest::qWait(50);
        }
        QFile f(portFile);
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray port = f.readLine().trimmed();
        return port.isEmpty() ? std::string() : "127.0.0.1:" + port.toStdString();
    }

    void Stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
    }

private:
    QProcess process_;
};
