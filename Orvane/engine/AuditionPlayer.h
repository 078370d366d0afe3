#pragma once
// Previews on this computer's own system output, never through the PA engine: an imported
// file, a library announcement with its chime and gap, a chime, or a whole sequence, one item
// after another with 1.2 s between them. A preview button shows itself playing while
// `playingID` equals its id. Item buffers are written to temporary files
// ("ld-preview-<UUID>.caf") first and played from there; the files go at the next stop.
// A preview is refused while the system output is the PA device (or one of its zone boxes or
// the zones' aggregate), so that it can never reach the audience.
//
// Main thread only; the file player's finish arrives on the main thread.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/platform/AudioFilePlayer.h"
#include "Orvane/playlogic/PlayRequest.h"

#include <QObject>
#include <QUuid>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class AudioHardware;
class MainExecutor;
class PAOutputState;

class AuditionPlayer final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid playingID READ playingIDValue NOTIFY playingIDChanged)

public:
    static constexpr int kPauseMilliseconds = 1200;

    struct Item {
        QUuid id;
        std::string title;
        std::shared_ptr<const AudioBuffer> buffer; // any rate and channel count
    };

    struct AuditionError {
        enum class Code {
            systemOutputIsPA, // the refusal
            openFailed,       // the file could not be read
            writeFailed,      // the temporary file could not be written
            outputFailed,     // the system output could not be opened or started
        };
        Code code = Code::systemOutputIsPA;
        std::string detail;
        std::string description() const;
        bool operator==(const AuditionError&) const = default;
    };
    static constexpr const char* kSystemOutputIsPAText =
        "System output is the PA device, so a preview here would play on the PA. Use Audition on PA… or change the "
        "output in the system's sound settings.";

    // While a list of two or more items plays: the 1-based position, the count and the title.
    struct SequencePosition {
        int position = 0;
        int count = 0;
        std::string title;
        bool operator==(const SequencePosition&) const = default;
    };

    using Result = std::expected<void, AuditionError>;

    // `pa` (optional) gives the zone boxes the check also refuses; `tempFolder` defaults to
    // the user's temporary folder.
    AuditionPlayer(AudioHardware& hardware, MainExecutor& executor, AudioFilePlayer::StreamFactory makeStream,
                   const PAOutputState* pa = nullptr, std::filesystem::path tempFolder = {}, QObject* parent = nullptr);
    ~AuditionPlayer() override;

    // `paUID`: the PA engine's pinned device, none when no PA device is chosen.
    // The id playing now: stop. Otherwise stop, check the system output, play the file.
    Result toggleFile(const std::filesystem::path& file, const QUuid& id, const std::optional<std::string>& paUID);
    // The item playing now: stop. Otherwise stop, check, play the item.
    Result toggleItem(const Item& item, const std::optional<std::string>& paUID);
    // Stop, check, then play the items one after another.
    Result playItems(const std::vector<Item>& items, const std::optional<std::string>& paUID);
    // Stops, forgets the list and deletes the temporary files.
    void stop();
    // The refusal when the system output is the PA device (or one of its zone boxes) now.
    Result checkSystemOutput(const std::optional<std::string>& paUID) const;

    // One buffer that sounds like the request on the PA: chime, gap, announcement, in the
    // announcement's format. Null when it cannot be made (no announcement, too long, no memory).
    static std::shared_ptr<const AudioBuffer> previewBuffer(const PlayRequest& request);

    const std::optional<QUuid>& playingID() const { return playingID_; }
    const std::optional<SequencePosition>& sequence() const { return sequence_; }
    const std::vector<std::filesystem::path>& tempFiles() const { return tempFiles_; }
    // The player of the current item (tests read its stream); null while idle.
    const AudioFilePlayer* player() const { return player_.get(); }

signals:
    void playingIDChanged();
    void sequenceChanged();

private:
    QUuid playingIDValue() const { return playingID_.value_or(QUuid()); }
    Result start(const std::filesystem::path& file, const QUuid& id);
    Result playNext();
    void finished(const AudioFilePlayer* player);
    void setPlayingID(std::optional<QUuid> id);
    void setSequence(std::optional<SequencePosition> position);

    AudioHardware& hardware_;
    MainExecutor& executor_;
    AudioFilePlayer::StreamFactory makeStream_;
    const PAOutputState* pa_;
    std::filesystem::path tempFolder_;
    std::optional<QUuid> playingID_;
    std::optional<SequencePosition> sequence_;
    std::unique_ptr<AudioFilePlayer> player_;
    std::vector<Item> pending_;
    int total_ = 0;
    std::vector<std::filesystem::path> tempFiles_;
    std::uint64_t pauseTask_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace orvane
