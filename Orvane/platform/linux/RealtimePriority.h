#pragma once
// Real-time scheduling for the threads that feed the sound server, so that a busy machine
// does not starve them. First the desktop's real-time service on the system bus (it grants a
// modest priority to ordinary users), else a plain request to the kernel, which only a
// privileged process gets. Either may be refused; the stream then runs as before.
//
// Main thread (the bus call blocks for at most a moment).

#include <pulse/thread-mainloop.h>

#include <sys/types.h>

namespace orvane {

enum class RealtimeGrant { service, kernel, refused };

// Raises the thread `tid` of this process to real-time round-robin scheduling.
RealtimeGrant raiseThreadToRealtime(pid_t tid);

// The same for the thread of a running threaded main loop, once: `asked` remembers that it was
// (a refusal is quiet). The loop must not be locked by the caller.
void raiseLoopToRealtimeOnce(pa_threaded_mainloop* loop, bool& asked);

} // namespace orvane
