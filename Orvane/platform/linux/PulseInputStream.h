#pragma once
// A capture stream on a PulseAudio server (or PipeWire's PulseAudio service): a libpulse
// record stream on a threaded main loop and context of its own.
//
// - open(uid) takes a sink's name and records the capture source of the sink's card (the
//   non-monitor source with the same "device.bus_path", else the same "alsa.card"); a
//   source's own name records that source. Neither: badDevice.
// - The stream asks for 32-bit float at 48 kHz in the source's channels (the server converts
//   the rate), with PA_STREAM_DONT_MOVE, in fragments of about 5 ms.
// - The read callback deinterleaves into buffers made as the stream opens and hands them to the
//   capture callback on the main loop's thread; it never waits and never posts to Qt.
// - connect, open and start never wait on the server: start asks and returns, and the stream is
//   opening until the server has taken it (the event started, after which channels() holds the
//   source's channels). The sink and the sources are looked up, then the stream handed to the
//   server, each step given the device layer's deadline; a refusal or no answer by then stops
//   the stream and reports startFailed with the status (badDevice: no such input; notRunning:
//   the server does not answer). A connection whose server went away is replaced by a new one
//   as the stream opens.
// - A stream that fails once running is reported as a configuration change on the thread that
//   made it. Events of a start that a later open, start or stop replaced are dropped.

#include "Orvane/platform/AudioInputStream.h"

#include <memory>

namespace orvane {

class PulseInputStream final : public AudioInputStream {
public:
    // Begins connecting a context of its own to the session's sound server without starting one,
    // and returns at once; null, with the reason in `why`, only when that cannot begin.
    static std::unique_ptr<PulseInputStream> connect(std::string* why = nullptr);
    ~PulseInputStream() override;

    HardwareResult<void> open(const std::string& uid) override;
    HardwareResult<void> start() override;
    void stop() override;
    bool isRunning() const override;
    std::uint32_t channels() const override;
    // Whether start has not been answered yet: the server has neither taken the stream nor
    // given up on it.
    bool opening() const;
    // The source the stream records (empty until it has been found).
    std::string sourceName() const;

    struct Impl;

private:
    PulseInputStream();
    std::unique_ptr<Impl> d;
    friend struct Impl;
};

} // namespace orvane
