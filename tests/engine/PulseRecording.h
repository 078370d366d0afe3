#pragma once
// Records what a sink of the test sound server plays (parec on its monitor source), as
// 48 kHz float stereo.

#include "platform/PulseTestServer.h"

#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cmath>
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
    // Waits until the server hands the recording sound (silence counts): from then on what the
    // sink plays is recorded. Under load parec can take a while to get there.
    bool flowing(int milliseconds = 10000)
    {
        return waitUntil(
            [&] {
                take();
                return !bytes_.isEmpty();
            },
            milliseconds);
    }
    // Waits until the recording holds `seconds` from its first sample louder than `threshold`:
    // a sink's sound reaches its monitor's recording later than the player finishes with it.
    bool holds(double seconds, float threshold = 0.02f, int milliseconds = 10000)
    {
        return waitUntil(
            [&] {
                take();
                const auto left = leftOf(bytes_);
                const auto onset =
                    std::find_if(left.begin(), left.end(), [&](float s) { return std::fabs(s) > threshold; });
                return onset != left.end() && double(left.end() - onset) >= seconds * 48000;
            },
            milliseconds);
    }
    // Stops recording; the left channel of what was recorded.
    std::vector<float> stop()
    {
        process_.terminate();
        process_.waitForFinished();
        take();
        return leftOf(bytes_);
    }

private:
    void take() { bytes_ += process_.readAllStandardOutput(); }
    static std::vector<float> leftOf(const QByteArray& bytes)
    {
        std::vector<float> left;
        for (std::size_t i = 0; i + 1 < std::size_t(bytes.size()) / sizeof(float); i += 2) {
            float s = 0;
            std::memcpy(&s, bytes.data() + i * sizeof(float), sizeof(float));
            left.push_back(s);
        }
        return left;
    }

    QProcess process_;
    QByteArray bytes_;
};

} // namespace orvane::test
