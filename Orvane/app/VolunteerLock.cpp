/*
 * Keeps the state from which isLocked is worked out. A code reaches the settings only as a salted
 * hash, and the right one opens the lock until a delayed task on the executor closes it or the
 * state turns armed again. At most one such task is pending, and relock_ holds its id.
 */
#include "Orvane/app/VolunteerLock.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/base/Sha256.h"

namespace orvane {

namespace {

// Part of the stored form: the hash is over this text followed by the code.
constexpr std::string_view kSalt = "plimsoket-harbinmox:";

} // namespace

VolunteerLock::VolunteerLock(Defaults& defaults, MainExecutor& executor, QObject* parent)
    : QObject(parent), defaults_(defaults), executor_(executor), hasCode_(defaults.stringValue(kKey).has_value())
{
}

VolunteerLock::~VolunteerLock()
{
    // The pending task captures this, so it must not outlive the object.
    cancelRelock();
}

bool VolunteerLock::isValidCode(const std::string& code)
{
    return code.size() == 4 && std::ranges::all_of(code, [](char c) { return c >= '0' && c <= '9'; });
}

std::string VolunteerLock::codeHash(const std::string& code)
{
    return sha256Hex(sha256(std::string(kSalt) + code));
}

bool VolunteerLock::verify(const std::string& code) const
{
    const auto stored = defaults_.stringValue(kKey);
    return !stored || codeHash(code) == *stored;
}

bool VolunteerLock::setCode(const std::string& code)
{
    // The hash is stored first, so a failed write leaves hasCode_ as it was and emits nothing.
    if (!isValidCode(code) || !defaults_.set(kKey, codeHash(code)))
        return false;
    hasCode_ = true;
    emit changed();
    return true;
}

void VolunteerLock::clearCode()
{
    defaults_.remove(kKey);
    hasCode_ = false;
    emit changed();
}

bool VolunteerLock::unlock(const std::string& code)
{
    if (!verify(code))
        return false;
    isUnlocked_ = true;
    // A second unlock starts the delay anew; otherwise the earlier task would lock too soon.
    cancelRelock();
    relock_ = executor_.postDelayed(kRelockDelay, [this] {
        relock_.reset();
        isUnlocked_ = false;
        emit changed();
    });
    emit changed();
    return true;
}

void VolunteerLock::setArmed(bool armed)
{
    const bool was = isArmed_;
    isArmed_ = armed;
    // Only the step from unarmed to armed locks again; a repeated true keeps a running unlock.
    if (armed && !was) {
        cancelRelock();
        isUnlocked_ = false;
    }
    emit changed();
}

void VolunteerLock::cancelRelock()
{
    if (relock_) {
        executor_.cancel(*relock_);
        relock_.reset();
    }
}

} // namespace orvane
