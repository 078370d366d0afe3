/*
 * Turns text into a levelled speech file, through a speech synthesizer or an external command, and
 * hands the outcome to a callback. generateFromRecipe picks the way: for the synthesizer it
 * resolves a voice and calls generate, which gathers buffers in a shared WritingState until an
 * empty one ends the speech; for a command it starts a thread kept in engines_. Speech from both
 * ways passes through SpeechLevel::levelFile, and the outcome is posted to the executor. The
 * posted tasks do not use this object.
 */
#include "Orvane/content/SpeechGenerator.h"

#include "Orvane/base/MainExecutor.h"
#include "Orvane/content/SpeechLevel.h"
#include "Orvane/model/values/GenerationRecipe.h"
#include "Orvane/platform/SoundFileStream.h"

#include <QString>

#include <algorithm>

namespace orvane {

namespace {

// The writing state of one generation. Changed only by the synthesizer's callback until `done`
// is set, read only by the resumption on the main thread after that.
struct WritingState {
    // Once set, later buffers are ignored, so the resumption is not posted twice.
    bool done = false;
    std::unique_ptr<SoundFileStream> file;
    std::int64_t frames = 0;
    // Stays set once creating, writing, closing or levelling fails, so the generation ends in an
    // error even if later buffers are written.
    std::optional<std::string> lastError;
    std::filesystem::path levelledFile; // set when the speech was levelled into its own file
    std::function<void()> resume;       // handed to the main thread exactly once, when done is set
};

std::string trimmed(const std::string& text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

} // namespace

std::string SpeechGenerator::GenError::description() const
{
    switch (kind) {
    case Kind::empty:
        return "Type something to say first.";
    case Kind::noAudio:
        return "The voice produced no audio. Try another voice.";
    case Kind::file:
        return "The speech could not be saved (" + detail + ").";
    }
    return {};
}

std::string SpeechGenerator::describe(const RecipeError& error)
{
    return std::visit([](const auto& e) { return e.description(); }, error);
}

SpeechGenerator::SpeechGenerator(MainExecutor& executor, SynthesizerFactory makeSynthesizer, const Defaults& defaults,
                                 ProcessRunner& runner, std::filesystem::path temporaryFolder)
    : executor_(executor),
      makeSynthesizer_(std::move(makeSynthesizer)),
      defaults_(defaults),
      runner_(runner),
      temporaryFolder_(std::move(temporaryFolder))
{
}

// Destroying engines_ joins its threads, so this can block until a running engine returns. The
// runner and the executor must outlive this object, as the threads use them by reference.
SpeechGenerator::~SpeechGenerator() = default;

void SpeechGenerator::generate(const std::string& text, const std::optional<std::string>& voiceIdentifier, float rate,
                               SpeechDone done)
{
    const std::string spoken = trimmed(text);
    // No synthesizer is made for blank text. Both early failures are posted, so the caller hears
    // of them the same way as of a finished speech.
    std::shared_ptr<SpeechSynthesizer> synthesizer = spoken.empty() ? nullptr : makeSynthesizer_();
    if (spoken.empty() || !synthesizer) {
        const auto kind = spoken.empty() ? GenError::Kind::empty : GenError::Kind::noAudio;
        executor_.post([done = std::move(done), kind] { done(std::unexpected(GenError{kind, {}})); });
        return;
    }

    SpeechUtterance utterance{spoken, std::nullopt, rate, kPostUtteranceDelay};
    // An identifier that is not installed is dropped, and the utterance goes out without a voice
    // instead of failing.
    if (voiceIdentifier) {
        const auto installed = synthesizer->voices();
        if (std::ranges::any_of(installed, [&](const auto& v) { return v.identifier == *voiceIdentifier; }))
            utterance.voiceIdentifier = voiceIdentifier;
    }
    const auto output = freshTemporaryPath(temporaryFolder_, "ld-speech-", ".caf");

    // The resumption refers to the state weakly, since the state owns it and a strong pointer
    // would make a cycle. It holds the synthesizer strongly, which keeps that alive until the
    // outcome is delivered.
    auto state = std::make_shared<WritingState>();
    // Back on the main thread: close the file, then a write error wins over frames written.
    state->resume = [state = std::weak_ptr<WritingState>(state), synthesizer, done = std::move(done)] {
        const auto st = state.lock();
        if (st && st->lastError)
            done(std::unexpected(GenError{GenError::Kind::file, *st->lastError}));
        else if (st && st->frames > 0)
            done(st->levelledFile);
        else
            done(std::unexpected(GenError{GenError::Kind::noAudio, {}}));
    };
    // Holds the state alive until the synthesizer lets go of its callback.
    synthesizer->write(utterance, [state, output, &executor = executor_](const SpeechBuffer& buffer) {
        if (state->done)
            return;
        const std::uint64_t frames = buffer.frameCount();
        // A buffer of 0 frames marks the end of the speech. The file must be closed before
        // levelling, which opens it again by its path.
        if (frames == 0) {
            state->done = true;
            // Closed and levelled here, on the synthesizer's side, so the main thread only
            // hears the outcome.
            if (state->file) {
                if (auto closed = state->file->close(); !closed && !state->lastError)
                    state->lastError = closed.error();
                state->file.reset();
            }
            if (!state->lastError && state->frames > 0) {
                if (auto level = SpeechLevel::levelFile(output, output.parent_path()))
                    state->levelledFile = std::move(*level);
                else
                    state->lastError = level.error();
            }
            // The resumption holds the state through this callback, which the synthesizer keeps.
            executor.post([resume = std::move(state->resume), keep = state] { resume(); });
            return;
        }
        // Created on the first buffer with frames, as its sample type, rate and channel count set
        // the file's format. After a failed create the next buffer tries again, but lastError
        // still decides the outcome.
        if (!state->file) {
            auto file = SoundFileStream::create(output, SoundFileStream::Container::caf,
                                                buffer.sampleType == SpeechBuffer::SampleType::int16
                                                    ? SoundFileStream::Sample::int16
                                                    : SoundFileStream::Sample::float32,
                                                buffer.sampleRate, buffer.channelCount);
            if (!file) {
                state->lastError = file.error();
                return;
            }
            state->file = std::move(*file);
        }
        auto written = buffer.sampleType == SpeechBuffer::SampleType::int16 ? state->file->write(buffer.int16Samples)
                                                                            : state->file->write(buffer.floatSamples);
        if (!written) {
            state->lastError = written.error();
            return;
        }
        state->frames += static_cast<std::int64_t>(frames);
    });
}

void SpeechGenerator::generateFromRecipe(const GenerationRecipe& recipe, RecipeDone done)
{
    if (recipe.engine != "external") {
        generate(recipe.text, resolveVoice(recipe), recipe.rate,
                 [done = std::move(done)](std::expected<std::filesystem::path, GenError> result) {
                     if (result)
                         done(*result);
                     else
                         done(std::unexpected(RecipeError(result.error())));
                 });
        return;
    }
    // The settings are read here, on the calling thread; the engine thread gets the finished
    // command and does not touch defaults_.
    const std::string commandTemplate = ExternalTTS::commandTemplate(defaults_);
    // The output name is fixed, so engines running at the same time need a folder each to keep
    // their speech.wav files apart.
    const auto folder = freshTemporaryPath(temporaryFolder_, "ld-tts-");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        executor_.post([done = std::move(done), detail = error.message()] {
            done(std::unexpected(RecipeError(GenError{GenError::Kind::file, detail})));
        });
        return;
    }
    const auto output = folder / "speech.wav";
    const std::string command = ExternalTTS::buildCommand(commandTemplate, recipe.text, recipe.voice, output);

