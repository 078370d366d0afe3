/*
 * Plays previews one at a time. Starting one first stops whatever is playing, then looks up the
 * current system output, and only then creates a player. A single file is played from where it
 * lies, while items go through a pending list whose buffers are written to temporary files. When a
 * player finishes, a posted task either ends the session or, after a pause, moves on to the next
 * pending item. Those delayed steps check alive_ and compare player pointers, so that a finish
 * from an already stopped preview is dropped.
 */
#include "Orvane/engine/AuditionPlayer.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/base/Json.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/devices/DeviceProperties.h"
#include "Orvane/devices/PAOutputState.h"

#include <fmt/format.h>

#include <algorithm>
#include <new>

namespace orvane {

std::string AuditionPlayer::AuditionError::description() const
{
    return code == Code::systemOutputIsPA ? std::string(kSystemOutputIsPAText) : detail;
}

AuditionPlayer::AuditionPlayer(AudioHardware& hardware, MainExecutor& executor,
                               AudioFilePlayer::StreamFactory makeStream, const PAOutputState* pa,
                               std::filesystem::path tempFolder, QObject* parent)
    : QObject(parent),
      hardware_(hardware),
      executor_(executor),
      makeStream_(std::move(makeStream)),
      pa_(pa),
      tempFolder_(std::move(tempFolder))
{
    // An empty argument selects the system's temporary folder. The error_code overload reports a
    // failure through `error` instead of throwing, and /tmp then takes its place.
    if (tempFolder_.empty()) {
        std::error_code error;
        tempFolder_ = std::filesystem::temp_directory_path(error);
        if (error)
            tempFolder_ = "/tmp";
    }
}

AuditionPlayer::~AuditionPlayer()
{
    // Expires the weak pointers held by posted finishes and the pause task before the members go,
    // so a task that runs later returns without touching the destroyed object.
    alive_.reset();
    stop();
}

AuditionPlayer::Result AuditionPlayer::toggleFile(const std::filesystem::path& file, const QUuid& id,
                                                  const std::optional<std::string>& paUID)
{
    if (playingID_ == id) {
        stop();
        return {};
    }
    // Stopping comes before the check, so a refused request still silences the preview that was
    // running.
    stop();
    if (auto checked = checkSystemOutput(paUID); !checked)
        return checked;
    // The file never enters tempFiles_, so stop leaves it on disk. The stop above also emptied
    // pending_, so this file's finish ends the session.
    return start(file, id);
}

AuditionPlayer::Result AuditionPlayer::toggleItem(const Item& item, const std::optional<std::string>& paUID)
{
    if (playingID_ == item.id) {
        stop();
        return {};
    }
    stop();
    if (auto checked = checkSystemOutput(paUID); !checked)
        return checked;
    // A list of one takes the same path as a longer list; the total of 1 makes playNext leave the
    // sequence position unset.
    pending_ = {item};
    total_ = 1;
    return playNext();
}

AuditionPlayer::Result AuditionPlayer::playItems(const std::vector<Item>& items,
                                                 const std::optional<std::string>& paUID)
{
    stop();
    if (auto checked = checkSystemOutput(paUID); !checked)
        return checked;
    if (items.empty())
        return {};
    pending_ = items;
    total_ = int(items.size());
    return playNext();
}

void AuditionPlayer::stop()
{
    executor_.cancel(pauseTask_);
    pauseTask_ = 0;
    // player_ is emptied before the player is stopped, so a finish already posted for it no longer
    // matches in finished().
    if (auto player = std::move(player_))
        player->stop();
    setPlayingID(std::nullopt);
    setSequence(std::nullopt);
    pending_.clear();
    // Runs after the player has stopped, since it may have been playing one of these files. A file
    // that is already gone or can't be removed doesn't interrupt the rest.
    for (const auto& file : tempFiles_) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    tempFiles_.clear();
}

AuditionPlayer::Result AuditionPlayer::checkSystemOutput(const std::optional<std::string>& paUID) const
{
    // A failed read, no default output or a device without a uid lets the preview go ahead.
    auto id = deviceProperty::defaultDevice(hardware_, DefaultDeviceRole::output);
    if (!id || *id == kAudioNoDevice)
        return {};
    auto device = AudioDevice::read(hardware_, *id);
    if (!device || device->uid.empty())
        return {};
    const std::string& uid = device->uid;
    // Whole PA: the PA device itself, and the zones' aggregate or any of its boxes.
    bool isPA = paUID && uid == *paUID;
    if (uid == AudioDevice::zonesAggregateUID)
        isPA = true;
    // With zones in use the system output may be a single member box rather than the aggregate,
    // and sound sent there would still reach the PA.
    if (pa_) {
        const auto members = pa_->memberUIDs();
        if (std::ranges::find(members, uid) != members.end())
            isPA = true;
    }
    if (isPA)
        return std::unexpected(AuditionError{AuditionError::Code::systemOutputIsPA, {}});
    return {};
}

AuditionPlayer::Result AuditionPlayer::start(const std::filesystem::path& file, const QUuid& id)
{
    auto loaded = AudioFileLoader::load(file);
    if (!loaded)
        return std::unexpected(
            AuditionError{AuditionError::Code::openFailed, std::string(loaded.error().description())});
    auto sound = std::make_shared<AudioFilePlayer::Sound>();
    // The player takes one vector of samples per channel, so the loaded buffer is copied channel
    // by channel.
    for (std::uint32_t c = 0; c < loaded->buffer.channelCount(); ++c) {
        const auto samples = loaded->buffer.channel(c);
        sound->emplace_back(samples.begin(), samples.end());
    }
    auto player = std::make_unique<AudioFilePlayer>(hardware_, executor_, makeStream_);
    // Kept only to tell this player from a later one; finished() compares the pointer and never
    // follows it.
    const AudioFilePlayer* raw = player.get();
    // The finish is taken up as a task of its own: the player is not destroyed inside its own
    // call.
    player->onFinished = [this, raw, alive = std::weak_ptr<int>(alive_)] {
        executor_.post([this, raw, alive] {
            if (alive.lock())
                finished(raw);
        });
    };
    if (auto played = player->play(std::move(sound)); !played)
        return std::unexpected(
            AuditionError{AuditionError::Code::outputFailed,
                          fmt::format("The preview couldn't use the system output (error {}).", played.error())});
    // Stored only once play has succeeded. In a list this assignment also destroys the previous
    // item's player, which was kept through the pause.
    player_ = std::move(player);
    setPlayingID(id);
    return {};
}

AuditionPlayer::Result AuditionPlayer::playNext()
{
    if (pending_.empty()) {
        stop();
        return {};
    }
    // Copied, because erasing the front entry would leave a reference to it invalid.
    const Item item = pending_.front();
    pending_.erase(pending_.begin());

    const auto file = tempFolder_ / ("ld-preview-" + json::uuidText(QUuid::createUuid()) + ".caf");
    if (!item.buffer || item.buffer->empty())
        return std::unexpected(AuditionError{AuditionError::Code::writeFailed, "The preview has no sound."});
    if (auto written = AudioFileWriter::write(*item.buffer, file, AudioFileWriter::FileType::cafFloat32); !written)
        return std::unexpected(
            AuditionError{AuditionError::Code::writeFailed, "The preview couldn't be written: " + written.error()});
    // Recorded before start, so that stop deletes the file even when it can't be played.
    tempFiles_.push_back(file);

    // The current item has already left pending_, which makes the position 1-based: with three
    // items, the first leaves two pending and gives 3 - 2 = 1.
    if (total_ < 2)
        setSequence(std::nullopt);
    else
        setSequence(SequencePosition{total_ - int(pending_.size()), total_, item.title});
    return start(file, item.id);
}

void AuditionPlayer::finished(const AudioFilePlayer* player)
{
    // A stop or a new preview may have come between the posting of this finish and its run; the
    // pointers then differ and the newer state is left alone.
    if (player_.get() != player)
        return;
    if (pending_.empty()) {
        stop();
        return;
    }
    // During the pause the finished player and its playingID stay in place, so the button still
    // shows playing and pressing it stops the list.
    pauseTask_ =
        executor_.postDelayed(Milliseconds(kPauseMilliseconds), [this, player, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.lock() || player_.get() != player)
                return;
            pauseTask_ = 0;
            (void)playNext(); // an error ends the list; nothing further plays until the next stop or toggle
        });
}

