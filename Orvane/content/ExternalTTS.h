#pragma once
// The external voice engine: a program the operator installed, run as a command line in the
// operator's login shell. Holds the command template and the voice list (user defaults),
// fills the template for one announcement, runs it with a time-out, finds the audio file it
// wrote and turns its error output into a sentence that says what to install or fix.
//
// Threads: run blocks the calling thread (call it on a worker); everything else is plain
// functions for any thread.

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class Defaults;
class ProcessRunner;

namespace ExternalTTS {

inline constexpr const char* kTemplateKey = "externalTTSTemplate";
inline constexpr const char* kVoicesKey = "externalTTSVoices";
inline constexpr const char* kDefaultTemplate =
    "python3 -m mlx_audio.tts.generate --model mlx-community/Kokoro-82M-bf16 --voice {voice} --text {text} "
    "--file_prefix {outdir}/speech --audio_format wav";
inline constexpr const char* kDefaultVoices = "af_heart, af_bella, af_nicole, am_michael, am_fenrir, am_puck";

struct ExternalError {
    enum class Kind {
        failed,     // exited with a status other than 0 (or was ended by a signal)
        noOutput,   // exited with 0 but wrote no audio file
        timedOut,   // ran past its time-out and was stopped
        notStarted, // the shell could not be started
    };
    Kind kind = Kind::failed;
    int status = 0;   // failed only; not shown
    std::string tail; // failed, noOutput: the tail of the error output; notStarted: the system's reason

    // The operator's sentence.
    std::string description() const;
    bool operator==(const ExternalError&) const = default;
};

// The stored template, unchanged (also when empty); the default only when the key is missing.
std::string commandTemplate(const Defaults& defaults);
// The stored voice names split at commas, blanks and tabs trimmed, empty names dropped.
std::vector<std::string> voices(const Defaults& defaults);

// One single-quoted shell word: It's becomes 'It'\''s'.
std::string shellQuote(std::string_view value);
// Fills "{text}", "{voice}", "{out}" and "{outdir}" with their quoted values in one pass over
// the template: text that a value brings in is never scanned again, so a placeholder spelled
// inside a value stays literal inside that value's quoted word.
std::string buildCommand(std::string_view commandTemplate, std::string_view text, std::string_view voice,
                         const std::filesystem::path& outputFile);

// The operator's login shell from the password database; /bin/sh when it names none that can
// be run.
std::string loginShell();

// Runs [shell, "-lc", command] in `folder` with standard output to the null device; a run
// past `timeout` is killed with everything it started. The expected file when it exists,
// else the first audio file (by extension, in name order) in the folder.
std::expected<std::filesystem::path, ExternalError> run(ProcessRunner& runner, const std::string& command,
                                                        const std::filesystem::path& folder,
                                                        std::chrono::duration<double> timeout,
                                                        const std::filesystem::path& expectedOutput,
                                                        const std::string& shell = loginShell());

// Error output decoded as UTF-8 (undecodable output counts as empty), trimmed, cut to its
// last 400 characters.
std::string errorTail(std::string_view standardError);
// The last line of the text that is neither blank nor shell start-up noise, trimmed.
std::optional<std::string> lastMeaningfulLine(std::string_view text);
// The sentence for an engine that failed with this error output.
std::string failureHint(std::string_view tail);
// Where a Python program was found, as a sentence that follows the missing-module sentence.
std::string pythonNote(std::string_view pythonPath);

} // namespace ExternalTTS
} // namespace orvane
