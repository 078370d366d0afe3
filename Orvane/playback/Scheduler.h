#pragma once
// The schedule while Live: arms one timer for the next due occurrence, and when it fires (or
// the computer wakes, or the clock is set) lets the scheduler core decide what fell due since
// the last look; plays, blocked emergency items and skipped rows follow. In Standby the next
// occurrence is still published, but nothing is armed or decided. Main thread.

#include "Orvane/base/Clock.h"

#include <QObject>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class Calendar;
class LibraryStore;
class MainExecutor;
class ScheduledPlayback;
class SystemNotifications;
struct Cue;
struct SchedulerCore;

class Scheduler : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLive READ isLive NOTIFY isLiveChanged)
    Q_PROPERTY(bool isHeld READ isHeld WRITE setHeld NOTIFY isHeldChanged)

public:
    struct NextFire {
        TimePoint at;
        QUuid cueID;
        std::string title;
        bool operator==(const NextFire&) const = default;
    };

    static constexpr Milliseconds kSaveDebounce{100};

    Scheduler(LibraryStore& store, ScheduledPlayback& playback, const Clock& clock, MainExecutor& executor,
              SystemNotifications& notifications, const Calendar& calendar, QObject* parent = nullptr);
    ~Scheduler() override;

    void start();
    void stop();

    bool isLive() const { return isLive_; }
    bool isHeld() const { return isHeld_; }
    void setHeld(bool held);
    const std::optional<NextFire>& nextFire() const { return nextFire_; }
    const std::vector<std::string>& missed() const { return missed_; }
    void clearMissed();

    SchedulerCore& core() { return *core_; }
    // From the stored "lateToleranceSeconds": a missing, zero or negative value gives 90.
    void setLateTolerance(std::optional<double> seconds);
    std::function<void(const std::string&)> log;

    // The title a cue's occurrences carry: its label, else its item's title, else
    // "Missing announcement"; empty when there is no such cue.
    std::string cueTitle(const QUuid& cueID);
    // "2 min late (tolerance 90 s)".
    static std::string latenessText(double lateBy, double tolerance);

    // Exposed for the tests and the wake and clock handlers.
    void evaluate(TimePoint now);
    void reschedule();

signals:
    void isLiveChanged();
    void isHeldChanged();
    void nextFireChanged();
    void missedChanged();

private:
    struct Decision;
    void handle(const Decision& decision, const std::shared_ptr<const Cue>& cue, TimePoint now);
    void wake();
    void clockChanged();
    void cancelTimer();
    void writeLog(const std::string& line);
    void appendMissed(std::string entry);

    LibraryStore& store_;
    ScheduledPlayback& playback_;
    const Clock& clock_;
    MainExecutor& executor_;
    std::unique_ptr<Calendar> calendar_;
    std::unique_ptr<SchedulerCore> core_;
    bool isLive_ = false;
    bool isHeld_ = false;
    std::optional<NextFire> nextFire_;
    std::vector<std::string> missed_;
    TimePoint lastEvaluation_;
    std::optional<std::uint64_t> timer_;
    std::optional<std::uint64_t> pendingReschedule_;
    std::uint64_t saveObserver_ = 0;
};

} // namespace orvane
