/*
 * Gives the audio tests known inputs and ways to measure outputs. Signals are made as planar float
 * vectors, one per channel, which go straight into the measuring functions or are written through
 * libsndfile or FFmpeg, for instance into a scratch folder that lives as long as its TempFolder
 * object. The writers report library failures as text, so a test can print the reason. The
 * measuring functions keep nothing between calls, and strongestFrequency is a search built on
 * tonePower. The one piece of state shared between calls is the counter that numbers the folders.
 */
#include "AudioTestSupport.h"

#include <ebur128.h>
#include <sndfile.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <random>
#include <unistd.h>

namespace orvane::test {

TempFolder::TempFolder()
{
    // The process id keeps test programs running side by side apart, and the counter keeps folders
    // within one process apart. It is atomic so that objects made on two threads get different
    // numbers.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
        ("orvane-engine-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    // With an error code a failed removal does not throw; an exception leaving a destructor would
    // end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<float> sine(double frequency, double rate, std::size_t frames, float amplitude, double phase)
{
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * i / rate + phase));
    return samples;
}

std::string writeWithSndfile(const std::filesystem::path& file, int format, int rate,
                             const std::vector<std::vector<float>>& channels)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(channels.size());
    info.format = format;
    SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
    if (sound == nullptr)
        return sf_strerror(nullptr);
    // The first channel sets the frame count, so there must be at least one channel and none
    // shorter than the first.
    const std::size_t frames = channels.front().size();
    std::vector<float> interleaved(frames * channels.size());
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = channels[c][i];
    const sf_count_t written = sf_writef_float(sound, interleaved.data(), static_cast<sf_count_t>(frames));
    std::string error = written == static_cast<sf_count_t>(frames) ? "" : sf_strerror(sound);
    sf_close(sound);
    return error;
}

std::string writeM4A(const std::filesystem::path& file, int rate, const std::vector<std::vector<float>>& channels)
{
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, "ipod", file.c_str()) < 0)
        return "no MPEG-4 muxer";
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    AVCodecContext* codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    AVStream* stream = avformat_new_stream(output, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::string error;
    // Keeps the text of the first failure, so a later one cannot hide it, and returns whether the
    // call succeeded so that calls can be chained with &&.
    auto check = [&](int rc, const char* what) {
        if (rc < 0 && error.empty())
            error = what;
        return rc >= 0;
    };
    // One frame sent in can yield no packet or several, so this reads until the encoder asks for
    // more input (EAGAIN) or has been emptied (EOF). Neither counts as an error.
    auto drain = [&] {
        for (;;) {
            const int rc = avcodec_receive_packet(codec, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return;
            if (!check(rc, "encode"))
                return;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(output, packet), "mux");
        }
    };
    if (codec == nullptr || stream == nullptr || packet == nullptr || frame == nullptr) {
        error = "no AAC encoder";
    } else {
        codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
        codec->sample_rate = rate;
        av_channel_layout_default(&codec->ch_layout, static_cast<int>(channels.size()));
        codec->bit_rate = 192000;
        codec->time_base = AVRational{1, rate};
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The order matters: opening the encoder settles its frame size and header data, which are
        // then copied to the stream, and the header can be written once the stream is described
        // and the file is open.
        if (check(avcodec_open2(codec, encoder, nullptr), "open encoder") &&
            check(avcodec_parameters_from_context(stream->codecpar, codec), "parameters") &&
            check(avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE), "open file") &&
            check(avformat_write_header(output, nullptr), "header")) {
            stream->time_base = AVRational{1, rate};
            const std::size_t frames = channels.front().size();
            for (std::size_t start = 0; start < frames && error.empty();
                 start += static_cast<std::size_t>(codec->frame_size)) {
                // The last frame may be short: with a frame size of 1024, 2500 samples go in as
                // 1024, 1024 and 452.
                const int count = static_cast<int>(std::min<std::size_t>(codec->frame_size, frames - start));
                frame->nb_samples = count;
                frame->format = codec->sample_fmt;
                frame->sample_rate = rate;
                av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
                if (!check(av_frame_get_buffer(frame, 0), "frame"))
                    break;
                for (std::size_t c = 0; c < channels.size(); ++c)
                    std::copy_n(channels[c].data() + start, count, reinterpret_cast<float*>(frame->data[c]));
                frame->pts = static_cast<std::int64_t>(start);
                check(avcodec_send_frame(codec, frame), "send");
                av_frame_unref(frame);
                drain();
            }
            // A null frame tells the encoder that the input has ended. The packets it still holds
            // must be drained before the trailer is written.
            avcodec_send_frame(codec, nullptr);
            drain();
            check(av_write_trailer(output), "trailer");
        }
    }
    if (output && output->pb)
        avio_closep(&output->pb);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_free_context(output);
    return error;
}

