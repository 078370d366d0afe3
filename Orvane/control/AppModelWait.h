#pragma once
// The wait for the application object before an action runs: up to 100 tries, 100 ms apart on
// the main executor, so an action started while the application launches runs once it is
// there; after the 100th failed try and its pause, the action is refused as not ready.
// Cancelling (the caller went away) ends the wait with nothing called. Main thread.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/control/ControlModel.h"

#include <functional>
#include <memory>

namespace orvane {

class AppModelWait {
public:
    static constexpr int kTries = 100;
    static constexpr Milliseconds kPause{100};

    // Called once: with the object, or with null when it did not come.
    using Done = std::function<void(ControlModel* model)>;

    // Starts at once (the first try runs now, synchronously).
    AppModelWait(MainExecutor& executor, ModelProvider model, Done done);
    ~AppModelWait();
    AppModelWait(const AppModelWait&) = delete;
    AppModelWait& operator=(const AppModelWait&) = delete;

    void cancel();
    bool finished() const { return finished_; }
    int tries() const { return tries_; }

private:
    void attempt();

    MainExecutor& executor_;
    ModelProvider model_;
    Done done_;
    int tries_ = 0;
    bool finished_ = false;
    std::optional<TaskId> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvane
