#pragma once
// Runs a child process from an argv (never a shell string) and waits for it, with a limit:
// a child that outlives its time-out is killed together with everything it started (each
// child leads its own process group, and the whole group is killed). Both output pipes are
// read while the child runs, so a child that writes much to either never stalls on a full pipe.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane {

struct ProcessResult {
    enum class End { finished, crashed, timedOut, failedToStart };
    End end = End::failedToStart;
    int exitCode = -1; // finished only
    std::string standardOutput;
    std::string standardError;
    std::string errorText; // why it did not finish normally

    bool succeeded() const { return end == End::finished && exitCode == 0; }
};

struct ProcessOptions {
    std::filesystem::path workingDirectory; // empty: the caller's own
    bool discardStandardOutput = false;     // standard output to the null device, not a pipe

    bool operator==(const ProcessOptions&) const = default;
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // argv[0] is the program. Blocks the calling thread until the child ends or `timeout`
    // passes; no variant without a limit exists. Any thread.
    virtual ProcessResult run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                              const ProcessOptions& options) = 0;
    ProcessResult run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout)
    {
        return run(argv, timeout, ProcessOptions{});
    }
};

} // namespace orvane
