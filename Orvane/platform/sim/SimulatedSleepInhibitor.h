#pragma once
// A sleep inhibitor that grants or refuses as a test says and counts what was asked of it.

#include "Orvane/platform/SleepInhibitor.h"

namespace orvane {

class SimulatedSleepInhibitor final : public SleepInhibitor {
public:
    bool grants = true;
    int acquireCalls = 0;
    int releaseCalls = 0;

    bool acquire() override
    {
        ++acquireCalls;
        if (!held_)
            held_ = grants;
        return held_;
    }
    void release() override
    {
        ++releaseCalls;
        held_ = false;
    }
    bool isHeld() const override { return held_; }

private:
    bool held_ = false;
};

} // namespace orvane
