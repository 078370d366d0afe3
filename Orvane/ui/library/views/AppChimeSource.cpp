/*
 * Answers the chime pickers by forwarding their questions to the parts of the application object,
 * and holds no state but a reference to it. Changes in those parts are passed on as two signals,
 * one for the preview and one for the output devices. A preview takes the chime's buffer from the
 * playback service and gives it to the audition player together with the engine's pinned device.
 */
#include "Orvane/ui/library/views/AppChimeSource.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/content/CustomChimes.h"
#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/playback/PlaybackService.h"

namespace orvane {

AppChimeSource::AppChimeSource(AppModel& app, QObject* parent) : ChimeSource(parent), app_(app)
{
    connect(&app.audition(), &AuditionPlayer::playingIDChanged, this, &ChimeSource::playingChanged);
    // Four sources feed one signal, because systemOutputIsPA() depends on the system's output as
    // well as on the chosen and the pinned device.
    connect(&app.monitor(), &AudioDeviceMonitor::defaultOutputUIDChanged, this, &ChimeSource::systemOutputChanged);
    connect(&app.monitor(), &AudioDeviceMonitor::outputDevicesChanged, this, &ChimeSource::systemOutputChanged);
    connect(&app, &AppModel::selectedDeviceUIDChanged, this, &ChimeSource::systemOutputChanged);
    connect(&app.engine(), &PAEngine::pinnedDeviceChanged, this, &ChimeSource::systemOutputChanged);
}

std::vector<ChimeChoice> AppChimeSource::customChimes()
{
    return CustomChimes::list(app_.store());
}

std::expected<ChimeChoice, std::string> AppChimeSource::importChime(const QString& filePath)
{
    auto chime = CustomChimes::importChime(filePath.toStdString(), app_.store());
    if (!chime)
        return std::unexpected(chime.error().description());
    return *chime;
}

ChimeChoice AppChimeSource::profileChime()
{
    const auto profile = app_.store().currentProfile();
    // Without a current profile the built-in two-tone chime stands in.
    return profile ? ChimeChoice::parse(profile->chimeRaw) : ChimeChoice::builtIn(BuiltInChime::twoTone);
}

bool AppChimeSource::hasZoneOutputs()
{
    return !app_.zoneOutputs().empty();
}

ChimeSource::PreviewOutcome AppChimeSource::togglePreview(const QUuid& previewID, const ChimeChoice& chime)
{
    auto& audition = app_.audition();
    // The stop comes before the buffer is fetched, so a running preview can be ended even when its
    // chime no longer yields a sound.
    if (audition.playingID() == previewID) {
        audition.stop();
        return {};
    }
    const auto buffer = app_.playback().chimeBuffer(chime);
    if (!buffer)
        return {PreviewOutcome::Kind::noSound, {}};
    const auto played = audition.toggleItem({previewID, chime.displayName(), buffer}, app_.engine().pinnedDeviceUID());
    if (!played)
        return {PreviewOutcome::Kind::refused, played.error().description()};
    return {};
}

std::optional<QUuid> AppChimeSource::playingID()
{
    return app_.audition().playingID();
}

void AppChimeSource::stopPreview()
{
    app_.audition().stop();
}

bool AppChimeSource::systemOutputIsPA()
{
    // The PA as the operator chose it, and as the running engine holds it.
    const auto& audition = app_.audition();
    // A false result is a refusal. One refusal, for either device, is enough to answer true.
    return !audition.checkSystemOutput(app_.selectedDeviceUID()) ||
        !audition.checkSystemOutput(app_.engine().pinnedDeviceUID());
}

std::string AppChimeSource::systemOutputRefusal()
{
    return AuditionPlayer::AuditionError{AuditionPlayer::AuditionError::Code::systemOutputIsPA, {}}.description();
}

} // namespace orvane
