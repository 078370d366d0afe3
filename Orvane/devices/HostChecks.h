#pragma once
// Three facts about the host for the pre-show checks: whether it runs on a built-in battery,
// after how many idle minutes it sleeps, and whether it starts again after a power cut.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QObject;

namespace orvane {

class HostSleepSettings;
class PowerSources;
class ProcessRunner;

struct HostChecks {
    bool isLaptop = false;
    // The "sleep" setting in minutes; none when unreadable.
    std::optional<std::int64_t> systemSleepMinutes;
    // The "autorestart" setting: true when it is "1"; none when unreadable.
    std::optional<bool> autoRestart;

    bool operator==(const HostChecks&) const = default;

    // Never fails: a fact that cannot be read is none (or false). Blocks while the settings are
    // read: from the main thread use readInBackground.
    static HostChecks read(PowerSources& power, HostSleepSettings& sleep);
    // Runs read on a worker and calls `done` with the result on `context`'s thread (not at all
    // when `context` is gone by then). `runInBackground` defaults to the global thread pool.
    static void readInBackground(PowerSources& power, HostSleepSettings& sleep, QObject* context,
                                 std::function<void(HostChecks)> done,
                                 std::function<void(std::function<void()>)> runInBackground = {});

    static bool hasInternalBattery(PowerSources& power);
    // The tool's standard output; none when it cannot start or writes anything but UTF-8.
    // Its exit status is not looked at and its standard error is dropped.
    static std::optional<std::string> runTool(ProcessRunner& runner, const std::string& path,
                                              const std::vector<std::string>& arguments);
    // Setting name -> value text from a power management tool's listing: lines that begin
    // with a space, the name being the words before the first number.
    static std::map<std::string, std::string> parsePmset(std::string_view text);
    // An optional '+' or '-', then decimal digits only, within 64 bits.
    static std::optional<std::int64_t> readInteger(std::string_view text);
};

} // namespace orvane
