/*
 * Turns a command template and an announcement into an audio file by way of an outside program.
 * buildCommand fills the template with shell-quoted values; run hands the finished command to a
 * login shell, then looks for the file, and reports a failure as an ExternalError. That error
 * keeps only the tail of the error output, which description later reads through failureHint or
 * lastMeaningfulLine, both of which skip shell start-up noise.
 */
#include "Orvane/content/ExternalTTS.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/platform/ProcessRunner.h"

#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <pwd.h>
#include <unistd.h>

namespace orvane {
namespace ExternalTTS {

namespace {

constexpr std::size_t kTailCharacters = 400;
// Lower case and without the dot, because run compares them with an extension prepared the same
// way.
constexpr std::array<std::string_view, 7> kAudioExtensions = {"wav", "aiff", "aif", "caf", "m4a", "mp3", "flac"};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Lines split at every kind of line break, empty pieces dropped.
std::vector<QString> splitLines(std::string_view text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    std::vector<QString> lines;
    for (const QString& piece :
         QString::fromUtf8(text.data(), qsizetype(text.size())).split(breaks, Qt::SkipEmptyParts))
        lines.push_back(piece);
    return lines;
}

// A login shell reads the user's start-up files first, and their complaints land in the same error
// output as the engine's. Without this filter such a line could be reported as the reason for the
// failure.
bool isStartupNoise(const QString& line)
{
    return line.contains(QLatin1String("command not found: compdef")) || line.contains(QLatin1String("compinit")) ||
        (line.contains(QLatin1String("no such file or directory:")) && line.contains(QLatin1String(".zsh")));
}

QRegularExpressionMatch firstMatch(const QString& text, const char* pattern)
{
    const QRegularExpression expression(QString::fromUtf8(pattern), QRegularExpression::UseUnicodePropertiesOption);
    return expression.match(text);
}

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold for non-ASCII bytes.
std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::string ExternalError::description() const
{
    switch (kind) {
    case Kind::failed:
        return failureHint(tail);
    case Kind::noOutput: {
        std::string text = "The external voice engine finished but didn't write an audio file. Check the Command in "
                           "Settings ▸ Voices.";
        // A run that ended with status 0 may still have printed why it wrote nothing, so its last
        // useful line is added when there is one.
        if (const auto line = lastMeaningfulLine(tail))
            text += " (" + *line + ")";
        return text;
    }
    case Kind::timedOut:
        return "The external voice engine took longer than 2 minutes and was stopped.";
    case Kind::notStarted:
        return "The external voice engine could not be started (" + tail + ").";
    }
    return {};
}

std::string commandTemplate(const Defaults& defaults)
{
    return defaults.stringValue(kTemplateKey).value_or(kDefaultTemplate);
}

std::vector<std::string> voices(const Defaults& defaults)
{
    const std::string stored = defaults.stringValue(kVoicesKey).value_or(kDefaultVoices);
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= stored.size()) {
        // A missing comma is clamped to the end of the text, so the last name needs no special
        // case. For "af_heart, af_bella" (18 characters) the pieces are 0 to 8 and 9 to 18; start
        // then becomes 19 and ends the loop.
        const std::size_t comma = std::min(stored.find(',', start), stored.size());
        const std::string_view name = trimBlanks(std::string_view(stored).substr(start, comma - start));
        if (!name.empty())
            names.emplace_back(name);
        start = comma + 1;
    }
    return names;
}

std::string shellQuote(std::string_view value)
{
    // Inside single quotes the shell takes everything literally except the quote itself, so each
    // quote closes the word, adds an escaped quote and reopens it. An empty value still yields ''
    // and so remains an argument.
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string buildCommand(std::string_view commandTemplate, std::string_view text, std::string_view voice,
                         const std::filesystem::path& outputFile)
{
    // The values bring their own quotes, so a template must not quote its placeholders. Text next
    // to one joins the same shell word: {outdir}/speech becomes '/tmp/a'/speech. The closing brace
    // is part of each match, which keeps {out} from matching the start of {outdir}.
    const std::pair<std::string_view, std::string> fills[] = {
        {"{text}", shellQuote(text)},
        {"{voice}", shellQuote(voice)},
        {"{out}", shellQuote(outputFile.string())},
        {"{outdir}", shellQuote(outputFile.parent_path().string())},
    };
    std::string command;
    command.reserve(commandTemplate.size());
    for (std::size_t at = 0; at < commandTemplate.size();) {
        bool filled = false;
        for (const auto& [placeholder, value] : fills) {
            if (commandTemplate.substr(at, placeholder.size()) == placeholder) {
                command += value;
                at += placeholder.size();
                filled = true;
                break;
            }
        }
        if (!filled)
            command += commandTemplate[at++];
    }
    return command;
}

std::string loginShell()
{
    // The strings in entry point into this buffer, so it must outlive their use; returning the
    // shell as std::string copies it out in time.
    std::vector<char> scratch(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found != nullptr &&
        found->pw_shell != nullptr && found->pw_shell[0] == '/' && access(found->pw_shell, X_OK) == 0)
        return found->pw_shell;
    return "/bin/sh";
}

std::string errorTail(std::string_view standardError)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(QByteArrayView(standardError.data(), qsizetype(standardError.size())));
    if (decoder.hasError())
        return {};
    // Cutting whole code points rather than UTF-16 units keeps a surrogate pair from being split.
    // With 1000 characters, the tail starts at index 600.
    const QList<uint> characters = text.trimmed().toUcs4();
    const qsizetype keep = std::min<qsizetype>(characters.size(), kTailCharacters);
    const auto tail =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()) + (characters.size() - keep), keep);
    return tail.toStdString();
}

