#pragma once
// A ProcessRunner that starts nothing: it records each argv and answers from a script
// (keyed by the program), or with "failed to start" for a program it does not know.

#include "Orvane/platform/ProcessRunner.h"

#include <functional>
#include <map>
#include <mutex>

namespace orvane {

class SimulatedProcessRunner final : public ProcessRunner {
public:
    using Script = std::function<ProcessResult(const std::vector<std::string>& argv)>;

    void script(const std::string& program, Script answer)
    {
        std::lock_guard lock(mutex_);
        scripts_[program] = std::move(answer);
    }
    std::vector<std::vector<std::string>> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The options of each call, in the order of calls().
    std::vector<ProcessOptions> options() const
    {
        std::lock_guard lock(mutex_);
        return options_;
    }

    using ProcessRunner::run;
    ProcessResult run(const std::vector<std::string>& argv, std::chrono::milliseconds,
                      const ProcessOptions& options) override
    {
        Script answer;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(argv);
            options_.push_back(options);
            if (!argv.empty())
                if (auto it = scripts_.find(argv.front()); it != scripts_.end())
                    answer = it->second;
        }
        if (!answer)
            return ProcessResult{ProcessResult::End::failedToStart, -1, {}, {}, "No such file or directory"};
        return answer(argv);
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, Script> scripts_;
    std::vector<std::vector<std::string>> calls_;
    std::vector<ProcessOptions> options_;
};

} // namespace orvane
