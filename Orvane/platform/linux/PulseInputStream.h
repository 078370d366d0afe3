#pragma once
// A capture stream on a PulseAudio server (or PipeWire's PulseAudio service): a libpulse
// record stream on a threaded main loop and context of its own.
//
// - open(uid) takes a sink's name and records the capture source of the sink's card (the
//   non-monitor source with the same "device.bus_path", else the same "alsa.card"); a
//   source's own name records that source. Neither: badDevice.
// - The stream asks for 32-bit float at 48 kHz in the source's channels (the server converts
//   the rate), with PA_STREAM_DONT_MOVE, in fragments of about 5 ms.
// - The read callback deinterleaves into buffers made at start and hands them to the capture
//   callback on the main loop's thread; it never waits and never posts to Qt.
// - A stream that fails is reported as a configuration change on the thread that made it.

#include "Orvane/platform/AudioInputStream.h"

#include <memory>

namespace orvane {

class PulseInputStream final : public AudioInputStream {
public:
    // Connects a context of its own without starting a server; null, with the reason in `why`,
    // when none answers.
    static std::unique_ptr<PulseInputStream> connect(std::string* why = nullptr);
    ~PulseInputStream() override;

    HardwareResult<void> open(const std::string& uid) override;
    HardwareResult<void> start() override;
    void stop() override;
    bool isRunning() const override;
    std::uint32_t channels() const override;
    // The source the stream records (empty before open).
    std::string sourceName() const;

    struct Impl;

private:
    PulseInputStream();
    std::unique_ptr<Impl> d;
    friend struct Impl;
};

} // namespace orvane
