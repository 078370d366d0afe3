#pragma once
// Turns text into a temporary audio file: with one of the system's voices ("ld-speech-<UUID>.caf",
// written buffer by buffer in the synthesizer's own format, 0.3 s of silence after the speech),
// or, when a recipe names the external engine, through the external voice engine in a folder
// "ld-tts-<UUID>". Either way the speech is then levelled (SpeechLevel) into a file of its own
// beside it, which is the one handed back: the program's own speech never measures hot. Also
// lists the system voices for the current language and finds the voice a stored recipe names.
// Nothing here touches the library; the caller imports the file and deletes it, and files are
// left in place when an error is reported.
//
// Threads: create and call it on the main thread; completions come back there through the
// MainExecutor. Synthesis runs on the synthesizer's thread, the external engine on a worker of
// this generator (its destructor waits for a running engine, at most its time-out).

#include "Orvane/content/ExternalTTS.h"
#include "Orvane/content/TemporaryFiles.h"
#include "Orvane/platform/SpeechSynthesizer.h"

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace orvane {

class Defaults;
class MainExecutor;
class ProcessRunner;
struct GenerationRecipe;

class SpeechGenerator {
public:
    struct GenError {
        enum class Kind {
            empty,   // nothing to say
            noAudio, // the voice delivered no audio
            file,    // a file or folder could not be made or written
        };
        Kind kind = Kind::empty;
        std::string detail; // file: the system's reason

        std::string description() const;
        bool operator==(const GenError&) const = default;
    };
    // What a recipe's generation can fail with: the system voices' error or the external engine's.
    using RecipeError = std::variant<GenError, ExternalTTS::ExternalError>;
    static std::string describe(const RecipeError& error);

    using SpeechDone = std::function<void(std::expected<std::filesystem::path, GenError>)>;
    using RecipeDone = std::function<void(std::expected<std::filesystem::path, RecipeError>)>;
    using SynthesizerFactory = std::function<std::unique_ptr<SpeechSynthesizer>()>;

    static constexpr double kPostUtteranceDelay = 0.3;
    static constexpr double kExternalTimeoutSeconds = 120;

    SpeechGenerator(MainExecutor& executor, SynthesizerFactory makeSynthesizer, const Defaults& defaults,
                    ProcessRunner& runner, std::filesystem::path temporaryFolder = userTemporaryFolder());
    ~SpeechGenerator();
    SpeechGenerator(const SpeechGenerator&) = delete;
    SpeechGenerator& operator=(const SpeechGenerator&) = delete;

    // Speaks the text (trimmed of white space) with the voice of that identifier when one is
    // installed, else the default voice. `done` is called once, on the main thread.
    void generate(const std::string& text, const std::optional<std::string>& voiceIdentifier, float rate,
                  SpeechDone done);
    // The external engine when the recipe's engine is exactly "external", else the system voice
    // that resolveVoice finds.
    void generateFromRecipe(const GenerationRecipe& recipe, RecipeDone done);

    // The installed voices of the current locale's language ("en" when it has none), best
    // quality first, then by name in descending order.
    std::vector<SpeechVoice> voices() const;
    // The recipe's voice, else the voice named as the recipe shows it, else the longest name
    // that the shown name begins with followed by " (".
    std::optional<std::string> resolveVoice(const GenerationRecipe& recipe) const;

    // For tests: the language to list voices for in place of the locale's.
    void setLanguageCode(std::optional<std::string> code) { languageCode_ = std::move(code); }

    static std::vector<SpeechVoice> voicesForLanguage(std::vector<SpeechVoice> installed, const std::string& code);

private:
    MainExecutor& executor_;
    SynthesizerFactory makeSynthesizer_;
    const Defaults& defaults_;
    ProcessRunner& runner_;
    std::filesystem::path temporaryFolder_;
    std::optional<std::optional<std::string>> languageCode_;
    struct Engine {
        std::shared_ptr<std::atomic<bool>> finished;
        std::jthread thread;
    };
    std::vector<Engine> engines_;
};

} // namespace orvane
