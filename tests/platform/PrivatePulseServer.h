#pragma once
// A sound server of a test's own, so that it can be stopped, killed, frozen (SIGSTOP) and
// started again without disturbing the tests that share the run's server. While it lives,
// PULSE_SERVER points this process and its children (pactl) at it, or at a proxy in front.
// Shared memory is off, so that all of a conversation goes through the socket.

#include "platform/PulseTestServer.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace orvane::test {

class PrivatePulseServer {
public:
    // `modules`: further "--load" arguments, each a module with its arguments.
    explicit PrivatePulseServer(QStringList modules = {"module-null-sink sink_name=orvane_private"})
        : modules_(std::move(modules))
    {
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        previous_ = qgetenv("PULSE_SERVER");
        pointAt(socket());
    }
    ~PrivatePulseServer()
    {
        resume();
        stop();
        qputenv("PULSE_SERVER", previous_);
        if (previous_.isEmpty())
            qunsetenv("PULSE_SERVER");
    }
    QString socket() const { return dir_.path() + "/native"; }
    QString folder() const { return dir_.path(); }
    // Clients started from now on connect to this socket (a proxy's, say).
    void pointAt(const QString& path) { qputenv("PULSE_SERVER", ("unix:" + path).toUtf8()); }

    bool start()
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        env.insert("PULSE_RUNTIME_PATH", dir_.path() + "/pulse");
        process_.setProcessEnvironment(env);
        QStringList arguments{
            "--daemonize=no",      "-n",
            "--exit-idle-time=-1", "--system=false",
            "--disable-shm=yes",   "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket()};
        for (const auto& m : modules_)
            arguments << "--load=" + m;
        process_.start("pulseaudio", arguments);
        const QByteArray client = qgetenv("PULSE_SERVER");
        pointAt(socket());
        const bool up =
            process_.waitForStarted() && QTest::qWaitFor([] { return test::pactl({"info"}).has_value(); }, 20000);
        qputenv("PULSE_SERVER", client);
        return up;
    }
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        process_.waitForFinished(20000);
    }
    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(20000);
    }
    void pause()
    {
        if (process_.state() != QProcess::NotRunning && !paused_)
            paused_ = ::kill(pid_t(process_.processId()), SIGSTOP) == 0;
    }
    void resume()
    {
        if (paused_)
            ::kill(pid_t(process_.processId()), SIGCONT);
        paused_ = false;
    }

private:
    QStringList modules_;
    QTemporaryDir dir_;
    QByteArray previous_;
    QProcess process_;
    bool paused_ = false;
};

} // namespace orvane::test
