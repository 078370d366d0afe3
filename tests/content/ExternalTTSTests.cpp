/*
 * Follows an external voice engine from its command template to an audio file or an error
 * sentence. Template filling, the stored settings and the wording of errors are checked on plain
 * strings and a temporary settings file. The rest runs real shell scripts through a
 * QtProcessRunner in a temporary folder and looks at the file that was found, or at the error's
 * kind, status and tail. The two halves meet in the tail: what a script writes to its error output
 * is what the sentences are made from.
 */
#include "Orvane/base/Defaults.h"
#include "Orvane/content/ExternalTTS.h"
#include "Orvane/platform/linux/QtProcessRunner.h"
#include "platform/ProcessTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Kind = ExternalTTS::ExternalError::Kind;
namespace fs = std::filesystem;

TEST(ExternalTTSCommand, FillsPlaceholdersAsQuotedWords)
{
    struct Case {
        const char* name;
        std::string templ, text, voice, out, expected;
    };
    // Inside single quotes a shell has no escape, so an apostrophe closes the quotes, is added
    // with a backslash and opens them again. The template's own text is copied as it is, and
    // filled-in values are not searched for placeholders, so a {voice} within the text stays as
    // typed. {outdir} is the parent folder of {out}.
    const Case cases[] = {
        {"apostrophe", "say {text}", "It's fine", "v", "/o/a.wav", "say 'It'\\''s fine'"},
        {"all four", "{text}|{voice}|{out}|{outdir}", "t", "v", "/T/F/speech.wav", "'t'|'v'|'/T/F/speech.wav'|'/T/F'"},
        {"placeholder in text stays literal", "say {text} as {voice}", "a {voice} b", "x", "/o/a.wav",
         "say 'a {voice} b' as 'x'"},
        {"placeholder in voice stays literal", "{voice} {text}", "t", "{text}{out}", "/o/a.wav", "'{text}{out}' 't'"},
        {"unknown braces and case kept", "{Text} {voices} {out", "t", "v", "/o/a.wav", "{Text} {voices} {out"},
        {"empty template", "", "t", "v", "/o/a.wav", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExternalTTS::buildCommand(c.templ, c.text, c.voice, c.out), c.expected) << c.name;

    const std::string filled =
        ExternalTTS::buildCommand(ExternalTTS::kDefaultTemplate, "Hi", "af_heart", "/T/F/speech.wav");
    // The quoted folder and the bare /speech touch, so the shell joins them into the one argument
    // /T/F/speech.
    EXPECT_TRUE(filled.ends_with("--file_prefix '/T/F'/speech --audio_format wav")) << filled;
}

class ExternalTTSDefaults : public ::testing::Test {
protected:
    // Has to be declared before defaults, whose path is taken from it during construction.
    QTemporaryDir dir;
    Defaults defaults{dir.filePath("defaults.json").toStdString()};
};

TEST_F(ExternalTTSDefaults, TemplateAndVoicesFromTheStoredValues)
{
    // Nothing has been stored yet, so these are the built-in values.
    EXPECT_EQ(ExternalTTS::commandTemplate(defaults), ExternalTTS::kDefaultTemplate);
    EXPECT_EQ(ExternalTTS::voices(defaults),
              (std::vector<std::string>{"af_heart", "af_bella", "af_nicole", "am_michael", "am_fenrir", "am_puck"}));

    // An empty template that was stored counts as a choice and doesn't fall back to the default.
    ASSERT_TRUE(defaults.set(ExternalTTS::kTemplateKey, ""));
    EXPECT_EQ(ExternalTTS::commandTemplate(defaults), "");

    struct Case {
        std::string stored;
        std::vector<std::string> names;
    };
    // The list is split at commas, trimmed of blanks and tabs, and empty pieces are dropped; a
    // blank inside a name stays, as in "two words". A stored list without names gives no voices,
    // not the built-in ones.
    for (const auto& c : {Case{" af_heart ,, am_puck , ", {"af_heart", "am_puck"}}, Case{"", {}},
                          Case{"\tone\t,two words,,", {"one", "two words"}}, Case{",,,", {}}}) {
        ASSERT_TRUE(defaults.set(ExternalTTS::kVoicesKey, c.stored));
        EXPECT_EQ(ExternalTTS::voices(defaults), c.names) << c.stored;
    }
}

TEST(ExternalTTSHint, SentencesForErrorOutput)
{
    const std::string generic = "The external voice engine failed. Check the Command in Settings ▸ Voices.";
    const std::string notFound = "Orvane can't find the program “python3”. Install it, or check the Command in "
                                 "Settings ▸ Voices; it must work in Terminal.";
    struct Case {
        const char* name;
        std::string tail, sentence;
    };
    // Shells put the missing program's name in different places: zsh after the words "command not
    // found", bash and dash before theirs. A failure inside a shell's start-up file must not hide
    // the engine's real error on a later line. For a missing module the sentence names the part
    // before the first dot, and adds the Python's path when the output shows one, either in a
    // traceback or at the start of the line.
    const Case cases[] = {
        {"zsh missing program", "zsh:1: command not found: python3", notFound},
        {"bash missing program", "bash: line 1: python3: command not found", notFound},
        {"dash missing program", "sh: 1: python3: not found", notFound},
        {"noise does not count as a missing program",
         "/home/op/.zshrc:12: command not found: compdef\nRuntimeError: model file is corrupt",
         "The external voice engine failed: RuntimeError: model file is corrupt Check the Command in Settings ▸ "
         "Voices."},
        {"mlx module", "ModuleNotFoundError: No module named 'mlx_audio.tts'",
         "The external voice engine isn't installed: Python can't find the “mlx_audio” module. In Terminal run: "
         "python3 -m pip install mlx-audio misaki."},
        {"other module", "No module named 'my_tool.cli'",
         "The external voice engine isn't installed: Python can't find the “my_tool” module. In Terminal run: "
         "python3 -m pip install my-tool.cli."},
        {"module with an Xcode python",
         "Traceback:\n  File \"/Applications/Xcode.app/Contents/Developer/usr/bin/python3\", line 1\n"
         "No module named 'kokoro'",
         "The external voice engine isn't installed: Python can't find the “kokoro” module. In Terminal run: "
         "python3 -m pip install kokoro. Orvane found Python at /Applications/Xcode.app/Contents/Developer/usr/bin/"
         "python3 (the copy that comes with Xcode); install it for that Python, or put the full path to your own "
         "python3 in the Command."},
        {"module with another python", "/usr/bin/python3.11: No module named 'kokoro'",
         "The external voice engine isn't installed: Python can't find the “kokoro” module. In Terminal run: "
         "python3 -m pip install kokoro. Orvane found Python at /usr/bin/python3.11; install it for that Python, or "
         "put the full path to your own python3 in the Command."},
        {"empty", "", generic},
        {"only noise", "compinit: insecure directories\r\nno such file or directory: /x/.zshenv\n", generic},
        {"last line trimmed", "first\n\t  second line  \n\n",
         "The external voice engine failed: second line Check "
         "the Command in Settings ▸ Voices."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExternalTTS::failureHint(c.tail), c.sentence) << c.name;

    // Line breaks of every kind separate lines.
    EXPECT_EQ(ExternalTTS::lastMeaningfulLine("a\u2028b\u0085c\vd\fe\r"), "e");
    // Blank lines alone give no line at all; failureHint uses its general sentence for output
    // without anything useful in it.
    EXPECT_EQ(ExternalTTS::lastMeaningfulLine(" \t \n"), std::nullopt);
}

TEST(ExternalTTSHint, ErrorTailIsTrimmedCutAndDecoded)
{
    EXPECT_EQ(ExternalTTS::errorTail("  \n x \n\n"), "x");
    // The bytes 0xff and 0xfe never occur in UTF-8. Such output is dropped as a whole, its
    // readable words included.
    EXPECT_EQ(ExternalTTS::errorTail("ok \xff\xfe broken"), "");
    // The last 400 characters, counted as characters, not bytes.
    std::string many;
    for (int i = 0; i < 500; ++i)
        many += "é";
    // Each é takes two bytes, so 400 characters are the last 800 bytes. A cut counted in bytes
    // would keep 200 of them.
    EXPECT_EQ(ExternalTTS::errorTail("start" + many), many.substr(many.size() - 800));

    // Of a tail with several lines, the sentence quotes the last one in brackets; with an empty
    // tail the brackets go too.
    ExternalTTS::ExternalError noOutput{Kind::noOutput, 0, "loading\nsaved nothing"};
    EXPECT_EQ(noOutput.description(),
              "The external voice engine finished but didn't write an audio file. Check the "
              "Command in Settings ▸ Voices. (saved nothing)");
    noOutput.tail.clear();
    EXPECT_EQ(noOutput.description(),
              "The external voice engine finished but didn't write an audio file. Check the "
              "Command in Settings ▸ Voices.");
}

// Engines as real shell scripts, run in a folder of their own with the system's sh.
class ExternalTTSRun : public ::testing::Test {
protected:
    // The order of these members matters: folder is read from dir, and expected is built on
    // folder. dir also owns the folder on disk and removes it when the test ends.
    QTemporaryDir dir;
    fs::path folder = dir.path().toStdString();
    fs::path expected = folder / "speech.wav";
    QtProcessRunner runner;

    std::expected<fs::path, ExternalTTS::ExternalError> run(const std::string& command,
                                                            std::chrono::duration<double> timeout = 60s)
    {
        return ExternalTTS::run(runner, command, folder, timeout, expected, "/bin/sh");
    }
};

TEST_F(ExternalTTSRun, FindsTheAudioFileTheEngineWrote)
{
    struct Case {
        const char* name;
        std::string script;
        std::string found; // empty: noOutput
    };
    // The expected path wins when it exists. Otherwise the folder is searched for audio extensions
    // in any case, and the first by name is taken, so speech_000.wav comes before zz.mp3. Text
    // files don't count, whatever they are called.
    const Case cases[] = {
        {"expected file", "echo working >&2; printf RIFF > speech.wav", "speech.wav"},
        {"another name, first by name", "touch zz.mp3 speech_000.wav notes.txt", "speech_000.wav"},
        {"upper-case extension", "touch speech.WAV", "speech.WAV"},
        {"only a text file", "touch speech.txt; echo 'saved to speech.txt' >&2", ""},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        // A speech.wav left by an earlier case would be found by the later ones.
        for (const auto& entry : fs::directory_iterator(folder))
            fs::remove(entry.path());
        const auto result = run(c.script);
        if (c.found.empty()) {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error().kind, Kind::noOutput) << c.name;
        } else {
            ASSERT_TRUE(result) << c.name << ": " << result.error().description();
            EXPECT_EQ(*result, folder / c.found) << c.name;
        }
    }
    // The standard output goes nowhere; the error output reaches the message.
    const auto quiet = run("echo 'lots of progress'; echo 'saved nothing' >&2");
    ASSERT_FALSE(quiet);
    EXPECT_EQ(quiet.error().tail, "saved nothing");
}

TEST_F(ExternalTTSRun, FilledCommandRunsTheTextAsOneArgumentAndNothingElse)
{
    // A text that spells a placeholder and a voice that would close its quotes: filled one
    // replacement after another, this runs "touch pwned".
    const std::string command =
        ExternalTTS::buildCommand("printf '%s\\n' {text} > args.txt; printf '%s\\n' {voice} >> args.txt",
                                  "It's {voice} here", "'; touch pwned; '", expected);
    const auto result = run(command);
    ASSERT_FALSE(result);
    // The script writes args.txt and no audio, so noOutput is the right end here and shows that it
    // ran through without a failing status.
    EXPECT_EQ(result.error().kind, Kind::noOutput);
    EXPECT_FALSE(fs::exists(folder / "pwned"));
    std::ifstream args(folder / "args.txt");
    std::string first, second, extra;
    std::getline(args, first);
    std::getline(args, second);
    EXPECT_EQ(first, "It's {voice} here");
    EXPECT_EQ(second, "'; touch pwned; '");
    // printf repeats its format for further arguments, so a text split into several words would
    // give more than these two lines.
    EXPECT_FALSE(std::getline(args, extra));
}

TEST_F(ExternalTTSRun, FailuresOfTheEngine)
{
    // The '\'' sequences put apostrophes into the echoed line, so the output reads as Python would
    // write it.
    const auto failed = run("echo 'ModuleNotFoundError: No module named '\\''kokoro'\\''' >&2; exit 1");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, Kind::failed);
    EXPECT_EQ(failed.error().status, 1);
    EXPECT_EQ(failed.error().tail, "ModuleNotFoundError: No module named 'kokoro'");
    EXPECT_TRUE(failed.error().description().starts_with(
        "The external voice engine isn't installed: Python can't find the “kokoro” module."));

    // Far more error output than a pipe holds: drained while it runs, so it still finishes.
    const auto loud = run("head -c 1048576 /dev/zero | tr '\\0' x >&2; echo done >&2; touch speech.wav", 60s);
    // The script creates speech.wav as its last step, after a mebibyte of output without a line
    // break, so a result means it was never blocked on a full pipe.
    ASSERT_TRUE(loud) << loud.error().description();

    // Called directly because the fixture's run() fixes the shell. A shell that can't be started
    // is told apart from a command that ran and failed.
    const auto missing = ExternalTTS::run(runner, "true", folder, 60s, expected, "/nonexistent/shell");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Kind::notStarted);
}

TEST_F(ExternalTTSRun, TimeOutStopsTheEngineAndWhatItStarted)
{
    // The sleep runs as a child of the shell, and its process id is written down before the shell
    // waits, so the test can follow it after the time-out.
    const auto result = run("sleep 60 & echo $! > child.pid; wait; touch speech.wav", 0.5s);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::timedOut);
    EXPECT_EQ(result.error().description(), "The external voice engine took longer than 2 minutes and was stopped.");
    const long pid = test::pidFromFile((folder / "child.pid").string());
    ASSERT_GT(pid, 0);
    // Stopping the shell alone would leave the sleep running for the rest of its minute.
    EXPECT_TRUE(test::processEndsSoon(pid));
    EXPECT_FALSE(fs::exists(expected));
}

} // namespace
} // namespace orvane
