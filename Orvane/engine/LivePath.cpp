/*
 * Moves live microphone and phone audio from the threads that produce it into the render thread's
 * stereo mix. Producers push samples into rings; mix picks up new filters, then pulls both sources
 * block by block through a shared scratch buffer and adds them to the output. Filters make a round
 * trip: a pending slot carries each one to the render thread, current_ and then fading_ hold it
 * there, and the retire ring returns it to collect for deletion. One of these places owns a filter
 * at a time.
 */
#include "Orvane/engine/LivePath.h"

#include "Orvane/audio/EQFilter.h"

#include <algorithm>
#include <cstring>

namespace orvane {
namespace {

// Input frames that must wait before the microphone plays after running dry (about 10 ms).
constexpr std::size_t kMicPrimeFrames = 512;

} // namespace

// scratch_ has three parts of kChunkFrames: microphone samples, phone samples, and, from offset
// 1024, the unfiltered copy that runFilter needs for a crossfade. The parts must not overlap.
LivePath::LivePath()
    : mic_(kMicCapacity), tap_(kTapCapacity), phone_(kPhoneChunks), retired_(64), scratch_(3 * kChunkFrames)
{
}

LivePath::~LivePath()
{
    // Nothing renders any more: every filter can go.
    collect();
    for (auto& slot : pending_)
        delete slot.exchange(nullptr);
    for (EQFilter** held : {current_, fading_})
        for (std::size_t i = 0; i < 3; ++i) {
            delete held[i];
            held[i] = nullptr;
        }
}

void LivePath::capture(const float* samples, std::uint32_t frames)
{
    mic_.write(samples, frames);
}

// A null pointer in a slot means nothing is pending, so passing a null filter only withdraws one
// still waiting; it does not remove the filter in use.
void LivePath::setFilter(Filter which, std::unique_ptr<EQFilter> filter)
{
    collect();
    delete pending_[std::size_t(which)].exchange(filter.release(), std::memory_order_acq_rel);
}

void LivePath::collect()
{
    EQFilter* filter = nullptr;
    while (retired_.pop(filter))
        delete filter;
}

void LivePath::resetPhone()
{
    phonePlaying_.store(false, std::memory_order_release);
    phoneGeneration_.fetch_add(1, std::memory_order_acq_rel);
}

// Splits the samples into chunks, so 1200 frames become 512, 512 and 176. When the ring is full,
// chunks already pushed stay queued and only the rest is lost.
bool LivePath::queuePhone(std::span<const float> samples)
{
    PhoneChunk chunk;
    chunk.generation = phoneGeneration_.load(std::memory_order_acquire);
    bool all = true;
    for (std::size_t at = 0; at < samples.size(); at += kChunkFrames) {
        chunk.count = std::uint32_t(std::min<std::size_t>(kChunkFrames, samples.size() - at));
        std::memcpy(chunk.samples, samples.data() + at, chunk.count * sizeof(float));
        if (!phone_.push(chunk)) {
            all = false;
            break;
        }
        phoneWritten_.fetch_add(chunk.count, std::memory_order_acq_rel);
    }
    return all;
}

std::int64_t LivePath::phoneQueued() const
{
    return phoneWritten_.load(std::memory_order_acquire) - phoneRead_.load(std::memory_order_acquire);
}

// Render thread: no allocation, no locks, no logging. A swap needs room in the retire ring
// for the filter still fading and, later, the one it replaces; with one fading filter at most
// per slot, six free places cover every slot.
void LivePath::takePending()
{
    for (std::size_t i = 0; i < 3; ++i) {
        // The relaxed load is a cheap first look; the exchange below takes ownership, and its
        // acquire makes the filter's contents visible. With too little room the filter stays
        // pending for a later call.
        if (!pending_[i].load(std::memory_order_relaxed) || retired_.space() < 6)
            continue;
        EQFilter* next = pending_[i].exchange(nullptr, std::memory_order_acq_rel);
        if (!next)
            continue;
        // Still set only if runFilter has not run this slot since the last swap, as when the phone
        // is stopped; that filter then goes without a fade.
        if (fading_[i])
            retired_.push(fading_[i]);
        fading_[i] = current_[i];
        current_[i] = next;
    }
}

// Render thread: no allocation, no locks, no logging.
void LivePath::runFilter(Filter which, float* samples, std::uint32_t frames)
{
    const auto i = std::size_t(which);
    EQFilter* old = fading_[i];
    float* before = scratch_.data() + 2 * kChunkFrames;
    if (old)
        std::memcpy(before, samples, frames * sizeof(float));
    if (current_[i]) {
        float* const channels[1] = {samples};
        current_[i]->process(channels, frames);
    }
    if (!old)
        return;
    float* const channels[1] = {before};
    old->process(channels, frames);
    // With 4 frames the new filter's share is 0.25, 0.5, 0.75 and 1, so the block ends wholly on
    // the new filter and the old one can be retired.
    for (std::uint32_t k = 0; k < frames; ++k) {
        const float in = float(k + 1) / float(frames);
        samples[k] = samples[k] * in + before[k] * (1.0f - in);
    }
    fading_[i] = nullptr;
    retired_.push(old); // room was kept when it was replaced (see takePending)
}

// Render thread: no allocation, no locks, no logging.
void LivePath::mix(float* left, float* right, std::uint32_t frames)
{
    takePending();
    // Blocks of at most 512 frames keep each source inside its part of scratch_.
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(frames - done, kChunkFrames);
        mixMic(left + done, right + done, n);
        mixPhone(left + done, right + done, n);
        done += n;
    }
}

