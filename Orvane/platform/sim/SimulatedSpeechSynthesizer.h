#pragma once
// A speech synthesizer that makes no sound: it lists the voices a test installs and answers
// each utterance with the test's scripted buffers, then the end (an empty buffer). It records
// every utterance. Delivery is on the calling thread inside write(), or on a thread of its own
// when `onWorkerThread` is set.

#include "Orvane/platform/SpeechSynthesizer.h"

#include <thread>

namespace orvane {

class SimulatedSpeechSynthesizer final : public SpeechSynthesizer {
public:
    std::vector<SpeechVoice> installed;
    std::vector<SpeechBuffer> script;
    int buffersAfterEnd = 0; // further buffers delivered after the end, which must be ignored
    bool onWorkerThread = false;
    std::function<void(const SpeechUtterance&)> onUtterance;

    ~SimulatedSpeechSynthesizer() override
    {
        if (worker_.joinable())
            worker_.join();
    }

    std::vector<SpeechVoice> voices() const override { return installed; }

    void write(const SpeechUtterance& utterance, BufferCallback onBuffer) override
    {
        if (onUtterance)
            onUtterance(utterance);
        auto deliver = [this, onBuffer = std::move(onBuffer)] {
            for (const auto& buffer : script)
                onBuffer(buffer);
            onBuffer(SpeechBuffer{});
            for (int i = 0; i < buffersAfterEnd && !script.empty(); ++i)
                onBuffer(script.front());
        };
        if (onWorkerThread)
            worker_ = std::thread(std::move(deliver));
        else
            deliver();
    }

    // A buffer of 16-bit mono samples, all of one value.
    static SpeechBuffer pcm16(std::size_t frames, std::int16_t value = 1000, int rate = 22050)
    {
        SpeechBuffer buffer;
        buffer.sampleRate = rate;
        buffer.int16Samples.assign(frames, value);
        return buffer;
    }

private:
    std::thread worker_;
};

} // namespace orvane
