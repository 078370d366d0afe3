#pragma once
// ProcessRunner over QProcess; usable on any thread (it needs no event loop).

#include "Orvane/platform/ProcessRunner.h"

namespace orvane {

class QtProcessRunner final : public ProcessRunner {
public:
    ProcessResult run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) override;
};

} // namespace orvane
