#pragma once
// For tests that run against the private sound server scripts/test starts: skip when it is
// not there, a Qt event loop for notifications, and pactl to change the server from outside.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::test {

// Whether this test runs against PipeWire's pulse server: CTest names the server of each copy
// of a sound server test in ORVANE_TEST_SOUND_SERVER (cmake/OrvaneHelpers.cmake).
inline bool testOnPipeWire()
{
    const char* server = std::getenv("ORVANE_TEST_SOUND_SERVER");
    return server && std::string_view(server) == "PipeWire";
}

// Whether the test server this test is meant for was started (scripts/pulse-env exports
// ORVANE_TEST_PULSE for PulseAudio, ORVANE_TEST_PIPEWIRE for PipeWire).
inline bool testPulseAvailable()
{
    return std::getenv(testOnPipeWire() ? "ORVANE_TEST_PIPEWIRE" : "ORVANE_TEST_PULSE") != nullptr;
}

inline QCoreApplication& coreApplication()
{
    static int argc = 1;
    static char name[] = "orvane-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

// Runs the event loop until `done` or `milliseconds` passed; whether it happened.
template <class F> bool waitUntil(F done, int milliseconds = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// Runs pactl with these arguments; its standard output, or nullopt when it failed.
inline std::optional<std::string> pactl(const QStringList& arguments)
{
    QProcess process;
    process.start("pactl", arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().trimmed().toStdString();
}

// Makes the sink the server's default output and waits until the server reports it so:
// PipeWire's session manager takes a new default a moment after the server confirmed it, and
// one taken later would undo what the test does next.
inline bool setDefaultSink(const std::string& name)
{
    return pactl({"set-default-sink", QString::fromStdString(name)}) &&
        waitUntil([&] { return pactl({"get-default-sink"}) == name; }, 20000);
}

// A null sink loaded for the length of a test.
class TestSink {
public:
    // `properties`: further "key=value" pairs for the sink, separated by blanks.
    TestSink(const std::string& name, const std::string& description, const std::string& properties = {})
    {
        auto module = pactl({"load-module", "module-null-sink", QString::fromStdString("sink_name=" + name),
                             QString::fromStdString("sink_properties=\"device.description=" + description +
                                                    (properties.empty() ? "" : " " + properties) + "\"")});
        // The server may list a new sink a moment after it loaded it (PipeWire does): loaded
        // means listed.
        if (module && waitUntil([&] { return sinkListed(name); }, 20000))
            module_ = *module;
        else if (module)
            pactl({"unload-module", QString::fromStdString(*module)});
    }
    ~TestSink() { unload(); }
    bool loaded() const { return !module_.empty(); }
    void unload()
    {
        if (!module_.empty())
            pactl({"unload-module", QString::fromStdString(module_)});
        module_.clear();
    }

private:
    static bool sinkListed(const std::string& name)
    {
        const auto sinks = pactl({"list", "short", "sinks"});
        if (!sinks)
            return false;
        // One line a sink: index, name, driver, format, state.
        for (const QString& line : QString::fromStdString(*sinks).split('\n'))
            if (line.section('\t', 1, 1).toStdString() == name)
                return true;
        return false;
    }

    std::string module_;
};

// parec on a sink's monitor, 32-bit float at 48 kHz. It writes to a file rather than a pipe: a
// test that blocks (waiting for a tool to finish, say) would leave a pipe unread, parec would
// stall and the server would drop what it recorded meanwhile.
class MonitorRecording {
public:
    explicit MonitorRecording(const std::string& sink, int channels = 2, const QString& channelMap = {})
        : channels_(std::size_t(channels)), path_(directory_.filePath("monitor.raw"))
    {
        QStringList arguments{"-d",
                              QString::fromStdString(sink + ".monitor"),
                              "--format=float32le",
                              "--rate=48000",
                              QString("--channels=%1").arg(channels),
                              "--raw",
                              "--latency-msec=20"};
        if (!channelMap.isEmpty())
            arguments << "--channel-map=" + channelMap;
        process_.setStandardOutputFile(path_);
        process_.start("parec", arguments);
    }
    // Started and delivering: the sink's monitor is running.
    bool started()
    {
        return process_.waitForStarted() && waitUntil([&] { return QFile(path_).size() > 0; }, 20000);
    }
    // Stops the recording; its samples, one vector a channel.
    std::vector<std::vector<float>> finish()
    {
        process_.terminate();
        process_.waitForFinished();
        return samples();
    }
    // What has been recorded so far, one vector a channel.
    std::vector<std::vector<float>> samples() const
    {
        QFile file(path_);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        std::vector<std::vector<float>> out(channels_);
        const std::size_t frameBytes = channels_ * sizeof(float);
        for (std::size_t at = 0; at + frameBytes <= std::size_t(bytes.size()); at += frameBytes)
            for (std::size_t c = 0; c < channels_; ++c) {
                float s = 0;
                std::memcpy(&s, bytes.data() + at + c * sizeof(float), sizeof(float));
                out[c].push_back(s);
            }
        return out;
    }
    std::string errors() { return process_.readAllStandardError().toStdString(); }

private:
    std::size_t channels_;
    QTemporaryDir directory_;
    QString path_;
    QProcess process_;
};

} // namespace orvane::test
