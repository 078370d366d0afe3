#pragma once
// ProcessRunner over QProcess; usable on any thread (it needs no event loop). The child runs
// in a process group of its own, so a time-out ends its children as well.

#include "Orvane/platform/ProcessRunner.h"

namespace orvane {

class QtProcessRunner final : public ProcessRunner {
public:
    using ProcessRunner::run;
    ProcessResult run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                      const ProcessOptions& options) override;
};

} // namespace orvane
