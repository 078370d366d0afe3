/*
 * Keeps one context on a threaded main loop and turns its events into one-shot callbacks. An
 * opening stores what it waits for here: a request for readiness, a deadline and a lookup. The
 * loop's thread takes a stored callback out before running it, so it runs at most once, and
 * cancelling clears what is stored. The owner's thread and the loop's thread share these fields
 * under the loop's lock, and begin has to succeed before the other steps can use the loop.
 */
#include "Orvane/platform/linux/PulseStreamConnection.h"

#include "Orvane/platform/linux/RealtimePriority.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace orvane {
namespace {

// libpulse counts in microseconds: 2000 ms becomes 2,000,000.
constexpr pa_usec_t kDeadlineUsec = pa_usec_t(PulseStreamConnection::kDeadline.count()) * 1000;

void failWith(std::string* why, std::string reason)
{
    if (why)
        *why = std::move(reason);
}

struct StreamLoopThread {
    pa_threaded_mainloop* loop;
    pid_t tid = 0;
};

// Runs on the loop's thread, the only place where gettid gives that thread's id; the signal then
// wakes raiseLoopToRealtime.
void noteStreamLoopThread(pa_mainloop_api*, void* user)
{
    auto* found = static_cast<StreamLoopThread*>(user);
    found->tid = pid_t(::syscall(SYS_gettid));
    PulseStreamConnection::signal(found->loop);
}

} // namespace

PulseStreamConnection::~PulseStreamConnection()
{
    // After an earlier close the loop is null, so this second call does nothing.
    close([] {});
}

void PulseStreamConnection::contextState(pa_context* context, void* self)
{
    auto* c = static_cast<PulseStreamConnection*>(self);
    signal(c->loop_);
    // A change that nobody waits for, or that comes from a context since replaced, must not answer
    // the current request.
    if (!c->whenReady_ || context != c->context_)
        return;
    const auto state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) {
        // The request is taken out before it runs, because it may call whenReady again and store a
        // new one. The explicit null is needed since a moved-from std::function is left in an
        // unspecified state.
        auto then = std::move(c->whenReady_);
        c->whenReady_ = nullptr;
        then(state == PA_CONTEXT_READY);
    }
}

void PulseStreamConnection::deadlinePassed(pa_mainloop_api* api, pa_time_event* event, const struct timeval*,
                                           void* self)
{
    auto* c = static_cast<PulseStreamConnection*>(self);
    if (event != c->deadline_)
        return;
    api->time_free(event);
    c->deadline_ = nullptr;
    // Both fields are cleared before the call, so the callback can arm a new deadline without it
    // being wiped afterwards.
    auto expired = std::move(c->expired_);
    c->expired_ = nullptr;
    if (expired)
        expired();
}

bool PulseStreamConnection::beginContext(std::string* why)
{
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), name_);
    if (!context_) {
        failWith(why, "no sound-server context");
        return false;
    }
    // Set before connecting, so that no state change is missed.
    pa_context_set_state_callback(context_, &PulseStreamConnection::contextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        failWith(why, pa_strerror(pa_context_errno(context_)));
        return false;
    }
    return true;
}

void PulseStreamConnection::dropContext()
{
    if (!context_)
        return;
    // The callback comes off first: disconnecting changes the state, and that must not reach
    // contextState as if the server had failed.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

bool PulseStreamConnection::begin(std::string* why)
{
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) {
        failWith(why, "no main loop");
        return false;
    }
    if (pa_threaded_mainloop_start(loop_) < 0) {
        failWith(why, "the main loop did not start");
        return false;
    }
    // The loop's thread is already running, so from here the context may be touched only under the
    // lock.
    Locked locked(*this);
    return beginContext(why);
}

void PulseStreamConnection::whenReady(std::function<void(bool)> then)
{
    // Cleared before a new context is begun, so a state change reported while connecting cannot
    // answer the old request; a connect that fails at once is answered below, by then(false)
    // alone.
    whenReady_ = nullptr;
    if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) {
        then(true);
        return;
    }
    // Only a missing, failed or ended context is replaced. One still connecting is kept, and
    // contextState answers the request when it settles.
    if (!context_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
        dropContext();
        if (!beginContext(nullptr)) {
            then(false);
            return;
        }
    }
    whenReady_ = std::move(then);
}

void PulseStreamConnection::cancelReady(bool dropUnready)
{
    whenReady_ = nullptr;
    if (dropUnready && context_ && pa_context_get_state(context_) != PA_CONTEXT_READY)
        dropContext();
}

void PulseStreamConnection::endLookup(bool cancel)
{
    if (!lookup_)
        return;
    if (cancel)
        pa_operation_cancel(lookup_);
    pa_operation_unref(lookup_);
    lookup_ = nullptr;
}

void PulseStreamConnection::cancelOpening()
{
    disarmDeadline();
    cancelReady(true);
    endLookup(true);
}

void PulseStreamConnection::armDeadline(std::function<void()> expired)
{
    disarmDeadline();
    struct timeval when;
    // pa_timeval_add changes `when` in place, turning the current time into the moment of expiry.
    pa_timeval_add(pa_gettimeofday(&when), kDeadlineUsec);
    auto* api = pa_threaded_mainloop_get_api(loop_);
    expired_ = std::move(expired);
    deadline_ = api->time_new(api, &when, &PulseStreamConnection::deadlinePassed, this);
}

void PulseStreamConnection::disarmDeadline()
{
    if (deadline_)
        pa_threaded_mainloop_get_api(loop_)->time_free(deadline_);
    deadline_ = nullptr;
    expired_ = nullptr;
}

void PulseStreamConnection::close(const std::function<void()>& whileLocked)
{
    // Joined while the loop's thread still exists, so the thread id handed to the helper stays
    // valid for as long as it is in use. This also comes before the lock is taken, so a slow
    // answer does not hold up the loop.
    if (realtime_.joinable())
        realtime_.join();
    if (!loop_)
        return;
    lock();
    whileLocked();
    whenReady_ = nullptr;
    // Lookup, deadline and context all belong to the loop, so they are let go before it is freed.
    endLookup(true);
    disarmDeadline();
    dropContext();
    unlock();
    // Stopping waits for the loop's thread to end, and that thread needs the lock to get there;
    // hence the unlock first.
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
}

OSStatus PulseStreamConnection::lastStatus() const
{
    if (!context_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
        return audioStatus::notRunning;
    return statusOf(pa_context_errno(context_));
}

OSStatus PulseStreamConnection::statusOf(int error)
{
    switch (error) {
    case PA_ERR_NOENTITY:
        return audioStatus::badDevice;
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_KILLED:
    case PA_ERR_TIMEOUT:
        return audioStatus::notRunning;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_INVALID:
        return audioStatus::illegalOperation;
    default:
        return audioStatus::unspecified;
    }
}

void PulseStreamConnection::raiseLoopToRealtime()
{
    if (realtimeAsked_ || !loop_)
        return;
    realtimeAsked_ = true;
    StreamLoopThread found{loop_};
    {
        Locked locked(*this);
        pa_mainloop_api_once(pa_threaded_mainloop_get_api(loop_), &noteStreamLoopThread, &found);
        // The wait gives up the lock so that the loop's thread can run the callback. Other events
        // signal the same loop, so the id is tested again after each wake-up; staying until it is
        // set also keeps `found` alive for the callback.
        while (found.tid == 0)
            pa_threaded_mainloop_wait(loop_);
    }
    // The id is captured by value, since `found` is gone once this function returns.
    realtime_ = std::thread([tid = found.tid] { raiseThreadToRealtime(tid); });
}

} // namespace orvane
