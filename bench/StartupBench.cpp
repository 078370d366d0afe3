// Start to first window, measured from outside: the application (`Orvane` beside this program)
// started offscreen on a library it has opened before, from the start of its process until its
// main window has painted for the first time (ORVANE_ANNOUNCE_FIRST_PAINT=1 makes it say so on
// stderr); beside it, in the same run and turn about, a bare Qt main window of the same size
// (`orvane_bare_window`). Each start is wall-clock time of the whole process, so the turns
// alternate and the figures are the minimum, median and maximum of ORVANE_STARTUP_ROUNDS
// rounds (11 unless set). Goal: within 3 times the bare window ("x_bare", the ratio of the
// medians; "x_bare_min"/"x_bare_max" the rounds' own ratios; "x_bare_cpu" the same of the
// processor time used until the first paint). A first start of each, which makes the library,
// is not counted. ORVANE_STARTUP_EARLIER=<path of another build's Orvane> measures that program
// too, in the same turns ("earlier_ms", "earlier_x_bare", "earlier_cpu_ms"): a change's before
// and after side by side in one run.

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path programFolder()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// The environment of a start: this one, offscreen, with a home and runtime folder of its own so
// that no other instance answers and the library is the benchmark's.
std::vector<std::string> startEnvironment(const fs::path& home)
{
    std::vector<std::string> out;
    const std::vector<std::string> replaced{
        "QT_QPA_PLATFORM", "HOME",           "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME",
        "XDG_DATA_HOME",   "XDG_CACHE_HOME", "XDG_STATE_HOME",  "ORVANE_ANNOUNCE_FIRST_PAINT"};
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (std::ranges::find(replaced, name) == replaced.end())
            out.push_back(entry);
    }
    out.push_back("QT_QPA_PLATFORM=offscreen");
    out.push_back("HOME=" + home.string());
    out.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
    out.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    out.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
    out.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
    out.push_back("XDG_STATE_HOME=" + (home / ".local/state").string());
    out.push_back("ORVANE_ANNOUNCE_FIRST_PAINT=1");
    return out;
}

// Processor time (all threads, user and system) a live process has used so far, ms.
double processorMilliseconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14)
            ticks += std::stod(field);
    return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

struct Start {
    double wallMs = -1; // -1: it ended or took more than a minute
    double processorMs = -1;
};