// Render thread: no allocation, no locks, no logging.
void LivePath::mixMic(float* left, float* right, std::uint32_t frames)
{
    if (!micEnabled_.load(std::memory_order_acquire)) {
        // Disarmed: whatever the input left behind is dropped.
        while (mic_.read(scratch_.data(), kChunkFrames) > 0) { }
        gateNow_ = 0;
        primed_ = false;
        return;
    }
    std::size_t waiting = mic_.size();
    // With 5000 frames waiting, the oldest 3976 go and 1024 stay. The loop ends because this
    // thread is the ring's only reader, so the counted frames are still there.
    if (waiting > kMicMaxLagFrames) {
        for (std::size_t drop = waiting - kMicKeepFrames; drop > 0;)
            drop -= mic_.read(scratch_.data(), std::min<std::size_t>(drop, kChunkFrames));
        waiting = kMicKeepFrames;
    }
    if (!primed_ && waiting >= kMicPrimeFrames)
        primed_ = true;
    float* samples = scratch_.data();
    std::size_t got = primed_ ? mic_.read(samples, frames) : 0;
    if (got < frames) {
        std::fill(samples + got, samples + frames, 0.0f);
        if (primed_)
            primed_ = false; // ran dry: wait for a little input again
    }
    // Runs on silence too, so filter state and crossfades keep advancing while the input is dry.
    runFilter(Filter::micEQ, samples, frames);
    // The tap sits before the gate, so it gets the microphone even while the gate is closed. A
    // partly filled block goes in with its zeros.
    if (got > 0) {
        tap_.write(samples, frames);
        if (tapWake_ && tap_.size() >= kTapWakeFrames)
            tapWake_->wake();
    }
    runFilter(Filter::micNotches, samples, frames);

    const float target = gate_.load(std::memory_order_acquire);
    if (target == 0.0f && gateNow_ == 0.0f)
        return;
    // Going from 0 to 1 over 512 frames adds 1/512 per sample; the last sample lands on the
    // target, so the next block continues without a jump.
    const float step = (target - gateNow_) / float(frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float g = gateNow_ + step * float(i + 1);
        left[i] += samples[i] * g;
        right[i] += samples[i] * g;
    }
    gateNow_ = target;
}

// Render thread: no allocation, no locks, no logging.
void LivePath::mixPhone(float* left, float* right, std::uint32_t frames)
{
    const std::uint32_t generation = phoneGeneration_.load(std::memory_order_acquire);
    std::int64_t read = 0;
    auto dropPlaying = [&] {
        read += playing_.count - playingAt_;
        playingAt_ = playing_.count;
    };
    if (playing_.generation != generation)
        dropPlaying();
    while (const PhoneChunk* chunk = phone_.peek()) {
        if (chunk->generation == generation)
            break;
        read += chunk->count;
        phone_.drop();
    }
    // At most kPhoneMaxQueued frames wait: the oldest go first.
    const std::int64_t written = phoneWritten_.load(std::memory_order_acquire);
    std::int64_t queued = written - phoneRead_.load(std::memory_order_relaxed) - read;
    // With 24300 queued and 200 left in playing_, those 200 go first; dropping the next 512-frame
    // chunk whole would take the count below 24000, so it becomes playing_ and loses its first
    // 100.
    while (queued > kPhoneMaxQueued) {
        if (playingAt_ < playing_.count) {
            const std::int64_t before = read;
            const auto n = std::min<std::int64_t>(playing_.count - playingAt_, queued - kPhoneMaxQueued);
            playingAt_ += std::uint32_t(n);
            read += n;
            queued -= read - before;
            continue;
        }
        const PhoneChunk* chunk = phone_.peek();
        if (!chunk)
            break;
        if (queued - chunk->count < kPhoneMaxQueued) {
            // Part of this chunk stays: it becomes the playing one with its head dropped.
            playing_ = *chunk;
            phone_.drop();
            playingAt_ = 0;
            continue;
        }
        read += chunk->count;
        queued -= chunk->count;
        phone_.drop();
    }

    // While stopped, the queue is still trimmed above but nothing is played, so audio can wait for
    // the start.
    if (phonePlaying_.load(std::memory_order_acquire)) {
        float* samples = scratch_.data() + kChunkFrames;
        std::uint32_t filled = 0;
        while (filled < frames) {
            if (playingAt_ >= playing_.count) {
                const PhoneChunk* chunk = phone_.peek();
                if (!chunk)
                    break;
                playing_ = *chunk;
                phone_.drop();
                playingAt_ = 0;
            }
            const std::uint32_t n = std::min(frames - filled, playing_.count - playingAt_);
            std::memcpy(samples + filled, playing_.samples + playingAt_, n * sizeof(float));
            playingAt_ += n;
            filled += n;
            read += n;
        }
        std::fill(samples + filled, samples + frames, 0.0f);
        runFilter(Filter::phoneNotches, samples, frames);
        for (std::uint32_t i = 0; i < frames; ++i) {
            left[i] += samples[i];
            right[i] += samples[i];
        }
    }
    if (read)
        phoneRead_.fetch_add(read, std::memory_order_acq_rel);
}

} // namespace orvane
