/*
 * Sets up, renews and closes a context on a threaded main loop, blocking the caller until the
 * outcome is known. Each wait follows one pattern: the caller holds the loop's lock, reads the
 * state, and sleeps in pa_threaded_mainloop_wait, which frees the lock meanwhile, until a callback
 * signals the loop. First connection and reconnection share the same connecting step, and
 * reconnection and closing share the same way of dropping a context.
 */
#include "Orvane/platform/linux/PulseThreadedContext.h"

#include <pulse/rtclock.h>

namespace orvane {

namespace {

void signalLoop(pa_context*, void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

// A timer's only task here is to end the wait; connectContext then reads the clock itself.
void wakeLoop(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

void fail(std::string* why, std::string reason)
{
    if (why)
        *why = std::move(reason);
}

// Loop locked and running: a new context on `loop`, connected to the session's server without
// starting one, waited for until ready, failed or past the deadline.
bool connectContext(pa_threaded_mainloop* loop, pa_context*& context, const char* name, std::string* why)
{
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), name);
    if (!context) {
        fail(why, "no sound-server context");
        return false;
    }
    pa_context_set_state_callback(context, &signalLoop, loop);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        fail(why, pa_strerror(pa_context_errno(context)));
        return false;
    }
    // An absolute time, so wake-ups along the way do not extend it: a connection begun at 100 s on
    // this clock is given up at 105 s.
    const pa_usec_t limit = pa_rtclock_now() + kContextConnectDeadline;
    // Without this timer a silent server would cause no event at all, and the wait below would not
    // return to check the limit.
    pa_time_event* timer = pa_context_rttime_new(context, limit, &wakeLoop, loop);
    bool ready = false;
    for (;;) {
        // The state is read before the first wait, because it may have changed already and that
        // signal would not come again.
        const auto state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            ready = true;
            break;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            fail(why, pa_strerror(pa_context_errno(context)));
            break;
        }
        if (pa_rtclock_now() >= limit) {
            fail(why, "the sound server does not answer");
            // Ends the attempt but leaves `context` set; dropContext releases it at the next
            // reconnect or at closing.
            pa_context_disconnect(context);
            break;
        }
        pa_threaded_mainloop_wait(loop);
    }
    if (timer)
        pa_threaded_mainloop_get_api(loop)->time_free(timer);
    return ready;
}

// Loop locked: drops the context without waiting for anything.
void dropContext(pa_context*& context)
{
    if (!context)
        return;
    // Taken off before disconnecting, so that this deliberate end does not signal the loop.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
}

} // namespace

bool connectThreadedContext(pa_threaded_mainloop*& loop, pa_context*& context, const char* name, std::string* why)
{
    loop = pa_threaded_mainloop_new();
    if (!loop) {
        fail(why, "no main loop");
        return false;
    }
    if (pa_threaded_mainloop_start(loop) < 0) {
        fail(why, "the main loop did not start");
        return false;
    }
    // The loop's thread runs from here on, so the context is made under the lock; a success
    // returns with it still held.
    pa_threaded_mainloop_lock(loop);
    if (connectContext(loop, context, name, why))
        return true;
    pa_threaded_mainloop_unlock(loop);
    return false;
}

bool contextReady(pa_context* context)
{
    return context && pa_context_get_state(context) == PA_CONTEXT_READY;
}

bool reconnectThreadedContext(pa_threaded_mainloop* loop, pa_context*& context, const char* name, std::string* why)
{
    dropContext(context);
    return connectContext(loop, context, name, why);
}

bool waitForStreamReady(pa_threaded_mainloop* loop, pa_stream* stream)
{
    for (;;) {
        const auto state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state))
            return false;
        // Any signal on the loop ends this wait, not just one from this stream, so the state is
        // read again each time.
        pa_threaded_mainloop_wait(loop);
    }
}

void closeThreadedContext(pa_threaded_mainloop*& loop, pa_context*& context, const std::function<void()>& whileLocked)
{
    if (!loop)
        return;
    pa_threaded_mainloop_lock(loop);
    whileLocked();
    // A null context is accepted here, which covers a loop that was made but never got one.
    dropContext(context);
    pa_threaded_mainloop_unlock(loop);
    // Called with the lock free, because it waits for the loop's thread, which needs the lock to
    // finish.
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
    loop = nullptr;
}

} // namespace orvane
