/*
 * Passes commands to the render thread and reports back through two rings, and settles when
 * graphs, filters, matrices and buffers may be freed. Graphs carry rising epoch numbers and send
 * stamps commands with the current one, so applyCommands can tell a command for the graph in hand
 * from one for a later or a replaced graph. The render thread publishes the epoch it works on in
 * inUse_, and collect frees retired graphs below it. What the render side lets go of comes back as
 * reports, which drain handles on the main thread.
 */
#include "Orvane/engine/Renderer.h"

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/audio/EQFilter.h"

#include <algorithm>
#include <cmath>

namespace orvane {

Renderer::Renderer() : commands_(kCommandCapacity), reports_(kReportCapacity), tap_(kTapCapacity)
{
    // The first graph has epoch 1, no zone branches and two channels, so current_ holds a graph
    // before a stream can call render.
    install(std::make_unique<RenderGraph>(nextEpoch(), 0, 2));
}

Renderer::~Renderer()
{
    // The stream that called render has stopped: every graph and buffer can go.
    std::unique_ptr<RenderGraph> last(current_.exchange(nullptr));
    RenderReport report;
    // Other kinds of report leave both pointers null, and deleting null does nothing. Commands
    // still waiting own their filter or matrix in the same way.
    while (reports_.pop(report)) {
        delete report.eq;
        delete report.matrix;
    }
    RenderCommand command;
    while (commands_.pop(command)) {
        delete command.eq;
        delete command.matrix;
    }
}

void Renderer::install(std::unique_ptr<RenderGraph> graph)
{
    // Commands sent from here on carry the new epoch; a pull still running on the old graph leaves
    // them in the ring for the new one.
    epoch_ = graph->epoch();
    graph->setLivePath(live_.get());
    RenderGraph* old = current_.exchange(graph.release(), std::memory_order_acq_rel);
    if (old)
        retired_.emplace_back(old);
    collect();
    workArrived();
}

bool Renderer::owesReports() const
{
    return !retained_.empty() || !retired_.empty() || commands_.size() > 0 || reports_.size() > 0;
}

void Renderer::setActive(bool active)
{
    active_ = active;
    if (!active) {
        // Nothing renders: what waits for the render thread is applied here.
        if (RenderGraph* graph = current_.load(std::memory_order_acquire))
            applyCommands(*graph, frame_);
        drain([](const RenderReport&) {});
    }
}

bool Renderer::send(RenderCommand command)
{
    command.epoch = epoch_;
    if (!commands_.push(command))
        return false;
    workArrived();
    if (!active_)
        if (RenderGraph* graph = current_.load(std::memory_order_acquire))
            applyCommands(*graph, frame_);
    return true;
}

bool Renderer::schedule(std::uint8_t player, std::shared_ptr<const AudioBuffer> buffer, std::int64_t at,
                        std::uint64_t token, bool notify)
{
    if (!buffer)
        return false;
    RenderCommand command;
    command.kind = RenderCommand::Kind::schedule;
    command.player = player;
    command.buffer = buffer.get();
    command.at = at;
    command.seq = nextSeq_++;
    command.token = token;
    command.notify = notify;
    // The entry goes in before the send, so the raw pointer has a lasting owner by the time the
    // render side can see it; a failed send takes it out again.
    retained_[command.seq] = Retained{epoch_, std::move(buffer)};
    if (!send(command)) {
        retained_.erase(command.seq);
        return false;
    }
    return true;
}

void Renderer::drain(const std::function<void(const RenderReport&)>& handler)
{
    RenderReport report;
    while (reports_.pop(report)) {
        switch (report.kind) {
        case RenderReport::Kind::released:
            retained_.erase(report.seq);
            break;
        case RenderReport::Kind::retireEQ:
            delete report.eq;
            break;
        case RenderReport::Kind::retireMatrix:
            delete report.matrix;
            break;
        default:
            handler(report);
        }
    }
    collect();
}

void Renderer::collect()
{
    const std::uint64_t inUse = inUse_.load(std::memory_order_acquire);
    std::erase_if(retired_, [&](const std::unique_ptr<RenderGraph>& graph) {
        // While a stream runs, a graph is kept until the render thread has taken up a later one: a
        // retired epoch 4 stays while inUse is 4 and goes at 5. With no stream it goes at once.
        if (active_ && graph->epoch() >= inUse)
            return false;
        // Buffers that graph still held are let go with it.
        std::erase_if(retained_, [&](const auto& entry) { return entry.second.epoch == graph->epoch(); });
        return true;
    });
}

// Render thread (or the main thread while inactive): no allocation, no locks, no logging.
void Renderer::applyCommands(RenderGraph& graph, std::int64_t blockFrame)
{
    while (const RenderCommand* command = commands_.peek()) {
        if (command->epoch > graph.epoch())
            return; // meant for the graph that comes next
        if (command->epoch < graph.epoch()) {
            // Meant for a graph that is gone: hand back what it carries.
            RenderReport report;
            if (command->eq) {
                report.kind = RenderReport::Kind::retireEQ;
                report.eq = command->eq;
            } else if (command->matrix) {
                report.kind = RenderReport::Kind::retireMatrix;
                report.matrix = command->matrix;
            } else if (command->kind == RenderCommand::Kind::schedule) {
                report.kind = RenderReport::Kind::released;
                report.seq = command->seq;
            } else {
                commands_.drop();
                continue;
            }
            if (!reports_.push(report))
                return; // tried again next block
            commands_.drop();
            continue;
        }
        // At eight slots a player this asks for 18 free reports. Otherwise the command stays at
        // the head of the ring until the next block, and those behind it keep their order.
        if (reports_.space() < 2 * RenderGraph::kSlotsPerPlayer + 2)
            return; // the reports it may send must fit
        graph.apply(*command, reports_, blockFrame);
        commands_.drop();
    }
}

// Render thread: no allocation, no locks, no logging.
void Renderer::render(std::span<float* const> out, std::uint32_t frames)
{
    RenderGraph* graph = current_.load(std::memory_order_acquire);
    if (!graph) {
        for (float* channel : out)
            std::fill(channel, channel + frames, 0.0f);
        return;
    }
    inUse_.store(graph->epoch(), std::memory_order_release);
    float* block[kMaxOutputChannels];
    const std::size_t channels = std::min<std::size_t>(out.size(), kMaxOutputChannels);
    const std::uint64_t completions = graph->completions();
    std::uint32_t done = 0;
    while (done < frames) {
        // A pull of 600 frames runs as blocks of 256, 256 and 88, with waiting commands applied in
        // front of each.
        const std::uint32_t n = std::min(frames - done, RenderGraph::kBlockFrames);
        applyCommands(*graph, frame_);
        for (std::size_t c = 0; c < channels; ++c)
            block[c] = out[c] + done;
        // Judged by the blocks before this one, as this block's sound is known only after process.
        // At 256 frames a block, 188 silent blocks are fed (187 × 256 = 47872 is still below
        // 48000), then the tap rests.
        const bool feedTap = quietFrames_ < kTapRestFrames || tapAlways_.load(std::memory_order_relaxed);
        graph->process(std::span<float* const>(block, channels), n, frame_, noise_, reports_,
                       feedTap ? &tap_ : nullptr);
        quietFrames_ = graph->tapHeardSound() ? 0 : quietFrames_ + n;
        frame_ += n;
        done += n;
    }
    framesShared_.store(frame_, std::memory_order_relaxed);
    if (tapWake_ && tap_.size() >= tapWakeSamples_.load(std::memory_order_relaxed))
        tapWake_->wake();
    if (reportWake_ && graph->completions() != completions)
        reportWake_->wake();
    // Progress figures may be skipped, so they go out only while more than a quarter of the ring,
    // 2048 reports, is free; completions, releases and retirements need that room.
    if (frame_ >= nextReport_ && reports_.space() > reports_.capacity() / 4) {
        nextReport_ = frame_ + kReportInterval;
        reportProgress(*graph);
    }
}

// Render thread: no allocation, no locks, no logging.
void Renderer::reportProgress(const RenderGraph& graph)
{
    RenderReport report;
    const float compression = graph.compressionDB();
    // The second test brings the value back to exact zero: after 0.03 was reported, a fall to 0 is
    // less than the 0.05 step and still goes out.
    if (std::fabs(compression - reportedCompression_) >= kCompressionStep ||
        (compression == 0.0f && reportedCompression_ != 0.0f)) {
        reportedCompression_ = compression;
        report.kind = RenderReport::Kind::compression;
        report.amount = compression;
        reports_.push(report);
    }
    for (std::uint8_t p = 0; p < graph.playerCount(); ++p) {
        const std::int64_t time = graph.playerTime(p, frame_);
        if (time < 0)
            continue;
        report = RenderReport{};
        report.kind = RenderReport::Kind::playerTime;
        report.player = p;
        report.value = time;
        reports_.push(report);
    }
}

} // namespace orvane
