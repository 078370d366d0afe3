#pragma once
// Records what a sink of the test sound server plays (parec on its monitor source), as
// 48 kHz float stereo.

#include "platform/PulseTestServer.h"

#include <QProcess>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace orvane::test {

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
