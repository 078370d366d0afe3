// The window monkey: the whole program (its own composition, on simulated devices, a real library
// in a private folder, offscreen) with a seeded random operator at its window for a set time.
// It fails, printing the seed and the last actions, when the program crashes, a sanitizer
// reports, an assertion fails, the main thread serves no event for the watchdog's limit, or the
// program ends before the operator ends the run.
//
//   orvane_monkey [--seconds N] [--seed N] [--hang-seconds N] [--keep] [--trace]
//
// ORVANE_MONKEY_SEED repeats a seed; without one each run takes a fresh seed.

#include "ActionLog.h"
#include "HangWatchdog.h"
#include "RandomOperator.h"

#include "tests/app/WavTone.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

// The program's own entry (Orvane/main.cpp, compiled into this executable under this name).
int orvaneProgramMain(int argc, char** argv);

// The sanitizers' settings unless the environment sets others: every finding ends the run;
// leaks are not checked (the toolkit's own caches and the program's process-long objects would
// drown them).
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:handle_abort=1:abort_on_error=0:detect_stack_use_after_return=0";
}
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

using namespace orvane::monkey;
namespace fs = std::filesystem;

namespace {

struct Run {
    RandomOperator::Setup setup;
    HangWatchdog* watchdog = nullptr;
    bool ended = false;
};
Run run;

// Starts the operator once the program has made its application object.
void startOperator()
{
    auto setup = run.setup;
    setup.beat = [] {
        if (run.watchdog)
            run.watchdog->beat();
    };
    auto* op = new RandomOperator(setup, QCoreApplication::instance());
    QObject::connect(op, &QObject::destroyed, [op] { run.ended = op->endedTheRun(); });
    // The watchdog's beat also comes from a timer of its own, so long waits of the operator count.
    auto* beat = new QTimer(QCoreApplication::instance());
    QObject::connect(beat, &QTimer::timeout, [] {
        if (run.watchdog)
            run.watchdog->beat();
    });
    beat->start(100);
    op->start();
}
Q_COREAPP_STARTUP_FUNCTION(startOperator)

void onDeath()
{
    ActionLog::shared().dump(2, "FAILED: the sanitizer's report is above");
}

void onFatalSignal(int number)
{
    ActionLog::shared().dump(2, "FAILED: a fatal signal");
    std::signal(number, SIG_DFL);
    ::raise(number);
}

// A 16-bit WAV tone.
void writeTone(const fs::path& file, int rate, int channels, double seconds, double frequency)
{
    std::ofstream(file, std::ios::binary)
        << orvane::test::wavTone(rate, channels, static_cast<std::uint32_t>(rate * seconds), frequency, 9000);
}

// The files the operator picks in an open panel: tones of a few kinds, a file that is no audio
// and an empty one.
QStringList makeFiles(const fs::path& folder)
{
    fs::create_directories(folder);
    writeTone(folder / "Doors open.wav", 48000, 1, 0.4, 440);
    writeTone(folder / "Last call stereo.wav", 44100, 2, 1.2, 660);
    writeTone(folder / "Très court ✓.wav", 22050, 1, 0.05, 880);
    std::ofstream(folder / "not audio.wav", std::ios::binary) << "RIFF\x10\0\0\0WAVEjunkjunkjunk";
    std::ofstream(folder / "empty.wav", std::ios::binary);
    QStringList files;
    for (const auto& entry : fs::directory_iterator(folder))
        files << QString::fromStdString(entry.path().string());
    files.sort();
    return files;
}

void setEnv(const char* name, const fs::path& value)
{
    ::setenv(name, value.c_str(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 30;
    int hangSeconds = 10;
    bool keep = false;
    std::uint64_t seed = std::random_device()();
    if (const char* s = std::getenv("ORVANE_MONKEY_SEED"); s && *s)
        seed = std::strtoull(s, nullptr, 10);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--hang-seconds" && i + 1 < argc)
            hangSeconds = std::atoi(argv[++i]);
        else if (arg == "--keep")
            keep = true;
        else if (arg == "--trace")
            run.setup.trace = true;
        else {
            std::fprintf(stderr, "usage: %s [--seconds N] [--seed N] [--hang-seconds N] [--keep] [--trace]\n", argv[0]);
            return 2;
        }
    }
    ActionLog::shared().setSeed(seed);
    std::printf("monkey: seed %llu, %.0f s\n", static_cast<unsigned long long>(seed), seconds);
    std::fflush(stdout);

#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(onDeath);
#else
    for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(number, onFatalSignal);
#endif
    (void)onDeath;
    (void)onFatalSignal;

    // A home of its own: settings, the library, the runtime folder; no session bus and no sound
    // server reach it.
    char pattern[] = "/tmp/orvane-monkey-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path home = made;
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    fs::create_directories(home / "saved");
    setEnv("HOME", home);
    setEnv("XDG_CONFIG_HOME", home / ".config");
    setEnv("XDG_DATA_HOME", home / ".local/share");
    setEnv("XDG_CACHE_HOME", home / ".cache");
    setEnv("XDG_STATE_HOME", home / ".local/state");
    setEnv("XDG_RUNTIME_DIR", home / "run");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-bus").string()).c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + (home / "no-sound-server").string()).c_str(), 1);
    ::setenv("ORVANE_SIMULATED", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("ORVANE_START_LIVE");

    run.setup.seed = seed;
    run.setup.runFor = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    run.setup.audioFiles = makeFiles(home / "files");
    run.setup.outputFolder = QString::fromStdString((home / "saved").string());

    const auto started = std::chrono::steady_clock::now();
    int code = 0;
    {
        HangWatchdog watchdog(std::chrono::seconds(hangSeconds),
                              std::chrono::seconds(static_cast<long long>(seconds) + 120));
        run.watchdog = &watchdog;
        char name[] = "Orvane";
        char* programArgs[] = {name, nullptr};
        code = orvaneProgramMain(1, programArgs);
        run.watchdog = nullptr;
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!keep) {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    } else {
        std::printf("monkey: the run's files stay in %s\n", home.c_str());
    }
    if (!run.ended || code != 0) {
        ActionLog::shared().dump(
            2, ("FAILED: the program ended before the run did (exit code " + std::to_string(code) + ")").c_str());
        return 1;
    }
    std::printf("monkey: seed %llu, %llu actions in %.0f s, no finding\n", static_cast<unsigned long long>(seed),
                static_cast<unsigned long long>(ActionLog::shared().count()), took);
    return 0;
}
