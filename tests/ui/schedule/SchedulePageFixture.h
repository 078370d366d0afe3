#pragma once
// The Schedule page's model on the fixture's store, with the real scheduler and volunteer lock
// on the fake clock: what the page model's tests and the page's widget tests start from.

#include "ui/schedule/ScheduleFixture.h"

#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/platform/sim/SimulatedSystemNotifications.h"
#include "Orvane/playback/ScheduledPlayback.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/ui/schedule/SchedulePageModel.h"

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace orvane::testing {

// Keeps what the scheduler asked to play.
struct RecordingPlayback final : ScheduledPlayback {
    std::vector<std::pair<QUuid, QUuid>> plays; // item, cue
    void playScheduled(const LibraryItem& item, const QUuid& cue, const std::optional<std::string>&) override
    {
        plays.emplace_back(item.id(), cue);
    }
    void blockEmergencyFromSchedule(const LibraryItem&, const QUuid&) override { }
};

class SchedulePageFixture : public ScheduleFixture {
protected:
    void SetUp() override
    {
        ScheduleFixture::SetUp();
        defaults = std::make_unique<Defaults>(std::filesystem::path(dir.path().toStdString()) / "defaults.json");
        lock = std::make_unique<VolunteerLock>(*defaults, executor);
        scheduler = std::make_unique<Scheduler>(*store, playback, clock, executor, notifications, calendar);
        page = std::make_unique<SchedulePageModel>(*store, *scheduler, *lock, *defaults, calendar, clock);
    }
    void TearDown() override
    {
        page.reset();
        scheduler.reset();
        lock.reset();
    }

    FakeExecutor executor{clock};
    SimulatedSystemNotifications notifications;
    RecordingPlayback playback;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<VolunteerLock> lock;
    std::unique_ptr<Scheduler> scheduler;
    std::unique_ptr<SchedulePageModel> page;
};

} // namespace orvane::testing
