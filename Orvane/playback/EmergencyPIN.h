#pragma once
// The Emergency PIN: the emergency attention tone reaches the PA only after it is entered.
// Only a derived hash is stored in the user defaults; five wrong tries in a row lock entry for
// a minute (in memory only: a restart clears the lock-out and the count). Main thread.
//
// Stored form: PBKDF2-HMAC-SHA256 of the PIN with a random salt made once per installation
// (kept under its own key), as 64 lower-case hex digits under "emergencyPINHash". A hash in
// the older form (one SHA-256 of a fixed salt and the PIN) still verifies and is rewritten in
// the new form on the first right entry: four to six digits under one SHA-256 fall to a search
// in well under a second.

#include "Orvane/base/Clock.h"

#include <QObject>

#include <optional>
#include <string>

namespace orvane {

class Defaults;

class EmergencyPIN : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSet READ isSet NOTIFY isSetChanged)

public:
    struct Result {
        enum class Kind { locked, ok, wrong, notSet };
        Kind kind = Kind::notSet;
        std::optional<TimePoint> lockedUntil; // only for locked

        static Result locked(TimePoint until) { return {Kind::locked, until}; }
        static Result ok() { return {Kind::ok, std::nullopt}; }
        static Result wrong() { return {Kind::wrong, std::nullopt}; }
        static Result notSet() { return {Kind::notSet, std::nullopt}; }
        bool operator==(const Result&) const = default;
    };

    static constexpr const char* kHashKey = "emergencyPINHash";
    static constexpr const char* kSaltKey = "emergencyPINSalt";
    static constexpr int kIterations = 150'000;
    static constexpr int kTriesBeforeLockOut = 5;
    static constexpr std::chrono::seconds kLockOut{60};

    explicit EmergencyPIN(Defaults& defaults, QObject* parent = nullptr);

    bool isSet() const { return isSet_; }
    std::optional<TimePoint> lockedUntil() const { return lockedUntil_; }

    Result check(const std::string& pin, TimePoint now);
    // False and nothing changed when the PIN is not 4 to 6 ASCII digits or cannot be stored.
    bool set(const std::string& pin);
    void remove();

    static bool isValidForm(const std::string& pin);
    // The older stored form: SHA-256 of the fixed salt followed by the PIN.
    static std::string hash(const std::string& pin);
    // The stored form: PBKDF2-HMAC-SHA256 with the given salt bytes.
    static std::string derivedHash(const std::string& pin, const std::string& salt);

signals:
    void isSetChanged();
    void lockedUntilChanged();

private:
    std::string installationSalt(); // made and stored on first use
    void publishLockedUntil(std::optional<TimePoint> until);

    Defaults& defaults_;
    bool isSet_ = false;
    std::optional<TimePoint> lockedUntil_;
    int failures_ = 0;
};

} // namespace orvane
