#pragma once
// An output stream on a PulseAudio server (or PipeWire's PulseAudio service): a libpulse
// playback stream on a connection of its own (PulseStreamConnection), so that a slow server
// never holds the device layer's connection nor the owner's thread.
//
// - The stream plays on the sink named by the uid, with PA_STREAM_DONT_MOVE: the server never
//   moves it to another sink (that is the pin); when the sink goes away the stream fails.
// - The stream takes the sink's own channel count and channel map, so source channels reach
//   the sink's channels one to one; the server converts 48 kHz to the sink's rate.
// - The write callback renders and writes what the server asks for; it never waits for a reply
//   and never posts to Qt.
// - The server buffer follows the latency asked for (deeper for the program than for live
//   talk); each time the server runs dry it grows by half, up to a ceiling, for the life of the
//   process, and the owner hears of it at once with the new size (bufferRaised). The server
//   gets the new size when the stream next rests, never while it plays: the server buffers a
//   stream anew when its buffer changes, and a raise must never silence the sink. The
//   connection's thread asks for real-time priority at the first start.
// - While rest is allowed the stream writes nothing more; once the server has played what it
//   held (it reports the stream ran dry, which is no dropout then, nor when sound came again
//   just before that word arrived: the server says where it ran dry) the stream is corked: the
//   server stops asking for sound and the main loop's thread sleeps. When rest ends it is
//   uncorked and its empty buffer filled at once, so the first cue after a rest is heard after
//   the server's own latency, not after a buffer's worth of silence. The fill starts with the
//   sink's configured latency of silence (at most 40 ms; none where the server reports none):
//   the server takes back what the sink mixed ahead to mix the woken stream in, and what the
//   stream writes first over that span can be lost.
// - flush drops what the server holds and writes a full buffer of what renders now, with the
//   stream corked in between, so the server never plays it empty and reports no underrun.
// - connect, open and start never wait on the server: they ask and return, and the stream is
//   opening (running, silent) until the server has taken it (the event started). The sink is
//   looked up, then the stream handed to the server, each step given the device layer's deadline;
//   a refusal or no answer by then stops the stream and reports startFailed with the status
//   (badDevice: no such sink; notRunning: the server does not answer). A connection whose
//   server went away is replaced by a new one as the stream opens.
// - A stream that fails, and a change of the sink's channels (count or map), are reported as a
//   configuration change on the thread that made the stream. A sink that suspends while idle
//   (the server's suspend-on-idle, the session manager's suspension) and resumes is not, nor is
//   a change of its rate or sample format: the server converts those, and a sink may take
//   another rate as it resumes or as the stream starts. The stream plays on and tells its owner
//   the sink's new rate (rateChanged), heard from the sink's changes and at each rest.

#include "Orvane/platform/AudioOutputStream.h"

#include <memory>

namespace orvane {

class PulseOutputStream final : public AudioOutputStream {
public:
    // Begins connecting a context of its own to the session's sound server without starting one,
    // and returns at once; null, with the reason in `why`, only when that cannot begin.
    static std::unique_ptr<PulseOutputStream> connect(std::string* why = nullptr);
    ~PulseOutputStream() override;

    HardwareResult<void> open(const std::string& uid, std::uint32_t deviceChannels) override;
    HardwareResult<void> start() override;
    void stop() override;
    bool isRunning() const override;
    void setLatency(OutputLatency latency) override;
    double bufferMilliseconds() const override;
    void setRestAllowed(bool allowed) override;
    void flush() override;
    // Whether start has not been answered yet: the server has neither taken the stream nor
    // given up on it.
    bool opening() const;

    struct Impl;

private:
    PulseOutputStream();
    std::unique_ptr<Impl> d;
    friend struct Impl;
};

} // namespace orvane
