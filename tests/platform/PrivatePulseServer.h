#pragma once
// A sound server of a test's own, so that it can be stopped, killed, frozen (SIGSTOP) and
// started again without disturbing the tests that share the run's server. While it lives,
// PULSE_SERVER points this process and its children (pactl) at it, or at a proxy in front.
// Shared memory is off, so that all of a conversation goes through the socket.
//
// In a test run against PipeWire (testOnPipeWire()) it is a private PipeWire: its daemon,
// session manager and session bus stay up for the object's life, and the pulse server is the
// process that stops, dies, freezes and starts again, loading the modules at each start.

#include "platform/PulseTestServer.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstring>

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
        for (QProcess* p : {&wireplumber_, &pipewire_, &bus_}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000))
                    p->kill();
            }
        }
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
        if (onPipeWire_)
            return startPipeWire();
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
        return startServer("pulseaudio", arguments);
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
    // Resumes a frozen server and waits until it answers again: a server woken from SIGSTOP under
    // load may take a while to catch up. PipeWire's pulse server (0.3.65) sometimes crashes as it
    // takes up a stream that a client deleted while it was frozen; a desktop's socket activation
    // starts it again, and so does this, so that the test meets what the program meets there.
    bool resumeUntilItAnswers()
    {
        resume();
        return QTest::qWaitFor(
            [&] {
                if (onPipeWire_ && process_.state() == QProcess::NotRunning) {
                    std::fprintf(
                        stderr, "The pulse server ended after it was frozen (%s, code %d); starting it again\n",
                        process_.exitStatus() == QProcess::CrashExit ? "crashed" : "exited", process_.exitCode());
                    return startPipeWire();
                }
                return test::pactl({"info"}).has_value();
            },
            30000);
    }

