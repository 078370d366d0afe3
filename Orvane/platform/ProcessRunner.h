#pragma once
// Runs a child process from an argv (never a shell string) and waits for it, with a limit:
// a child that outlives its time-out is killed. Both output pipes are read while the child
// runs, so a child that writes much to either never stalls on a full pipe.

#include <chrono>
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

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // argv[0] is the program. Blocks the calling thread until the child ends or `timeout`
    // passes; no variant without a limit exists.
    virtual ProcessResult run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) = 0;
};

} // namespace orvane
