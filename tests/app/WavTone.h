#pragma once
// A sine tone as the bytes of a 16-bit PCM WAV file: the audio files the application tests and
// the window monkey give the application to import. Any thread.

#include <cmath>
#include <cstdint>
#include <string>

namespace orvane::test {

// `frames` frames of the tone at `amplitude` (of 32767), the same in every channel.
inline std::string wavTone(int rate, int channels, std::uint32_t frames, double frequency, double amplitude)
{
    const std::uint32_t dataBytes = frames * static_cast<std::uint32_t>(channels) * 2;
    std::string bytes;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto put16 = [&](std::uint16_t v) {
        bytes += static_cast<char>(v & 0xff);
        bytes += static_cast<char>(v >> 8);
    };
    bytes += "RIFF";
    put32(36 + dataBytes);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(static_cast<std::uint16_t>(channels));
    put32(static_cast<std::uint32_t>(rate));
    put32(static_cast<std::uint32_t>(rate * channels * 2));
    put16(static_cast<std::uint16_t>(channels * 2));
    put16(16);
    bytes += "data";
    put32(dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            put16(static_cast<std::uint16_t>(
                static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * frequency * i / rate))));
    return bytes;
}

} // namespace orvane::test
