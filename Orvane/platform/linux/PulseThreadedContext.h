#pragma once
// A sound-server connection on its own threaded main loop, as the playback and record streams
// each keep one: connected and waited for, connected anew after the server went away, then
// closed in the order the library requires.

#include <pulse/pulseaudio.h>

#include <functional>
#include <string>

namespace orvane {

// How long a connection may take before the server counts as not answering.
inline constexpr pa_usec_t kContextConnectDeadline = 5'000'000;

// Makes `loop` and `context` and waits until the context is ready. On success the loop is left
// locked, so the caller can set up more before unlocking. On failure `why` says why and what was
// made stays in `loop`/`context` for closeThreadedContext.
bool connectThreadedContext(pa_threaded_mainloop*& loop, pa_context*& context, const char* name, std::string* why);

// Loop locked: whether `context` is connected and ready. When it is not (the server went away,
// and may be back), the owner ends its streams on it first and then calls reconnectThreadedContext.
bool contextReady(pa_context* context);

// Loop locked, the owner's streams on `context` ended: drops `context` and connects a new one on
// the same loop, waiting for the server at most kContextConnectDeadline. False, with `why`, when
// none answers; `context` is then a disconnected one that the next call replaces.
bool reconnectThreadedContext(pa_threaded_mainloop* loop, pa_context*& context, const char* name, std::string* why);

// Loop locked: waits until `stream` (connected, its state callback signalling the loop) is ready;
// false when it failed instead.
bool waitForStreamReady(pa_threaded_mainloop* loop, pa_stream* stream);

// Runs `whileLocked` under the loop's lock (the owner ends its streams there), disconnects the
// context, then stops and frees the loop. Safe on what a failed connect left.
void closeThreadedContext(pa_threaded_mainloop*& loop, pa_context*& context, const std::function<void()>& whileLocked);

} // namespace orvane