// From the start of the process until it printed "first paint": the time that took and the
// processor time it used meanwhile. The process is ended afterwards either way.
Start startToFirstPaint(const fs::path& program, const std::vector<std::string>& environment)
{
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> env;
    for (const auto& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    const std::string path = program.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    Start result;
    double& ms = result.wallMs;
    if (spawned == 0) {
        std::string seen;
        const auto limit = start + std::chrono::seconds(60);
        while (ms < 0 && Clock::now() < limit) {
            pollfd p{err[0], POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(err[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            seen.append(buffer, std::size_t(n));
            if (seen.find("first paint\n") != std::string::npos) {
                ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                result.processorMs = processorMilliseconds(pid);
            }
        }
        ::kill(pid, SIGTERM);
        // The quit routine's lines are read and dropped; a process that does not end is killed.
        const auto end = Clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            pollfd p{err[0], POLLIN, 0};
            char buffer[4096];
            if (::poll(&p, 1, 20) > 0 && ::read(err[0], buffer, sizeof buffer) <= 0)
                ::usleep(20000);
        }
    }
    ::close(err[0]);
    return result;
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(std::vector<double> v)
{
    std::ranges::sort(v);
    if (v.empty())
        return {};
    const std::size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {v.front(), median, v.back()};
}

void BM_StartToFirstWindow(benchmark::State& state)
{
    const fs::path folder = programFolder();
    const fs::path app = folder / "Orvane";
    const fs::path bare = folder / "orvane_bare_window";
    std::error_code ec;
    if (!fs::exists(app, ec) || !fs::exists(bare, ec)) {
        state.SkipWithError("Orvane or orvane_bare_window is not beside the benchmark program");
        return;
    }
    int rounds = 11;
    if (const char* set = std::getenv("ORVANE_STARTUP_ROUNDS"); set && std::atoi(set) > 0)
        rounds = std::atoi(set);
    QTemporaryDir home;
    const fs::path homePath = home.path().toStdString();
    fs::create_directories(homePath / "run", ec);
    ::chmod((homePath / "run").c_str(), 0700);
    const auto environment = startEnvironment(homePath);
    fs::path earlier;
    if (const char* set = std::getenv("ORVANE_STARTUP_EARLIER"); set && *set) {
        earlier = set;
        if (!fs::exists(earlier, ec)) {
            state.SkipWithError("ORVANE_STARTUP_EARLIER names no program");
            return;
        }
    }

    std::vector<double> appMs, bareMs, ratios, appCpu, bareCpu, earlierMs, earlierRatios, earlierCpu;
    for (auto _ : state) {
        // The first start of each makes the library and warms the file cache.
        if (startToFirstPaint(app, environment).wallMs < 0 || startToFirstPaint(bare, environment).wallMs < 0 ||
            (!earlier.empty() && startToFirstPaint(earlier, environment).wallMs < 0)) {
            state.SkipWithError("a first start did not paint its window");
            return;
        }
        for (int round = 0; round < rounds; ++round) {
            const Start b = startToFirstPaint(bare, environment);
            const Start a = startToFirstPaint(app, environment);
            if (a.wallMs < 0 || b.wallMs < 0) {
                state.SkipWithError("a start did not paint its window");
                return;
            }
            appMs.push_back(a.wallMs);
            bareMs.push_back(b.wallMs);
            ratios.push_back(a.wallMs / b.wallMs);
            appCpu.push_back(a.processorMs);
            bareCpu.push_back(b.processorMs);
            if (!earlier.empty()) {
                const Start e = startToFirstPaint(earlier, environment);
                if (e.wallMs < 0) {
                    state.SkipWithError("the earlier program did not paint its window");
                    return;
                }
                earlierMs.push_back(e.wallMs);
                earlierRatios.push_back(e.wallMs / b.wallMs);
                earlierCpu.push_back(e.processorMs);
            }
        }
    }
    const Spread a = spreadOf(appMs), b = spreadOf(bareMs), r = spreadOf(ratios);
    const Spread ac = spreadOf(appCpu), bc = spreadOf(bareCpu);
    state.counters["app_ms"] = a.median;
    state.counters["app_ms_min"] = a.min;
    state.counters["app_ms_max"] = a.max;
    state.counters["bare_ms"] = b.median;
    state.counters["bare_ms_min"] = b.min;
    state.counters["bare_ms_max"] = b.max;
    state.counters["x_bare"] = a.median / b.median;
    state.counters["x_bare_min"] = r.min;
    state.counters["x_bare_max"] = r.max;
    // The processor time both used until their first paint (all threads): steadier than the
    // time on a busy machine.
    state.counters["app_cpu_ms"] = ac.median;
    state.counters["bare_cpu_ms"] = bc.median;
    state.counters["x_bare_cpu"] = ac.median / bc.median;
    if (!earlier.empty()) {
        const Spread e = spreadOf(earlierMs), er = spreadOf(earlierRatios), ec = spreadOf(earlierCpu);
        state.counters["earlier_ms"] = e.median;
        state.counters["earlier_ms_min"] = e.min;
        state.counters["earlier_ms_max"] = e.max;
        state.counters["earlier_x_bare"] = e.median / b.median;
        state.counters["earlier_x_bare_min"] = er.min;
        state.counters["earlier_x_bare_max"] = er.max;
        state.counters["earlier_cpu_ms"] = ec.median;
    }
}
BENCHMARK(BM_StartToFirstWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
