#pragma once
// The sound-server connection of one playback or record stream (PulseOutputStream,
// PulseInputStream, PulseAudioRecorder): a context on a threaded main loop of its own, and what
// the streams need of it.
//
// - Nothing here waits on the server: begin, whenReady and armDeadline ask and return at once,
//   and the caller hears of the outcome in a callback on the loop's thread. A stopped or hung
//   server therefore never holds the thread that opens a stream (the window's); the streams
//   give up on it at the device layer's deadline (PulseAudioHardware::kCallDeadline).
// - A connection whose server went away is replaced by a new one on the same loop, so that a
//   stream plays again once the server is back.
// - The server's errors become device statuses.
// - Real-time priority for the loop's thread is asked for on a thread of its own (the desktop's
//   service answers over the system bus, which may take a while); the connection waits for that
//   thread when it closes.
//
// Thread: the owner's, except where a function says otherwise. "Lock held" means the caller
// holds the loop's lock (lock()/unlock(), or a Locked).

#include "Orvane/platform/AudioHardware.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace orvane {

class PulseStreamConnection {
public:
    static constexpr std::chrono::milliseconds kDeadline{2000};

    explicit PulseStreamConnection(const char* name) : name_(name) { }
    ~PulseStreamConnection();
    PulseStreamConnection(const PulseStreamConnection&) = delete;
    PulseStreamConnection& operator=(const PulseStreamConnection&) = delete;

    // Starts the loop and begins connecting to the session's server without starting one; waits
    // for nothing. False with the reason in `why` only when that cannot even begin. Leaves the
    // lock free.
    bool begin(std::string* why);
    // Runs `whileLocked` under the lock (the owner ends its streams there), then disconnects and
    // frees the loop. Safe after a failed connect; once only.
    void close(const std::function<void()>& whileLocked);

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }
    void lock() { pa_threaded_mainloop_lock(loop_); }
    void unlock() { pa_threaded_mainloop_unlock(loop_); }
    class Locked {
    public:
        explicit Locked(PulseStreamConnection& connection) : c_(connection) { c_.lock(); }
        ~Locked() { c_.unlock(); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        PulseStreamConnection& c_;
    };

    // Lock held: runs `then(true)` once the connection is up (at once when it is), `then(false)`
    // when it fails. A connection whose server went away is replaced by a new one first, without
    // waiting. One request at a time: a newer one replaces the one pending. `then` runs with the
    // lock held, here or on the loop's thread.
    void whenReady(std::function<void(bool)> then);
    // Lock held: forgets the pending whenReady request; a connection still coming up that will
    // not come up in time is dropped, so that the next request starts afresh.
    void cancelReady(bool dropUnready);
    // Lock held or loop thread: keeps the one lookup an opening has asked of the server (a
    // null `op` keeps none); endLookup lets go of it, cancelled first when `cancel` (its callback
    // then never runs). A callback ends its own lookup uncancelled once the answer is in.
    void holdLookup(pa_operation* op)
    {
        endLookup(true);
        lookup_ = op;
    }
    void endLookup(bool cancel);
    // Lock held or loop thread: forgets all that an opening has asked (its deadline, its wait
    // for the connection, its lookup); a connection still coming up is dropped.
    void cancelOpening();
    // Lock held: runs `expired` on the loop's thread once the deadline has passed from now,
    // unless disarmed first. One deadline at a time: arming again replaces it.
    void armDeadline(std::function<void()> expired);
    void disarmDeadline();

    // Lock held: the status of what the server last refused, 'stop' when the connection is down.
    OSStatus lastStatus() const;

    // Any thread: a libpulse callback's way to wake whoever waits on the loop (only the owner
    // waits, for the loop's own thread: see raiseLoopToRealtime).
    static void signal(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }
    static OSStatus statusOf(int error);

    // Asks once for real-time priority for the loop's thread, on a thread of its own. The lock
    // must be free.
    void raiseLoopToRealtime();

private:
    bool beginContext(std::string* why);
    void dropContext();
    static void contextState(pa_context* context, void* self);
    static void deadlinePassed(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

    const char* name_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::function<void(bool)> whenReady_;
    pa_time_event* deadline_ = nullptr;
    pa_operation* lookup_ = nullptr;
    std::function<void()> expired_;
    bool realtimeAsked_ = false;
    std::thread realtime_;
};

} // namespace orvane
