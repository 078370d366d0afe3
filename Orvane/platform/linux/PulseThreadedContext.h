#pragma once
// A sound-server connection on its own threaded main loop, as the playback and record streams
// each keep one: connected and waited for, then closed in the order the library requires.

#include <pulse/pulseaudio.h>

#include <functional>
#include <string>

namespace orvane {

// Makes `loop` and `context` and waits until the context is ready. On success the loop is left
// locked, so the caller can set up more before unlocking. On failure `why` says why and what was
// made stays in `loop`/`context` for closeThreadedContext.
bool connectThreadedContext(pa_threaded_mainloop*& loop, pa_context*& context, const char* name, std::string* why);

// Loop locked: waits until `stream` (connected, its state callback signalling the loop) is ready;
// false when it failed instead.
bool waitForStreamReady(pa_threaded_mainloop* loop, pa_stream* stream);

// Runs `whileLocked` under the loop's lock (the owner ends its streams there), disconnects the
// context, then stops and frees the loop. Safe on what a failed connect left.
void closeThreadedContext(pa_threaded_mainloop*& loop, pa_context*& context, const std::function<void()>& whileLocked);

} // namespace orvane
