#include "Orvane/platform/linux/PulseThreadedContext.h"

namespace orvane {

namespace {

void signalLoop(pa_context*, void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

} // namespace

bool connectThreadedContext(pa_threaded_mainloop*& loop, pa_context*& context, const char* name, std::string* why)
{
    loop = pa_threaded_mainloop_new();
    if (!loop) {
        if (why)
            *why = "no main loop";
        return false;
    }
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), name);
    if (!context) {
        if (why)
            *why = "no sound-server context";
        return false;
    }
    pa_context_set_state_callback(context, &signalLoop, loop);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop) < 0) {
        if (why)
            *why = pa_strerror(pa_context_errno(context));
        return false;
    }
    pa_threaded_mainloop_lock(loop);
    for (;;) {
        const auto state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            if (why)
                *why = pa_strerror(pa_context_errno(context));
            pa_threaded_mainloop_unlock(loop);
            return false;
        }
        pa_threaded_mainloop_wait(loop);
    }
}

bool waitForStreamReady(pa_threaded_mainloop* loop, pa_stream* stream)
{
    for (;;) {
        const auto state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state))
            return false;
        pa_threaded_mainloop_wait(loop);
    }
}

void closeThreadedContext(pa_threaded_mainloop*& loop, pa_context*& context, const std::function<void()>& whileLocked)
{
    if (!loop)
        return;
    pa_threaded_mainloop_lock(loop);
    whileLocked();
    if (context) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
    loop = nullptr;
}

} // namespace orvane
