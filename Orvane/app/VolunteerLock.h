#pragma once
// The volunteer (setup) code lock: while Live, the setup and the way back to Standby need the
// four-digit code; the right code unlocks for ten minutes, and going Live locks again at once.
// Only a salted hash of the code is stored. It decides; the guarded places ask it. Main thread.

#include "Orvane/base/MainExecutor.h"

#include <QObject>

#include <optional>
#include <string>

namespace orvane {

class Defaults;

class VolunteerLock : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLocked READ isLocked NOTIFY changed)

public:
    static constexpr const char* kKey = "volunteerCodeHash";
    static constexpr Milliseconds kRelockDelay{600'000};

    VolunteerLock(Defaults& defaults, MainExecutor& executor, QObject* parent = nullptr);
    ~VolunteerLock() override;

    bool isUnlocked() const { return isUnlocked_; }
    bool hasCode() const { return hasCode_; }
    bool isArmed() const { return isArmed_; }
    bool isLocked() const { return isArmed_ && hasCode_ && !isUnlocked_; }

    static bool isValidCode(const std::string& code);
    static std::string codeHash(const std::string& code);
    bool verify(const std::string& code) const;
    bool setCode(const std::string& code);
    void clearCode();
    bool unlock(const std::string& code);
    void setArmed(bool armed);

signals:
    void changed();

private:
    void cancelRelock();

    Defaults& defaults_;
    MainExecutor& executor_;
    bool isUnlocked_ = false;
    bool hasCode_ = false;
    bool isArmed_ = false;
    std::optional<TaskId> relock_;
};

} // namespace orvane