double zeroCrossingFrequency(std::span<const float> samples, double rate)
{
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // Strictly below zero, then zero or above: a sample of exactly 0 on the way up counts
        // once, and the divisor below cannot be 0.
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // A straight line between the two samples: with i = 10, -0.25 followed by 0.75 crosses
            // at 9 + 0.25 = 9.25.
            const double at = (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0;
    // 11 crossings enclose 10 periods: spread over 480 samples at 48000 Hz, that is 10 / 0.01 s =
    // 1000 Hz.
    return (crossings - 1) / ((last - first) / rate);
}

double tonePower(std::span<const float> samples, double rate, double frequency)
{
    // The phase step per sample, in radians. The frequency need not be a multiple of rate / size,
    // which lets strongestFrequency search on a fine grid. The samples must not be empty, since
    // their count is a divisor below.
    const double w = 2 * std::numbers::pi * frequency / rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (const float x : samples) {
        const double s = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    const double n = static_cast<double>(samples.size());
    return power / (n * n);
}

double strongestFrequency(std::span<const float> samples, double rate, double low, double high, double step)
{
    double best = -1, bestFrequency = low;
    for (double f = low; f <= high; f += step) {
        const double power = tonePower(samples, rate, f);
        if (power > best)
            best = power, bestFrequency = f;
    }
    return bestFrequency;
}

std::size_t firstReaching(std::span<const float> samples, float threshold)
{
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) >= threshold)
            return i;
    return samples.size();
}

double referenceLoudness(const AudioBuffer& buffer)
{
    ebur128_state* state =
        ebur128_init(buffer.channelCount(), static_cast<unsigned long>(buffer.sampleRate()), EBUR128_MODE_I);
    // Every channel weighs 1, as in our measurement.
    for (unsigned c = 0; c < buffer.channelCount(); ++c)
        ebur128_set_channel(state, c, EBUR128_LEFT);
    constexpr std::size_t kChunk = 4800;
    std::vector<float> interleaved(kChunk * buffer.channelCount());
    for (std::size_t start = 0; start < buffer.frameLength(); start += kChunk) {
        const std::size_t count = std::min<std::size_t>(kChunk, buffer.frameLength() - start);
        for (std::size_t i = 0; i < count; ++i)
            for (unsigned c = 0; c < buffer.channelCount(); ++c)
                interleaved[i * buffer.channelCount() + c] = buffer.channel(c)[start + i];
        ebur128_add_frames_float(state, interleaved.data(), count);
    }
    double loudness = 0;
    ebur128_loudness_global(state, &loudness);
    ebur128_destroy(&state);
    return loudness;
}

std::vector<float> speechLike(double rate, std::size_t frames, unsigned seed)
{
    // A seed repeats its samples with the same standard library; how normal_distribution draws is
    // left to the library, so exact values may differ between platforms.
    std::mt19937 generator(seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::uniform_real_distribution<double> jitter(0.7, 1.3);
    std::vector<float> samples(frames);
    // Two one-pole filters make a band of roughly 200 Hz to 3 kHz.
    double low = 0, high = 0;
    double syllableEnd = 0, syllableLength = 0.25 * jitter(generator);
    double level = 0.3;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = i / rate;
        if (t >= syllableEnd) {
            syllableLength = 0.25 * jitter(generator);
            syllableEnd = t + syllableLength;
            // Every sixth syllable or so is a pause between words.
            level = (generator() % 6 == 0) ? 0.002 : 0.3 * jitter(generator);
        }
        const double position = 1 - (syllableEnd - t) / syllableLength;
        // Half a sine wave, 0 at both ends of the syllable, so the change to a new level falls
        // where the sound is nearly silent and makes no click.
        const double envelope = std::sin(std::numbers::pi * position);
        const double x = noise(generator);
        // The corners depend on the rate: at 48 kHz, 0.35 gives about 3 kHz and 0.026 about 200
        // Hz; at 24 kHz both halve. Subtracting the slower filter from the faster leaves the band
        // between.
        low += 0.35 * (x - low);
        high += 0.026 * (low - high);
        samples[i] = static_cast<float>((low - high) * level * envelope + 0.001 * x);
    }
    return samples;
}

double rmsOf(std::span<const float> samples)
{
    double sum = 0;
    for (const float s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / samples.size());
}

} // namespace orvane::test