std::shared_ptr<const AudioBuffer> AuditionPlayer::previewBuffer(const PlayRequest& request)
{
    if (!request.buffer || request.buffer->channelCount() == 0)
        return nullptr;
    const AudioBuffer& announcement = *request.buffer;
    std::uint64_t chimeLength = 0;
    std::uint64_t gap = 0;
    if (request.chime) {
        chimeLength = request.chime->frameLength();
        // The gap counts frames at the announcement's rate: 500 ms at 48000 Hz is 24000. A
        // negative gap becomes 0 before the conversion to unsigned, and without a chime there is
        // no gap at all.
        gap = std::uint64_t(std::max<double>(0, announcement.sampleRate() * double(request.gapMilliseconds) / 1000.0));
    }
    // Summed in 64 bits and checked against the limit before being narrowed to 32 bits for the new
    // buffer.
    const std::uint64_t total = chimeLength + gap + announcement.frameLength();
    if (total > AudioBuffer::kMaxFrames)
        return nullptr;
    std::shared_ptr<AudioBuffer> joined;
    try {
        joined = std::make_shared<AudioBuffer>(announcement.format(), std::uint32_t(total));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (std::uint32_t c = 0; c < announcement.channelCount(); ++c) {
        auto out = joined->channel(c);
        if (request.chime && request.chime->channelCount() > 0) {
            // Channels beyond the chime's last one repeat that last channel, so a mono chime
            // sounds in both channels of a stereo announcement.
            const auto chime = request.chime->channel(std::min(c, request.chime->channelCount() - 1));
            std::ranges::copy(chime, out.begin());
        }
        const auto audio = announcement.channel(c);
        std::ranges::copy(audio, out.begin() + std::ptrdiff_t(chimeLength + gap));
    }
    return joined;
}

void AuditionPlayer::setPlayingID(std::optional<QUuid> id)
{
    // Signals go out only on a real change, so calling stop while idle emits nothing.
    if (id == playingID_)
        return;
    playingID_ = id;
    emit playingIDChanged();
}

void AuditionPlayer::setSequence(std::optional<SequencePosition> position)
{
    if (position == sequence_)
        return;
    sequence_ = std::move(position);
    emit sequenceChanged();
}

} // namespace orvane
