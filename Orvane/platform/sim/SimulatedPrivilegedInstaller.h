#pragma once
// Records each privileged request and answers with the outcome the test set (success by
// default). Safe to call from a worker thread.

#include "Orvane/platform/PrivilegedInstaller.h"

#include <mutex>
#include <vector>

namespace orvane {

class SimulatedPrivilegedInstaller final : public PrivilegedInstaller {
public:
    void setOutcome(PrivilegedOutcome outcome)
    {
        std::lock_guard lock(mutex_);
        outcome_ = std::move(outcome);
    }
    std::vector<PrivilegedRequest> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    PrivilegedOutcome run(const PrivilegedRequest& request) override
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        return outcome_;
    }

private:
    mutable std::mutex mutex_;
    PrivilegedOutcome outcome_;
    std::vector<PrivilegedRequest> requests_;
};

} // namespace orvane
