#pragma once
// Real-time scheduling for the threads that feed the sound server, so that a busy machine
// does not starve them. First the desktop's real-time service on the system bus (it grants a
// modest priority to ordinary users), else a plain request to the kernel, which only a
// privileged process gets. Either may be refused; the stream then runs as before.
//
// Any thread but the main one: the bus calls block, up to half a second each (the streams ask
// on a thread of their own, see PulseStreamConnection).

#include <sys/types.h>

namespace orvane {

enum class RealtimeGrant { service, kernel, refused };

// Raises the thread `tid` of this process to real-time round-robin scheduling.
RealtimeGrant raiseThreadToRealtime(pid_t tid);

} // namespace orvane
