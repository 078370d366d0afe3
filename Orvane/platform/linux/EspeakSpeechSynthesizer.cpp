#include "Orvane/platform/linux/EspeakSpeechSynthesizer.h"

#include "Orvane/platform/linux/EspeakLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace orvane {

namespace {

// The library, where the caller knows that it loaded: a synthesizer exists, or the voices are
// listed, only once initialise() succeeded.
const EspeakLibrary& espeak()
{
    return **espeakLibrary();
}

// espeak-ng's state is global: one rendering (or voice listing) at a time.
std::mutex& espeakMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The rendering in progress; set and cleared under espeakMutex.
struct Rendering {
    int sampleRate = 0;
    const SpeechSynthesizer::BufferCallback* onBuffer = nullptr;
};
Rendering* current = nullptr;

int synthCallback(short* samples, int count, espeak_EVENT*)
{
    if (current == nullptr || samples == nullptr || count <= 0)
        return 0;
    SpeechBuffer buffer;
    buffer.sampleRate = current->sampleRate;
    buffer.int16Samples.assign(samples, samples + count);
    (*current->onBuffer)(buffer);
    return 0;
}

// espeak-ng's voice files, listed once (they do not change while the program runs), so that
// listing never waits for a rendering in progress.
std::vector<SpeechVoice> listVoices()
{
    std::vector<SpeechVoice> list;
    const espeak_VOICE** voices = espeak().espeak_ListVoices(nullptr);
    for (int i = 0; voices != nullptr && voices[i] != nullptr; ++i) {
        const espeak_VOICE& v = *voices[i];
        if (v.identifier == nullptr || v.name == nullptr)
            continue;
        // `languages` is a list of (priority byte, name) pairs; the first is the voice's own.
        const std::string language = v.languages != nullptr && v.languages[0] != 0 ? v.languages + 1 : "";
        list.push_back(SpeechVoice{v.identifier, v.name, language, VoiceQuality::standard});
    }
    return list;
}

// First called while espeak-ng is initialised, under espeakMutex.
const std::vector<SpeechVoice>& installedVoices()
{
    static const std::vector<SpeechVoice> voices = listVoices();
    return voices;
}

// The sample rate, or why espeak-ng cannot start. Only the first call loads the library and takes
// the lock, so making a synthesizer never waits for a rendering in progress.
std::expected<int, std::string> initialise()
{
    static const std::expected<int, std::string> sampleRate = []() -> std::expected<int, std::string> {
        const auto library = espeakLibrary();
        if (!library)
            return std::unexpected(library.error());
        std::lock_guard lock(espeakMutex());
        const int rate = (*library)->espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, 0);
        if (rate <= 0)
            return std::unexpected(std::string("espeak-ng could not load its voice data (install it with: sudo "
                                               "apt-get install espeak-ng-data)"));
        (*library)->espeak_SetSynthCallback(synthCallback);
        installedVoices();
        return rate;
    }();
    return sampleRate;
}

} // namespace

std::unique_ptr<EspeakSpeechSynthesizer> EspeakSpeechSynthesizer::create(std::string* why)
{
    const auto rate = initialise();
    if (!rate) {
        if (why)
            *why = rate.error();
        return nullptr;
    }
    return std::unique_ptr<EspeakSpeechSynthesizer>(new EspeakSpeechSynthesizer(*rate));
}

EspeakSpeechSynthesizer::~EspeakSpeechSynthesizer()
{
    if (!worker_.joinable())
        return;
    // The last buffer's callback may drop the synthesizer on the worker itself: a thread cannot
    // join itself, and it is about to end anyway.
    if (worker_.get_id() == std::this_thread::get_id())
        worker_.detach();
    else
        worker_.join();
}

int EspeakSpeechSynthesizer::wordsPerMinute(float rate)
{
    if (std::isnan(rate))
        return 175;
    const double r = std::clamp(static_cast<double>(rate), 0.0, 1.0);
    const double wpm = r <= 0.5 ? 80 + (175 - 80) * (r / 0.5) : 175 + (450 - 175) * ((r - 0.5) / 0.5);
    return static_cast<int>(std::lround(wpm));
}

std::vector<SpeechVoice> EspeakSpeechSynthesizer::voices() const
{
    return installedVoices();
}

void EspeakSpeechSynthesizer::write(const SpeechUtterance& utterance, BufferCallback onBuffer)
{
    if (worker_.joinable())
        worker_.join();
    worker_ = std::thread([utterance, onBuffer = std::move(onBuffer), rate = sampleRate_] {
        {
            std::lock_guard lock(espeakMutex());
            bool voiceSet = utterance.voiceIdentifier &&
                espeak().espeak_SetVoiceByName(utterance.voiceIdentifier->c_str()) == EE_OK;
            if (!voiceSet) {
                const std::string language = localeLanguageCode().value_or("en");
                voiceSet = espeak().espeak_SetVoiceByName(language.c_str()) == EE_OK;
            }
            if (!voiceSet)
                espeak().espeak_SetVoiceByName("en");
            espeak().espeak_SetParameter(espeakRATE, wordsPerMinute(utterance.rate), 0);
            Rendering rendering{rate, &onBuffer};
            current = &rendering;
            espeak().espeak_Synth(utterance.text.c_str(), utterance.text.size() + 1, 0, POS_CHARACTER, 0,
                                  espeakCHARS_UTF8, nullptr, nullptr);
            current = nullptr;
        }
        const double delay = std::isfinite(utterance.postUtteranceDelay) ? utterance.postUtteranceDelay : 0;
        if (delay > 0) {
            SpeechBuffer silence;
            silence.sampleRate = rate;
            silence.int16Samples.assign(static_cast<std::size_t>(std::lround(std::min(delay, 60.0) * rate)), 0);
            onBuffer(silence);
        }
        SpeechBuffer end;
        end.sampleRate = rate;
        onBuffer(end);
    });
}

} // namespace orvane
