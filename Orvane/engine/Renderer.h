#pragma once
// The render side of the engine: holds the current RenderGraph, swaps in a new one whole and
// frees the old one on the main thread once the render thread has left it, carries commands
// to the render thread and reports back, keeps the buffers the render thread plays alive until
// it lets go of them, and feeds the program tap ring.
//
// Main thread: everything but render. Render thread: render only (no allocation, no locks, no
// logging). While no stream runs (`setActive(false)`), the main thread applies commands itself.
//
// The render side wakes nobody while nothing happens: it reports player times only for players
// that play and the compression only when it moved, and it stops feeding the program tap (and
// so waking its reader) after a second of digital silence, unless the tap must see every frame.
// The end of a buffer that asks for notice wakes the report reader, so that the main thread's
// drain can run at a slow pace without delaying what follows the end.

#include "Orvane/engine/LivePath.h"
#include "Orvane/engine/RenderGraph.h"
#include "Orvane/engine/RenderMessages.h"
#include "Orvane/engine/SpscRing.h"
#include "Orvane/engine/WakeThread.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace orvane {

class Renderer {
public:
    // Room for the commands of a busy moment (a zone job on every branch, a chain on each).
    static constexpr std::size_t kCommandCapacity = 2048;
    static constexpr std::size_t kReportCapacity = 8192;
    // Interleaved stereo samples: about 0.7 s of program for the tap thread.
    static constexpr std::size_t kTapCapacity = 1 << 16;
    // Frames between player-time and compression reports.
    static constexpr std::int64_t kReportInterval = 1024;
    // Silent frames after which the program tap rests.
    static constexpr std::int64_t kTapRestFrames = 48000;
    // The tap's reader is woken once two of its buffers wait (2 × 1024 stereo frames, 43 ms):
    // half the wake-ups of one at a time, and the meter still moves 20 times a second.
    static constexpr std::size_t kTapWakeSamples = 4096;
    // While nothing needs the tap that often (no moving meter, no monitor, no loop estimate) the
    // reader is woken once 16 buffers wait (0.34 s, half the ring): the level stays fresh for
    // what reads it now and then, at an eighth of the wake-ups.
    static constexpr std::size_t kTapUnhurriedWakeSamples = 32768;
    // A change of the compression below this, dB, is not reported.
    static constexpr float kCompressionStep = 0.05f;

    Renderer();
    ~Renderer();

    // --- main thread ----------------------------------------------------------------------
    // The epoch the next graph must carry.
    std::uint64_t nextEpoch() const { return epoch_ + 1; }
    // Swaps `graph` in; the old one is retired and freed by collect.
    void install(std::unique_ptr<RenderGraph> graph);
    // The graph now current (main-thread reads of its shape only).
    const RenderGraph* graph() const { return current_.load(std::memory_order_acquire); }
    std::uint64_t epoch() const { return epoch_; }

    // Whether a stream pulls now. Set true before a stream starts, false after it stopped.
    void setActive(bool active);
    bool active() const { return active_; }

    // Called on every command, graph and buffer the main thread hands over: the render side
    // will have reports to drain.
    std::function<void()> onWork;
    // Whether the render side still holds what the main thread must take back (buffers,
    // retired graphs, commands not yet applied).
    bool owesReports() const;
    // Whether the program tap must see every frame, silent or not (the loop reference, the
    // monitor). Any thread.
    void setTapAlways(bool always) { tapAlways_.store(always, std::memory_order_relaxed); }
    // Woken when a tap buffer waits (set while no stream runs).
    void setTapWake(WakeThread* wake) { tapWake_ = wake; }
    // Whether the tap's reader is woken at the meter's pace (kTapWakeSamples) or seldom
    // (kTapUnhurriedWakeSamples). Any thread.
    void setTapHurried(bool hurried)
    {
        tapWakeSamples_.store(hurried ? kTapWakeSamples : kTapUnhurriedWakeSamples, std::memory_order_relaxed);
    }
    bool tapHurried() const { return tapWakeSamples_.load(std::memory_order_relaxed) == kTapWakeSamples; }
    // Woken when a pull reported a completion, so that what follows it need not wait for the
    // next drain (set while no stream runs).
    void setReportWake(WakeThread* wake) { reportWake_ = wake; }

    // Sends a command for the current graph; false when the ring is full.
    bool send(RenderCommand command);
    // Keeps `buffer` alive until the render side lets go of it and schedules it.
    bool schedule(std::uint8_t player, std::shared_ptr<const AudioBuffer> buffer, std::int64_t at, std::uint64_t token,
                  bool notify);

    // Takes every report, handles retirements and releases, and hands the rest to `handler`;
    // then frees the retired graphs the render thread has left.
    void drain(const std::function<void(const RenderReport&)>& handler);
    std::size_t retainedBuffers() const { return retained_.size(); }
    std::size_t retiredGraphs() const { return retired_.size(); }

    // The frames rendered so far (any thread).
    std::int64_t framesRendered() const { return framesShared_.load(std::memory_order_relaxed); }

    static constexpr std::size_t kMaxOutputChannels = 32;

    // --- render thread --------------------------------------------------------------------
    void render(std::span<float* const> out, std::uint32_t frames);

    // --- tap thread -----------------------------------------------------------------------
    SpscRing<float>& tapRing() { return tap_; }

    // The live sources every graph mixes in (capture, main and tap threads as it says).
    LivePath& live() { return *live_; }

private:
    void applyCommands(RenderGraph& graph, std::int64_t blockFrame);
    void collect();
    void workArrived()
    {
        if (onWork)
            onWork();
    }
    void reportProgress(const RenderGraph& graph);

    std::unique_ptr<LivePath> live_ = std::make_unique<LivePath>();
    std::atomic<RenderGraph*> current_{nullptr};
    std::atomic<std::uint64_t> inUse_{0};
    std::uint64_t epoch_ = 0;
    bool active_ = false;
    std::vector<std::unique_ptr<RenderGraph>> retired_;
    SpscRing<RenderCommand> commands_;
    SpscRing<RenderReport> reports_;
    SpscRing<float> tap_;
    KeepAwakeNoise noise_;
    std::int64_t frame_ = 0; // render side
    std::int64_t nextReport_ = 0;
    float reportedCompression_ = 0;
    std::int64_t quietFrames_ = 0; // render side: digital silence at the tap since the last sound
    std::atomic<bool> tapAlways_{false};
    WakeThread* tapWake_ = nullptr;
    std::atomic<std::size_t> tapWakeSamples_{kTapWakeSamples};
    WakeThread* reportWake_ = nullptr;
    std::atomic<std::int64_t> framesShared_{0};
    std::uint64_t nextSeq_ = 1;
    struct Retained {
        std::uint64_t epoch;
        std::shared_ptr<const AudioBuffer> buffer;
    };
    std::map<std::uint64_t, Retained> retained_;
};

} // namespace orvane
