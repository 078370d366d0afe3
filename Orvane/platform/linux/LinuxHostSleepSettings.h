#pragma once
// The host's sleep setting on Linux, from the two places that put an idle computer to sleep:
// the login manager's IdleAction and IdleActionUSec (over D-Bus) and, on a GNOME desktop, the
// settings daemon's sleep-inactive-ac-type and sleep-inactive-ac-timeout (through gsettings).
// Either one set to sleep gives "sleep" in minutes. "0" (never) only when both are known and
// neither sleeps; when the login manager does not sleep but the desktop's setting is unknown,
// "sleep" stays absent rather than claiming the computer stays awake. Restarting after a power
// failure is a firmware setting Linux does not reveal: "autorestart" is always absent.

#include "Orvane/platform/HostSleepSettings.h"

#include <QDBusConnection>

#include <cstdint>
#include <optional>

namespace orvane {

class ProcessRunner;

class LinuxHostSleepSettings final : public HostSleepSettings {
public:
    struct IdlePolicy {
        std::optional<std::string> loginIdleAction;
        std::optional<std::uint64_t> loginIdleMicroseconds;
        std::optional<std::string> desktopSleepType;     // "suspend", "hibernate", "nothing", ...
        std::optional<std::int64_t> desktopSleepSeconds; // 0 = never
    };
    static std::map<std::string, std::string> settingsFrom(const IdlePolicy& policy);
    // gsettings prints a string as 'suspend' and an unsigned number as "uint32 1200" or "1200".
    static std::optional<std::string> gsettingsString(const std::string& output);
    static std::optional<std::int64_t> gsettingsNumber(const std::string& output);

    // `bus` is the system bus in the application; `runner` starts gsettings.
    LinuxHostSleepSettings(ProcessRunner& runner, QDBusConnection bus = QDBusConnection::systemBus(),
                           int timeoutMs = 5000);
    std::map<std::string, std::string> settings() override;

private:
    ProcessRunner& runner_;
    QDBusConnection bus_;
    int timeoutMs_;
};

} // namespace orvane
