/*
 * Tries the provider from inside the constructor, then reposts itself on the executor while the
 * answer is null. Success, the last pause and cancel() each set finished_ before anything else can
 * run, so done_ is called at most once.
 */
#include "Orvane/control/AppModelWait.h"

namespace orvane {

AppModelWait::AppModelWait(MainExecutor& executor, ModelProvider model, Done done)
    : executor_(executor), model_(std::move(model)), done_(std::move(done))
{
    attempt();
}

AppModelWait::~AppModelWait()
{
    cancel();
    *alive_ = false;
}

void AppModelWait::cancel()
{
    if (pending_)
        executor_.cancel(*pending_);
    pending_.reset();
    finished_ = true;
}

void AppModelWait::attempt()
{
    pending_.reset();
    if (finished_)
        return;
    ++tries_;
    if (ControlModel* m = model_ ? model_() : nullptr) {
        finished_ = true;
        done_(m);
        return;
    }
    // A task that still runs after the wait is destroyed finds this weak reference expired and
    // returns before touching any member.
    std::weak_ptr<bool> alive = alive_;
    const bool last = tries_ >= kTries;
    pending_ = executor_.postDelayed(kPause, [this, alive, last] {
        if (alive.expired())
            return;
        if (!last) {
            attempt();
            return;
        }
        pending_.reset();
        finished_ = true;
        done_(nullptr);
    });
}

} // namespace orvane
