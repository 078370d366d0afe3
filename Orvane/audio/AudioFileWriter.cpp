/*
 * Encodes a buffer with libsndfile into memory and hands the finished bytes to writeFileAtomically
 * in one piece. libsndfile reaches its output through five callbacks, which share one MemoryFile
 * passed to them as the user pointer. write() checks the buffer's shape, opens the virtual file,
 * feeds it interleaved chunks and closes it; the disk is touched only after the close.
 */
#include "Orvane/audio/AudioFileWriter.h"

#include "Orvane/base/FileIO.h"

#include <fmt/format.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace orvane::AudioFileWriter {

namespace {

// A growable in-memory file for libsndfile's virtual I/O.
struct MemoryFile {
    std::string bytes;
    // May lie past the end of bytes: a seek does not clamp it. A read there gives 0 bytes, and a
    // write first fills the gap with zeros through resize.
    sf_count_t position = 0;
};

sf_count_t memoryLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = static_cast<sf_count_t>(file->bytes.size());
    const sf_count_t target = base + offset;
    if (target < 0)
        return -1;
    file->position = target;
    return target;
}

sf_count_t memoryRead(void* destination, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const auto size = static_cast<sf_count_t>(file->bytes.size());
    // With 10 bytes held and the position at 8, a request for 4 gives 2; at position 12 the
    // difference is negative and becomes 0.
    const sf_count_t available = std::max<sf_count_t>(0, std::min(count, size - file->position));
    if (available > 0)
        std::memcpy(destination, file->bytes.data() + file->position, static_cast<std::size_t>(available));
    file->position += available;
    return available;
}

sf_count_t memoryWrite(const void* source, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    try {
        const auto end = static_cast<std::size_t>(file->position + count);
        // The string grows only when the write passes its end. Writing 4 bytes at position 4 of
        // 100 overwrites them in place, which is how a header can be updated after the audio.
        if (end > file->bytes.size())
            file->bytes.resize(end);
        std::memcpy(file->bytes.data() + file->position, source, static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        // The exception must not unwind through libsndfile's C code, so a short count reports the
        // failure instead. The position stays where it was.
        return 0;
    }
    file->position += count;
    return count;
}

sf_count_t memoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

int sndfileFormat(FileType type)
{
    switch (type) {
    case FileType::cafFloat32:
        return SF_FORMAT_CAF | SF_FORMAT_FLOAT;
    case FileType::wavFloat32:
        return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    case FileType::wavPCM16:
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    }
    return SF_FORMAT_CAF | SF_FORMAT_FLOAT;
}

} // namespace

std::expected<void, std::string> write(const AudioBuffer& buffer, const std::filesystem::path& file, FileType type)
{
    const double rate = buffer.sampleRate();
    // Written as !(rate >= 1) so that a NaN is refused too. The rate must be whole because SF_INFO
    // holds an int: 44100.5 is turned away rather than truncated.
    if (buffer.channelCount() == 0 || !(rate >= 1) || rate > 1e7 || std::floor(rate) != rate)
        return std::unexpected(fmt::format("cannot write {} channels at {} Hz", buffer.channelCount(), rate));

    MemoryFile memory;
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = static_cast<int>(buffer.channelCount());
    info.format = sndfileFormat(type);
    SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
    if (sound == nullptr)
        return std::unexpected(fmt::format("cannot encode audio: {}", sf_strerror(nullptr)));
    // Without this, a float sample beyond full scale could wrap round to the opposite sign in the
    // 16-bit format.
    sf_command(sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    constexpr std::uint32_t kChunkFrames = 4096;
    const std::uint32_t channels = buffer.channelCount();
    std::vector<float> interleaved(static_cast<std::size_t>(kChunkFrames) * channels);
    std::string failure;
    for (std::uint32_t start = 0; start < buffer.frameLength() && failure.empty(); start += kChunkFrames) {
        const std::uint32_t count = std::min(kChunkFrames, buffer.frameLength() - start);
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float* in = buffer.channel(c).data() + start;
            // In stereo, frame 3 of channel 1 goes to index 3 × 2 + 1 = 7.
            for (std::uint32_t i = 0; i < count; ++i)
                interleaved[static_cast<std::size_t>(i) * channels + c] = in[i];
        }
        if (sf_writef_float(sound, interleaved.data(), count) != count)
            failure = fmt::format("cannot encode audio: {}", sf_strerror(sound));
    }
    // Runs after a failed write as well, since it frees the handle. It must come before
    // memory.bytes is used, because closing completes the file; an earlier error text is kept.
    if (sf_close(sound) != 0 && failure.empty())
        failure = "cannot finish the audio file";
    if (!failure.empty())
        return std::unexpected(failure);
    return writeFileAtomically(file, memory.bytes);
}

} // namespace orvane::AudioFileWriter
