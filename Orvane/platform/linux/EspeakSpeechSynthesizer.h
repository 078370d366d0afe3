#pragma once
// The system voices through libespeak-ng: 22050 Hz mono 16-bit buffers, one quality for every
// voice (standard). espeak-ng keeps one global synthesizer per process, so renderings run one
// at a time, each on its own thread; voices are espeak-ng's voice files (identifier "gmw/en-US",
// name "English (America)", language "en-us"). Text is read as plain UTF-8, never as markup.
//
// The speaking rate: 0.5 (normal) is espeak-ng's default 175 words per minute, 0 its slowest
// (80) and 1 its fastest (450); rates between are linear on each side of 0.5, rates outside
// 0...1 are clamped and a rate that is not a number speaks at 175.

#include "Orvane/platform/SpeechSynthesizer.h"

#include <memory>
#include <thread>

namespace orvane {

class EspeakSpeechSynthesizer final : public SpeechSynthesizer {
public:
    // Null, with the reason in `why`, when espeak-ng or its voice data cannot be loaded.
    static std::unique_ptr<EspeakSpeechSynthesizer> create(std::string* why = nullptr);
    ~EspeakSpeechSynthesizer() override;

    std::vector<SpeechVoice> voices() const override;
    void write(const SpeechUtterance& utterance, BufferCallback onBuffer) override;

    static int wordsPerMinute(float rate);

private:
    EspeakSpeechSynthesizer(int sampleRate) : sampleRate_(sampleRate) { }
    int sampleRate_;
    std::thread worker_;
};

} // namespace orvane
