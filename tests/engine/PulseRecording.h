#pragma once
// Records what a sink of the test sound server plays (parec on its monitor source), as
// 48 kHz float stereo, and waits on the Qt event loop.

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace orvane::test {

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

class SinkRecording {
public:
    explicit SinkRecording(const std::string& sink)
    {
        process_.start("parec",
                       {"-d", QString::fromStdString(sink + ".monitor"), "--format=float32le", "--rate=48000",
                        "--channels=2", "--raw", "--latency-msec=20"});
    }
    ~SinkRecording()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    bool started() { return process_.waitForStarted(); }
    // Stops recording; the left channel of what was recorded.
    std::vector<float> stop()
    {
        process_.terminate();
        process_.waitForFinished();
        const QByteArray bytes = process_.readAllStandardOutput();
        std::vector<float> left;
        for (std::size_t i = 0; i + 1 < std::size_t(bytes.size()) / sizeof(float); i += 2) {
            float s = 0;
            std::memcpy(&s, bytes.data() + i * sizeof(float), sizeof(float));
            left.push_back(s);
        }
        return left;
    }

private:
    QProcess process_;
};

} // namespace orvane::test