    // Threads of engines that have ended are let go before another starts.
    std::erase_if(engines_, [](const Engine& e) { return e.finished->load(); });
    // Shared by the thread and its Engine entry, so the erase above can tell ended threads without
    // waiting. The thread sets it as its last step, which keeps the join in that erase short.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([&runner = runner_, &executor = executor_, command, folder, output, finished,
                         done = std::move(done)]() mutable {
        auto result =
            ExternalTTS::run(runner, command, folder, std::chrono::duration<double>(kExternalTimeoutSeconds), output);
        // The engine's speech lands at the house loudness too, levelled beside its own file.
        std::expected<std::filesystem::path, RecipeError> levelled = std::unexpected(RecipeError(GenError{}));
        if (!result)
            levelled = std::unexpected(RecipeError(result.error()));
        else if (auto level = SpeechLevel::levelFile(*result, folder))
            levelled = std::move(*level);
        else
            levelled = std::unexpected(RecipeError(GenError{GenError::Kind::file, level.error()}));
        executor.post([done = std::move(done), levelled = std::move(levelled)] { done(levelled); });
        finished->store(true);
    });
    engines_.push_back(Engine{std::move(finished), std::move(thread)});
}

// The code is a prefix: "en" keeps "en-US" and "en-GB", and an empty code keeps the whole list.
// Higher quality comes first; voices equal in quality and name stay in the order they came in.
std::vector<SpeechVoice> SpeechGenerator::voicesForLanguage(std::vector<SpeechVoice> installed, const std::string& code)
{
    std::erase_if(installed, [&](const SpeechVoice& v) { return !v.language.starts_with(code); });
    std::ranges::stable_sort(installed, [](const SpeechVoice& a, const SpeechVoice& b) {
        if (a.quality != b.quality)
            return a.quality > b.quality;
        return a.name > b.name;
    });
    return installed;
}

std::vector<SpeechVoice> SpeechGenerator::voices() const
{
    // The language set here wins, then the locale's, then "en" when the locale gives none.
    const auto code = languageCode_ ? *languageCode_ : SpeechSynthesizer::localeLanguageCode();
    const auto synthesizer = makeSynthesizer_();
    return synthesizer ? voicesForLanguage(synthesizer->voices(), code.value_or("en")) : std::vector<SpeechVoice>{};
}

std::optional<std::string> SpeechGenerator::resolveVoice(const GenerationRecipe& recipe) const
{
    // Returned unchecked; generate drops it if it is not installed.
    if (!recipe.voice.empty())
        return recipe.voice;
    const auto list = voices();
    // The list has higher quality first, so of two voices with this name the better one is taken.
    for (const auto& v : list)
        if (v.name == recipe.voiceName)
            return v.identifier;
    // Without an exact match, an installed name followed by " (" may begin the recipe's name. For
    // "Ava (Enhanced) (UK)", both "Ava" (3 characters) and "Ava (Enhanced)" (14) fit, and the
    // longer one wins.
    const SpeechVoice* best = nullptr;
    for (const auto& v : list)
        if (recipe.voiceName.starts_with(v.name + " (") && (!best || v.name.size() > best->name.size()))
            best = &v;
    return best ? std::optional(best->identifier) : std::nullopt;
}

} // namespace orvane
