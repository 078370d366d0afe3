#pragma once
// The schedule pages' application interfaces over the application object: chime texts, Live,
// the play and preview paths and toasts from `AppModel`; previews built by its playback service
// and played on this computer through an audition player, checked against the PA device the
// engine has pinned.
// Main thread.

#include "Orvane/ui/schedule/ScheduleApp.h"

namespace orvane {

class AppModel;
class AuditionPlayer;

class AppScheduleApp final : public ScheduleApp {
public:
    explicit AppScheduleApp(AppModel& app) : app_(app) { }

    // The chime as the item plays on the cue's zones, as the playback service names it.
    std::string chimeLabel(const std::optional<ChimeChoice>& own, const QUuid& cue) override;
    std::string sequenceChimeLabel(const PlaySequence& sequence, const QUuid& cue) override;
    bool isLive() const override;
    bool isEngineRunning() const override;
    void play(const LibraryItem& item) override;
    void preview(const LibraryItem& item, std::function<void()> work) override;
    void showToast(const std::string& text) override;

private:
    AppModel& app_;
};

class AppScheduleAudition final : public ScheduleAudition {
public:
    AppScheduleAudition(AppModel& app, AuditionPlayer& player) : app_(app), player_(player) { }

    std::expected<AudioBuffer, std::string> announcementPreview(const Announcement& announcement) override;
    std::expected<Item, std::string> sequenceItem(const PlaySequence& sequence, std::size_t step) override;
    std::expected<void, std::string> toggleItem(const Item& item) override;
    void stop() override;
    std::optional<std::string> pinnedDeviceUID() const override;
    std::optional<std::string> systemDefaultOutputUID() const override;
    std::expected<void, std::string> playQueue(std::vector<Item> items) override;
    bool hasSequenceProgress() const override;

private:
    AppModel& app_;
    AuditionPlayer& player_;
};

} // namespace orvane
