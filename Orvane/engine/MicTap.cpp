/*
 * Reads whole buffers from the microphone ring and sends each to the loop feed, a howl detector
 * and a rate-limited level report. startThread has pump run on a thread of its own, which the
 * destructor stops before the members go.
 */
#include "Orvane/engine/MicTap.h"

#include "Orvane/audio/FeedbackGuard.h"
#include "Orvane/engine/LoopFeed.h"
#include "Orvane/engine/SpscRing.h"

#include <chrono>
#include <cmath>

namespace orvane {

MicTap::MicTap(SpscRing<float>& ring, const Clock& clock)
    : ring_(ring), clock_(clock), buffer_(AudioFormat{48000, 1}, kBufferFrames)
{
}

MicTap::~MicTap()
{
    stopThread();
}

void MicTap::process(const AudioBuffer& buffer, TimePoint now)
{
    if (buffer.format().channelCount == 0)
        return;
    const auto samples = buffer.channel(0);
    const int n = int(buffer.frameLength());
    if (loopFeed)
        loopFeed->feedMic(buffer, !gateOpen.load(std::memory_order_acquire));
    // A new detector starts without history, so it is rebuilt only when the sample rate changes.
    if (!howl_ || howlRate_ != buffer.sampleRate()) {
        howl_ = std::make_unique<HowlDetector>(HowlDetector::Config{}, buffer.sampleRate());
        howlRate_ = buffer.sampleRate();
    }
    if (howl_->process(samples.data(), n) && onHowl)
        onHowl(howl_->howls());
    // Only the level report is skipped here; the feed and howl detection above see each buffer.
    if (last_ && std::chrono::duration<double>(now - *last_).count() < kLevelEverySeconds)
        return;
    last_ = now;
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    const auto frequency = ringingFrequency(samples.data(), n, buffer.sampleRate(), 30, -50);
    const float level = peak > 0 ? 20.0f * std::log10(peak) : -160.0f;
    if (onLevel)
        onLevel(level, frequency);
}

void MicTap::pump()
{
    // A remainder under one buffer waits for a later call.
    while (ring_.size() >= kBufferFrames) {
        ring_.read(buffer_.channel(0).data(), kBufferFrames);
        process(buffer_, clock_.now());
    }
}

void MicTap::startThread()
{
    thread_.start([this] { pump(); });
}

void MicTap::stopThread()
{
    thread_.stop();
}

} // namespace orvane
