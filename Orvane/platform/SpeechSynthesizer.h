#pragma once
// The system's voices: what is installed, and rendering a text with one of them into PCM
// buffers, buffer by buffer, on a thread of the synthesizer's own.
//
// Backends: EspeakSpeechSynthesizer (linux/, libespeak-ng) and SimulatedSpeechSynthesizer
// (sim/, scripted buffers).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// Larger is better: premium above enhanced above standard.
enum class VoiceQuality { standard = 1, enhanced = 2, premium = 3 };

struct SpeechVoice {
    std::string identifier; // stable; what a recipe stores
    std::string name;       // as shown to the operator
    std::string language;   // a language tag such as "en-us"
    VoiceQuality quality = VoiceQuality::standard;

    bool operator==(const SpeechVoice&) const = default;
};

struct SpeechUtterance {
    std::string text;
    std::optional<std::string> voiceIdentifier; // none: the default voice
    float rate = 0.5f;                          // 0 slowest, 0.5 normal, 1 fastest
    double postUtteranceDelay = 0;              // seconds of silence after the speech

    bool operator==(const SpeechUtterance&) const = default;
};

// One buffer of the synthesizer's output, in its own format, samples interleaved.
struct SpeechBuffer {
    enum class SampleType { int16, float32 };

    bool isPCM = true;
    int sampleRate = 22050;
    int channelCount = 1;
    SampleType sampleType = SampleType::int16;
    std::vector<std::int16_t> int16Samples; // int16 only
    std::vector<float> floatSamples;        // float32 only

    std::uint64_t frameCount() const
    {
        const std::size_t samples = sampleType == SampleType::int16 ? int16Samples.size() : floatSamples.size();
        return !isPCM || channelCount <= 0 ? 0 : samples / static_cast<std::size_t>(channelCount);
    }
};

class SpeechSynthesizer {
public:
    using BufferCallback = std::function<void(const SpeechBuffer&)>;

    virtual ~SpeechSynthesizer() = default;

    // The installed voices in the platform's order.
    virtual std::vector<SpeechVoice> voices() const = 0;

    // Starts rendering and returns. `onBuffer` is called from a thread of the synthesizer's
    // choosing, one buffer after another (never two at once), and always last with a buffer
    // that holds no frames: the end, also after a failure. A voice identifier the synthesizer
    // does not know is not an error (the default voice speaks). Destroying the synthesizer
    // waits for the rendering to end.
    virtual void write(const SpeechUtterance& utterance, BufferCallback onBuffer) = 0;

    // The language code of the current locale ("en" for English), none when it has none.
    static std::optional<std::string> localeLanguageCode();
};

} // namespace orvane