private:
    // The pulse server's start, after the daemon, its session manager and their bus the first
    // time; each writes its log beside the socket.
    bool startPipeWire()
    {
        const QString dir = dir_.path();
        auto env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PIPEWIRE_REMOTE", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(name);
        env.insert("XDG_RUNTIME_DIR", dir);
        env.insert("PIPEWIRE_RUNTIME_DIR", dir);
        env.insert("XDG_CONFIG_HOME", dir + "/config");
        env.insert("XDG_STATE_HOME", dir + "/state");
        if (bus_.state() == QProcess::NotRunning) {
            writePipeWireConfig();
            bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
            if (!bus_.waitForStarted() || !bus_.waitForReadyRead(10000))
                return false;
            env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(bus_.readLine()).trimmed());
            busAddress_ = env.value("DBUS_SESSION_BUS_ADDRESS");
            pipewire_.setProcessEnvironment(env);
            pipewire_.setStandardOutputFile(dir + "/pipewire.log");
            pipewire_.setProcessChannelMode(QProcess::MergedChannels);
            pipewire_.start("pipewire", {});
            if (!pipewire_.waitForStarted() ||
                !QTest::qWaitFor([&] { return QFile::exists(dir + "/pipewire-0"); }, 10000))
                return false;
            wireplumber_.setProcessEnvironment(env);
            wireplumber_.setStandardOutputFile(dir + "/wireplumber.log");
            wireplumber_.setProcessChannelMode(QProcess::MergedChannels);
            wireplumber_.start("wireplumber", {});
            if (!wireplumber_.waitForStarted())
                return false;
        }
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress_);
        process_.setProcessEnvironment(env);
        process_.setStandardOutputFile(dir + "/pipewire-pulse.log", QIODevice::Append);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        if (!startServer("pipewire-pulse", {}))
            return false;
        // The pulse server answers before its modules' devices are there and before the
        // session manager has chosen a default among them.
        const QByteArray client = qgetenv("PULSE_SERVER");
        pointAt(socket());
        const bool ready = QTest::qWaitFor([&] { return devicesReady(); }, 20000);
        qputenv("PULSE_SERVER", client);
        return ready;
    }

    // Every device the modules name is listed, and a default output is chosen when there is one.
    bool devicesReady() const
    {
        const QString listed = QString::fromStdString(test::pactl({"list", "short", "sinks"}).value_or("") + "\n" +
                                                      test::pactl({"list", "short", "sources"}).value_or(""));
        bool anySink = false;
        for (const QString& module : modules_) {
            const auto name = QRegularExpression("(sink|source)_name=(\\S+)").match(module);
            if (!name.hasMatch())
                continue;
            anySink = anySink || name.captured(1) == "sink";
            if (!listed.contains("\t" + name.captured(2) + "\t"))
                return false;
        }
        return !anySink || !test::pactl({"get-default-sink"}).value_or("").empty();
    }

    // Starts the server process; whether it answers at its socket in time.
    bool startServer(const QString& program, const QStringList& arguments)
    {
        process_.start(program, arguments);
        const QByteArray client = qgetenv("PULSE_SERVER");
        pointAt(socket());
        const bool up =
            process_.waitForStarted() && QTest::qWaitFor([] { return test::pactl({"info"}).has_value(); }, 20000);
        qputenv("PULSE_SERVER", client);
        return up;
    }

    // The pulse server's configuration: its socket, and the modules loaded at each start.
    // PipeWire has no null source: a null sink of the class of a source stands in for one.
    void writePipeWireConfig()
    {
        QDir(dir_.path()).mkpath("config/pipewire");
        QDir(dir_.path()).mkpath("config/wireplumber/main.lua.d");
        QDir(dir_.path()).mkpath("config/wireplumber/bluetooth.lua.d");
        QDir(dir_.path()).mkpath("state");
        QString commands;
        for (QString module : modules_) {
            if (module.startsWith("module-null-source "))
                module = "module-null-sink media.class=Audio/Source/Virtual " +
                    module.mid(int(std::strlen("module-null-source "))).replace("source_name=", "sink_name=");
            commands += "    { cmd = \"load-module\" args = \"" + module + "\" }\n";
        }
        QFile pulse(dir_.path() + "/config/pipewire/pipewire-pulse.conf");
        pulse.open(QIODevice::WriteOnly);
        pulse.write(("context.spa-libs = {\n"
                     "    audio.convert.* = audioconvert/libspa-audioconvert\n"
                     "    support.* = support/libspa-support\n"
                     "}\n"
                     "context.modules = [\n"
                     "    { name = libpipewire-module-rt args = { nice.level = -11 } flags = [ ifexists nofail ] }\n"
                     "    { name = libpipewire-module-protocol-native }\n"
                     "    { name = libpipewire-module-client-node }\n"
                     "    { name = libpipewire-module-adapter }\n"
                     "    { name = libpipewire-module-metadata }\n"
                     "    { name = libpipewire-module-protocol-pulse args = { } }\n"
                     "]\n"
                     "pulse.cmd = [\n" +
                     commands +
                     "]\n"
                     "pulse.properties = {\n"
                     "    server.address = [ \"unix:" +
                     socket() +
                     "\" ]\n"
                     "}\n")
                        .toUtf8());
        QFile main(dir_.path() + "/config/wireplumber/main.lua.d/51-orvane-test.lua");
        main.open(QIODevice::WriteOnly);
        main.write("alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n");
        QFile bluetooth(dir_.path() + "/config/wireplumber/bluetooth.lua.d/51-orvane-test.lua");
        bluetooth.open(QIODevice::WriteOnly);
        bluetooth.write("bluez_monitor.enabled = false\n");
    }

    bool onPipeWire_ = testOnPipeWire();
    QProcess bus_, pipewire_, wireplumber_;
    QString busAddress_;
    QStringList modules_;
    QTemporaryDir dir_;
    QByteArray previous_;
    QProcess process_;
    bool paused_ = false;
};

} // namespace orvane::test