std::optional<std::string> lastMeaningfulLine(std::string_view text)
{
    std::optional<std::string> last;
    for (const QString& piece : splitLines(text)) {
        const std::string line(trimBlanks(piece.toStdString()));
        if (!line.empty() && !isStartupNoise(QString::fromStdString(line)))
            last = line;
    }
    return last;
}

std::string pythonNote(std::string_view pythonPath)
{
    // Starts with a space because it is appended straight after the missing-module sentence.
    std::string note = " Orvane found Python at " + std::string(pythonPath);
    if (pythonPath.find("Xcode.app") != std::string_view::npos)
        note += " (the copy that comes with Xcode)";
    return note + "; install it for that Python, or put the full path to your own python3 in the Command.";
}

std::string failureHint(std::string_view tail)
{
    QStringList kept;
    for (const QString& line : splitLines(tail))
        if (!isStartupNoise(line))
            kept << line;
    const QString cleaned = kept.join(QLatin1Char('\n'));

    // The most specific cause is tried first: a missing module, then a missing program, then the
    // last useful line as it stands.
    if (const auto module = firstMatch(cleaned, "No module named '([^']+)'"); module.hasMatch()) {
        const std::string name = module.captured(1).toStdString();
        // The operator sees the top-level module, while the install command needs package names:
        // 'mlx_audio.tts' is shown as mlx_audio and installs "mlx-audio misaki". For other modules
        // underscores become hyphens.
        const std::string shown = name.substr(0, name.find('.'));
        std::string package = name;
        if (name.starts_with("mlx_audio"))
            package = "mlx-audio misaki";
        else
            std::replace(package.begin(), package.end(), '_', '-');
        std::string sentence = "The external voice engine isn't installed: Python can't find the “" + shown +
            "” module. In Terminal run: python3 -m pip install " + package + ".";
        if (const auto python = firstMatch(cleaned, "/\\S*python3?(\\.\\d+)?"); python.hasMatch())
            sentence += pythonNote(python.captured(0).toStdString());
        return sentence;
    }
    // The login shell's own words for a program it cannot find: zsh, then bash, then dash.
    for (const char* pattern : {"command not found: (\\S+)", "(\\S+): command not found", ": (\\S+): not found"}) {
        if (const auto program = firstMatch(cleaned, pattern); program.hasMatch())
            return "Orvane can't find the program “" + program.captured(1).toStdString() +
                "”. Install it, or check the Command in Settings ▸ Voices; it must work in Terminal.";
    }
    const auto line = lastMeaningfulLine(tail);
    return "The external voice engine failed" + (line ? ": " + *line : std::string(".")) +
        " Check the Command in Settings ▸ Voices.";
}

std::expected<std::filesystem::path, ExternalError>
run(ProcessRunner& runner, const std::string& command, const std::filesystem::path& folder,
    std::chrono::duration<double> timeout, const std::filesystem::path& expectedOutput, const std::string& shell)
{
    const double seconds = timeout.count();
    // Rounded up and kept to at least 1 ms, so 0.0004 s becomes 1 ms, not 0. Clamping comes before
    // the cast because converting an out-of-range double to an integer is undefined; infinity and
    // NaN skip that path and give 1 ms.
    const auto limit = std::chrono::milliseconds(
        std::isfinite(seconds) ? static_cast<std::int64_t>(std::clamp(std::ceil(seconds * 1000), 1.0, 1e12)) : 1);
    // The command is a single argument after -lc, so the shell does all the word splitting, which
    // is why buildCommand has to quote its values.
    const ProcessResult result = runner.run({shell, "-lc", command}, limit, ProcessOptions{folder, true});
    using End = ProcessResult::End;
    switch (result.end) {
    case End::failedToStart:
        return std::unexpected(ExternalError{ExternalError::Kind::notStarted, 0, result.errorText});
    case End::timedOut:
        return std::unexpected(ExternalError{ExternalError::Kind::timedOut, 0, {}});
    case End::crashed:
        return std::unexpected(ExternalError{ExternalError::Kind::failed, -1, errorTail(result.standardError)});
    case End::finished:
        break;
    }
    // Taken before the exit code is checked because both a failed run and one without output
    // report it.
    const std::string tail = errorTail(result.standardError);
    if (result.exitCode != 0)
        return std::unexpected(ExternalError{ExternalError::Kind::failed, result.exitCode, tail});

    std::error_code error;
    if (std::filesystem::exists(expectedOutput, error))
        return expectedOutput;
    // An engine may choose its own file name, so any audio file in the folder will do. Directory
    // order is unspecified; sorting makes the choice repeatable, for example a.MP3 before b.wav.
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    for (const auto& entry : entries) {
        std::string extension = entry.extension().string();
        // extension() includes the dot, so a size above 1 means there is something after it for
        // substr(1) to compare.
        if (extension.size() > 1 &&
            std::ranges::find(kAudioExtensions, lower(extension.substr(1))) != kAudioExtensions.end())
            return entry;
    }
    return std::unexpected(ExternalError{ExternalError::Kind::noOutput, 0, tail});
}

} // namespace ExternalTTS
} // namespace orvane
