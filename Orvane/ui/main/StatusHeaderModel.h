#pragma once
// The status header's logic: the console strip's fields, read again at each change of what they
// show (and once a second while the LCD's line follows the clock), what each key
// does, the Go Live checks in their order with the PA-device and amp alerts, and the Standby
// request (setup code first while the volunteer lock is locked, then the confirmation 0.35 s
// after an accepted code, as a one-shot on the MainExecutor). The header keeps no show state:
// it reads the application object through Ports and acts only through them. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/base/IsolationCheck.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/values/PlayOutcome.h"
#include "Orvane/ui/main/NextUpText.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class AppModel;
class Calendar;
class Defaults;
class LibraryStore;
class MainExecutor;

// The newest finished top-level play, as the LCD's last line needs it.
struct LastPlay {
    QUuid id;
    std::string title;
    TimePoint at;
    PlayOutcome outcome;
    bool operator==(const LastPlay&) const = default;
};

// Everything the strip shows, apart from its actions.
struct StripFields {
    bool live = false;
    bool held = false;
    bool hogLocked = false;
    bool playing = false;
    bool outputMissing = false;
    std::string lcdTitle;
    std::string lcd;
    // The LCD's line with the step and its title ahead of the sequence's name, for an LCD too
    // narrow for the whole line; empty when the line has no step.
    std::string lcdWhenCut;
    float meterDB = -160;
    std::optional<double> margin;
    bool canGoLive = false;
    bool engineRunning = false;
    bool restricted = false;
    std::optional<PAEngine::SequenceProgress> sequence;
    std::optional<bool> monitorOn;
    std::optional<LastPlay> last;
};

// The published values the fields come from, read at the tick.
struct HeaderState {
    NextUpState nextUp;
    bool isArmed = false;
    bool held = false;
    std::vector<IsolationCheck> checks;
    bool isRunning = false;
    float meterPeakDB = -160;
    // The live voices open now and their feedback margins.
    bool micOpen = false;
    std::optional<double> micMarginDB;
    bool remoteLiveOpen = false;
    std::optional<double> phoneMarginDB;
    bool locked = false;
    std::optional<bool> monitorOn;
    std::optional<LastPlay> last;
};

StripFields stripFields(const HeaderState& state, TimePoint now, const Calendar& calendar);

// Whether the LCD's line changes with the time alone (a countdown, a play's position, the time a
// live voice has talked): the header then refreshes it once a second.
bool lineFollowsTheClock(const NextUpState& state);

// The newest PlaybackEvent with no parent whose outcome is not "playing"; none when there is
// none or its outcome names no case.
std::optional<LastPlay> newestFinishedPlay(LibraryStore& store);

class StatusHeaderModel : public QObject {
    Q_OBJECT
public:
    struct Ports {
        std::function<bool()> engineRunning;
        std::function<bool()> deviceMissing;
        std::function<bool()> isLive;
        // The amp overload text when the coverage site would overload its amp.
        std::function<std::optional<std::string>()> goLiveBlock;
        std::function<void(const std::string& source)> toggleLive;
        std::function<bool()> isLocked;
        std::function<bool(const std::string& code)> unlock;
        std::function<void(std::optional<QUuid>)> setLogFocus;
    };
    static constexpr Milliseconds kConfirmDelay{350};

    StatusHeaderModel(Ports ports, Defaults& defaults, MainExecutor& executor, QObject* parent = nullptr);
    // Ports over the application object.
    static Ports portsFor(AppModel& app);

    bool confirmDisarm() const { return confirmDisarm_; }
    bool askingCode() const { return askingCode_; }
    bool noDevice() const { return noDevice_; }
    const std::optional<std::string>& overload() const { return overload_; }

    // GO LIVE: the PA-device alert, else the amp alert, else Live with the source "Operator".
    void goLive();
    // GO TO STANDBY: the code sheet while locked, else the confirmation at once.
    void goToStandby();
    // The code sheet's answer: a right code unlocks, closes the sheet and shows the confirmation
    // 0.35 s later; a wrong one keeps the sheet open and returns false.
    bool submitCode(const std::string& code);
    // The sheet itself opened the lock with a right code: close it and confirm 0.35 s later.
    void codeAccepted();
    void cancelCode();
    // "Go to Standby" acts only while the show is still Live; either choice closes the dialog.
    void confirmStandby();
    void cancelStandby();

    struct Alert {
        std::string title;
        std::string message;
    };
    // The PA-device alert as it reads now.
    Alert deviceAlert() const;
    void openSpeakersSettings();
    void closeDeviceAlert();
    void openCoverage();
    void closeOverload();
    // The LCD's second line: the Log page with that play in view.
    void openLast(const std::optional<LastPlay>& last);

signals:
    void changed();

private:
    void setFlag(bool& flag, bool value);

    Ports ports_;
    Defaults& defaults_;
    MainExecutor& executor_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool confirmDisarm_ = false;
    bool askingCode_ = false;
    bool noDevice_ = false;
    std::optional<std::string> overload_;
};

} // namespace orvane
