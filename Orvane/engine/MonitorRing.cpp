/*
 * Passes stereo frames between two threads through one circular buffer, described by a read index
 * and a fill count; the write position is derived from both. `write` makes room by advancing the
 * read index, and `read` holds back or skips frames to steer the fill towards a target that grows
 * with the largest chunk written.
 */
#include "Orvane/engine/MonitorRing.h"

#include "Orvane/audio/AudioBuffer.h"

#include <algorithm>
#include <cstring>

namespace orvane {

// At least one frame, since the index arithmetic divides by the capacity.
MonitorRing::MonitorRing(std::size_t capacity, std::size_t targetFill)
    : capacity_(std::max<std::size_t>(capacity, 1)), targetFill_(targetFill), data_(2 * capacity_, 0.0f)
{
}

void MonitorRing::write(const AudioBuffer& buffer)
{
    if (buffer.channelCount() == 0)
        return;
    const auto left = buffer.channel(0);
    const auto right = buffer.channelCount() >= 2 ? buffer.channel(1) : left;
    write(left, right);
}

// Tap thread: no allocation; the lock is held only for the copy.
void MonitorRing::write(std::span<const float> left, std::span<const float> right)
{
    std::size_t n = std::min(left.size(), right.size());
    if (n == 0)
        return;
    // More than the whole ring: only its newest frames can stay.
    std::size_t skip = 0;
    if (n > capacity_) {
        skip = n - capacity_;
        n = capacity_;
    }
    const std::lock_guard guard(lock_);
    dropped_ += skip;
    // Counts the chunk's full length, skipped frames included. The cap keeps the priming target
    // within reach: for 32768 frames it is 8192, which asks for 12288 at most.
    largestChunk_ = std::min(capacity_ / 4, std::max(largestChunk_, n + skip));
    if (fill_ + n > capacity_) {
        const std::size_t overflow = fill_ + n - capacity_;
        readIndex_ = (readIndex_ + overflow) % capacity_;
        fill_ -= overflow;
        dropped_ += overflow;
    }
    std::size_t at = (readIndex_ + fill_) % capacity_;
    for (std::size_t i = 0; i < n; ++i) {
        data_[2 * at] = left[skip + i];
        data_[2 * at + 1] = right[skip + i];
        if (++at == capacity_)
            at = 0;
    }
    fill_ += n;
}

// Stream thread: no allocation; the lock is held only for the copy.
void MonitorRing::read(float* destination, std::size_t frames, float gain)
{
    const std::lock_guard guard(lock_);
    // One and a half chunks must wait, so that a gap between writes does not empty the ring:
    // chunks of 1024 give 1536 and the 2048 target holds, chunks of 4096 raise it to 6144.
    const std::size_t mark = largestChunk_ + largestChunk_ / 2;
    const std::size_t target = std::max(targetFill_, mark);
    if (priming_) {
        if (fill_ < target) {
            std::memset(destination, 0, 2 * frames * sizeof(float));
            return;
        }
        priming_ = false;
    }
    // With chunks of 1024, a target of 2048 and reads of 512, the limit is 5632. A fill of 6000
    // drops 3440, and this read then leaves exactly 2048.
    if (fill_ > largestChunk_ + 2 * target + frames) {
        const std::size_t excess = fill_ - target - frames;
        readIndex_ = (readIndex_ + excess) % capacity_;
        fill_ -= excess;
        dropped_ += excess;
    }
    const std::size_t n = std::min(fill_, frames);
    for (std::size_t i = 0; i < n; ++i) {
        destination[2 * i] = data_[2 * readIndex_] * gain;
        destination[2 * i + 1] = data_[2 * readIndex_ + 1] * gain;
        if (++readIndex_ == capacity_)
            readIndex_ = 0;
    }
    fill_ -= n;
    if (n < frames) {
        std::memset(destination + 2 * n, 0, 2 * (frames - n) * sizeof(float));
        ++underruns_;
        priming_ = true;
    }
}

// The samples need no clearing, as a fill of 0 puts them out of reach.
void MonitorRing::reset()
{
    const std::lock_guard guard(lock_);
    readIndex_ = 0;
    fill_ = 0;
    priming_ = true;
    largestChunk_ = 0;
}

MonitorRing::Counters MonitorRing::counters() const
{
    const std::lock_guard guard(lock_);
    return {readIndex_, fill_, largestChunk_, priming_, underruns_, dropped_};
}

} // namespace orvane
