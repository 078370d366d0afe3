/*
 * Runs one speech test at a time: start sets the flag, a background job generates the file, and a
 * completion callback plays it and hands the outcome to finish. Every path that reaches finish
 * stores one sentence and clears the flag, which allows the next test. The model may be destroyed
 * while a job is running, so the job works on copies and the callback checks a shared liveness
 * flag first.
 */
#include "Orvane/ui/settings/VoiceTest.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/content/ExternalTTS.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/PAEngine.h"

#include <QUuid>

#include <system_error>

namespace orvane {

VoiceTest::Play VoiceTest::playThrough(AppModel& app)
{
    // The function keeps a reference to the application, which must therefore outlive it.
    return [&app](const std::filesystem::path& file) -> std::expected<void, std::string> {
        auto played = app.audition().toggleFile(file, QUuid::createUuid(), app.engine().pinnedDeviceUID());
        if (!played)
            return std::unexpected(played.error().description());
        return {};
    };
}

VoiceTest::VoiceTest(Parts parts, QObject* parent) : QObject(parent), parts_(std::move(parts))
{
    if (parts_.shell.empty())
        parts_.shell = ExternalTTS::loginShell();
}

VoiceTest::~VoiceTest()
{
    *alive_ = false;
}

void VoiceTest::start(const std::string& commandTemplate, const std::vector<std::string>& voices)
{
    if (testing_)
        return;
    // Set before the job is queued, so a second start during the test returns at once.
    testing_ = true;
    emit changed();
    const std::string voice = voices.empty() ? std::string() : voices.front();
    std::weak_ptr<bool> alive = alive_;
    // The job can outlast this object, so it takes a pointer to the runner and not this; the
    // ProcessRunner itself must live until the job ends.
    ProcessRunner* processes = &parts_.processes;
    runInBackground(
        parts_.runner,
        [commandTemplate, voice, processes, temp = parts_.tempFolder, shell = parts_.shell,
         timeout = parts_.timeout]() -> std::expected<std::filesystem::path, std::string> {
            // A fresh UUID gives each test its own folder, so an earlier speech.wav is never
            // mistaken for the new output.
            const std::string name =
                "ld-tts-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
            const auto folder = temp / name;
            std::error_code error;
            // The error-code form reports a failed folder as a result instead of throwing on the
            // worker.
            std::filesystem::create_directories(folder, error);
            if (error)
                return std::unexpected(error.message());
            const auto output = folder / "speech.wav";
            const std::string command = ExternalTTS::buildCommand(commandTemplate, kSentence, voice, output);
            auto made = ExternalTTS::run(*processes, command, folder, timeout, output, shell);
            if (!made)
                return std::unexpected(made.error().description());
            return *made;
        },
        [this, alive](std::expected<std::filesystem::path, std::string> made) {
            // This comes before any member is touched, because this may already be gone; the
            // outcome is then dropped silently.
            if (alive.expired() || !*alive.lock())
                return;
            if (!made) {
                finish(made.error());
                return;
            }
            const auto played = parts_.play ? parts_.play(*made) : std::expected<void, std::string>{};
            finish(played ? std::string(kWorked) : played.error());
        });
}

void VoiceTest::finish(std::string outcome)
{
    result_ = std::move(outcome);
    testing_ = false;
    emit changed();
}

} // namespace orvane
