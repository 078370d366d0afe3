/*
 * Wraps a libsndfile handle: create() opens it, both write() overloads go through one template
 * that checks and counts frames, and close() ends it. A null handle is the mark of a closed
 * stream, which write and close both test. The handle is a void pointer in the class, so each use
 * casts it back to SNDFILE.
 */
#include "Orvane/platform/SoundFileStream.h"

#include <sndfile.h>

namespace orvane {

namespace {

template <typename Sample, typename Write>
std::expected<void, std::string> writeFrames(void* handle, int channels, std::uint64_t& frames,
                                             std::span<const Sample> samples, Write write)
{
    if (handle == nullptr)
        return std::unexpected(std::string("the file is closed"));
    if (samples.size() % static_cast<std::size_t>(channels) != 0)
        return std::unexpected(std::string("a partial frame"));
    // libsndfile's writef calls count frames, not samples: 960 samples in 2 channels are 480
    // frames.
    const auto count = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
    if (count == 0)
        return {};
    auto* sound = static_cast<SNDFILE*>(handle);
    // On a short write the frame count stays as it was, even if part of the block reached the
    // file.
    if (write(sound, samples.data(), count) != count)
        return std::unexpected(std::string(sf_strerror(sound)));
    frames += static_cast<std::uint64_t>(count);
    return {};
}

} // namespace

std::expected<std::unique_ptr<SoundFileStream>, std::string> SoundFileStream::create(const std::filesystem::path& file,
                                                                                     Container container, Sample sample,
                                                                                     int sampleRate, int channelCount)
{
    // A positive channel count is also what keeps the division in writeFrames valid.
    if (sampleRate <= 0 || channelCount <= 0)
        return std::unexpected(std::string("no sample rate or channels"));
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channelCount;
    info.format = (container == Container::caf ? SF_FORMAT_CAF : SF_FORMAT_WAV) |
        (sample == Sample::float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    // With no handle to ask, passing null gets the error of the failed open.
    if (sound == nullptr)
        return std::unexpected(std::string(sf_strerror(nullptr)));
    return std::unique_ptr<SoundFileStream>(new SoundFileStream(sound, channelCount));
}

SoundFileStream::~SoundFileStream()
{
    close();
}

std::expected<void, std::string> SoundFileStream::write(std::span<const std::int16_t> interleaved)
{
    return writeFrames(handle_, channels_, frames_, interleaved,
                       [](SNDFILE* s, const std::int16_t* d, sf_count_t n) { return sf_writef_short(s, d, n); });
}

std::expected<void, std::string> SoundFileStream::write(std::span<const float> interleaved)
{
    return writeFrames(handle_, channels_, frames_, interleaved,
                       [](SNDFILE* s, const float* d, sf_count_t n) { return sf_writef_float(s, d, n); });
}

std::expected<void, std::string> SoundFileStream::close()
{
    if (handle_ == nullptr)
        return {};
    auto* sound = static_cast<SNDFILE*>(handle_);
    // Cleared before closing, so that after a failed close the destructor does not close the same
    // handle again.
    handle_ = nullptr;
    if (sf_close(sound) != 0)
        return std::unexpected(std::string("the file could not be finished"));
    return {};
}

} // namespace orvane
