#pragma once
// What the benchmarks that play to the test sound server share: the Qt application object the
// streams post to, child processes started and ended by their pid (a recorder on a sink's
// monitor, a reference player), a steady test announcement with no silence inside, and the
// holes (runs of digital silence) in a recording.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/base/Clock.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/platform/linux/PulseAudioHardware.h"
#include "Orvane/platform/linux/PulseOutputStream.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <numbers>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orvane::bench {

inline void coreApplication()
{
    static int argc = 1;
    static char name[] = "orvane-bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Runs the main loop, asleep between events, for `seconds` or until `until` holds (looked at
// ten times a second).
inline void runMainLoop(double seconds, const std::function<bool()>& until = {})
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    QTimer look;
    if (until) {
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (until())
                loop.quit();
        });
        look.start(100);
    }
    loop.exec();
}

// A child process started from an argv (no shell), stdout optionally into a pipe we read.
struct Child {
    pid_t pid = 0;
    int out = -1;

    static std::optional<Child> spawn(const std::vector<std::string>& args, bool readOutput, bool ownGroup = false)
    {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int ends[2] = {-1, -1};
        if (readOutput && ::pipe(ends) != 0)
            return std::nullopt;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (readOutput) {
            posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, ends[0]);
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (ownGroup) {
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        Child child;
        const int failed = posix_spawnp(&child.pid, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (readOutput)
            ::close(ends[1]);
        if (failed != 0) {
            if (readOutput)
                ::close(ends[0]);
            return std::nullopt;
        }
        child.out = ends[0];
        return child;
    }

    // Waits for the end; the child's CPU seconds (user + system).
    double wait()
    {
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        pid = 0;
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }

    void end(bool group = false)
    {
        if (pid <= 0)
            return;
        ::kill(group ? -pid : pid, SIGTERM);
        wait();
    }
};

// parec on a sink's monitor, mono float at 48 kHz, gathered on a thread of its own. The
// recorder asks for a deep buffer by default: on PipeWire a record stream's latency request
// sets how often the sink's graph runs, and a 20 ms recorder ran it in 10.7 ms cycles whatever
// its player asked for, so the recorder and not the player chose how fragile the sink was.
class MonitorRecording {
public:
    static constexpr int kLatencyMs = 200;
    explicit MonitorRecording(const std::string& sink, int latencyMs = kLatencyMs)
    {
        auto child = Child::spawn({"parec", "-d", sink + ".monitor", "--format=float32le", "--rate=48000",
                                   "--channels=1", "--raw", "--latency-msec=" + std::to_string(latencyMs)},
                                  true);
        if (!child)
            return;
        child_ = *child;
        file_ = ::fdopen(child_.out, "r");
        reader_ = std::thread([this] {
            std::vector<float> block(4800);
            for (;;) {
                const std::size_t n = std::fread(block.data(), sizeof(float), block.size(), file_);
                if (n == 0)
                    break;
                std::lock_guard lock(mutex_);
                samples_.insert(samples_.end(), block.begin(), block.begin() + long(n));
            }
        });
    }
    ~MonitorRecording() { finish(); }

    bool running() const { return child_.pid > 0; }
    // Samples heard so far, and a copy of some of them, while it records.
    std::size_t heard() const
    {
        std::lock_guard lock(mutex_);
        return samples_.size();
    }
    std::vector<float> slice(std::size_t from, std::size_t to) const
    {
        std::lock_guard lock(mutex_);
        to = std::min(to, samples_.size());
        return {samples_.begin() + long(std::min(from, to)), samples_.begin() + long(to)};
    }
    // Ends the recorder; what it heard.
    const std::vector<float>& finish()
    {
        if (child_.pid > 0) {
            ::kill(child_.pid, SIGTERM);
            if (reader_.joinable())
                reader_.join();
            child_.wait();
            std::fclose(file_);
        }
        return samples_;
    }

private:
    Child child_;
    FILE* file_ = nullptr;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<float> samples_;
};

// A steady program with no silence inside: a 440 Hz tone under a slow 3 Hz swell, at about
// -16 dBFS peak, the same on both channels.
inline AudioBuffer steadyAnnouncement(double seconds)
{
    AudioBuffer buffer(kWorkingFormat, std::uint32_t(seconds * 48000));
    for (std::uint32_t c = 0; c < 2; ++c) {
        auto samples = buffer.channel(c);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double t = double(i) / 48000;
            samples[i] = float(0.16 * (0.75 + 0.25 * std::sin(2 * std::numbers::pi * 3 * t)) *
                               std::sin(2 * std::numbers::pi * 440 * t));
        }
    }
    return buffer;
}

struct Holes {
    int count = 0;
    double longestMs = 0;
    double totalMs = 0;
    std::vector<double> at; // seconds into the recording
};

// Runs of at least `minimumMs` of digital silence between the first and the last sound.
inline Holes holesIn(const std::vector<float>& samples, double minimumMs = 3)
{
    Holes holes;
    std::size_t first = 0, last = samples.size();
    while (first < samples.size() && samples[first] == 0.0f)
        ++first;
    while (last > first && samples[last - 1] == 0.0f)
        --last;
    const auto minimum = std::size_t(minimumMs * 48);
    std::size_t run = 0;
    for (std::size_t i = first; i <= last; ++i) {
        if (i < last && samples[i] == 0.0f) {
            ++run;
            continue;
        }
        if (run >= minimum) {
            ++holes.count;
            const double ms = double(run) / 48;
            holes.longestMs = std::max(holes.longestMs, ms);
            holes.totalMs += ms;
            holes.at.push_back(double(i - run) / 48000);
        }
        run = 0;
    }
    return holes;
}

// The test server's PA sink as the device layer sees it (it may take a moment to appear).
template <class Hardware> std::optional<AudioDevice> findSink(Hardware& hardware, const std::string& uid)
{
    for (int i = 0; i < 100; ++i) {
        if (auto device = AudioDevice::find(hardware, uid))
            return device;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// A steady announcement of `seconds` in memory and as a float WAV file, and an engine pinned to
// the test server's PA sink; `why` says what is missing when it is not ready.
struct EngineOnTestSink {
    explicit EngineOnTestSink(double seconds)
        : announcement(std::make_shared<const AudioBuffer>(steadyAnnouncement(seconds))),
          file(dir.path().toStdString() + "/announcement.wav")
    {
        coreApplication();
        if (!AudioFileWriter::write(*announcement, file, AudioFileWriter::FileType::wavFloat32)) {
            why = "could not write the announcement file";
            return;
        }
        hardware = PulseAudioHardware::connect();
        auto output = PulseOutputStream::connect();
        const auto pa = hardware ? findSink(*hardware, "orvane_test_pa") : std::nullopt;
        if (!pa || !output) {
            why = "the test PA sink is not there";
            return;
        }
        engine = std::make_unique<PAEngine>(*hardware, std::move(output), clock, executor);
        ProcessingChain chain = ProcessingChain::flat();
        chain.compressor.enabled = false;
        chain.limiterCeilingDB = 0;
        engine->setChain(chain);
        if (!engine->pin(*pa))
            why = "the engine did not start on the test PA sink";
    }

    // Plays the announcement; `ended` is set when the engine reports its end.
    void play(const std::string& title, bool& ended)
    {
        engine->onPlaybackEnded = [this, &ended](const PlayRequest&, PlayOutcome) {
            ended = true;
            if (quitWait_)
                quitWait_();
        };
        PlayRequest request;
        request.title = title;
        request.buffer = announcement;
        request.trigger = PlayTrigger::manual;
        engine->play(request);
    }

    // Runs the main loop until the play started last has ended, or for `seconds` at most. The
    // end itself quits the loop: nothing in this process wakes to look for it.
    void runUntilEnded(double seconds, const bool& ended)
    {
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        quitWait_ = [&loop] { loop.quit(); };
        if (!ended)
            loop.exec();
        quitWait_ = nullptr;
    }

    QTemporaryDir dir;
    std::shared_ptr<const AudioBuffer> announcement;
    std::string file;
    SystemClock clock;
    QtMainExecutor executor;
    std::unique_ptr<PulseAudioHardware> hardware;
    std::unique_ptr<PAEngine> engine;
    std::string why;

private:
    std::function<void()> quitWait_;
};

// CPU seconds this process has used, every thread.
inline double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace orvane::bench
