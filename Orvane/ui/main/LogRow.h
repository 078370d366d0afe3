#pragma once
// One display row of the event log (a play or a system event), the outcome tone and the filter
// of the Log page. Shared by the Log page, its CSV export and the pre-show report. Plain
// values; main thread.

#include "Orvane/base/Clock.h"

#include <QUuid>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct PlaybackEvent;
struct SystemEvent;

struct LogRow {
    // How the outcome is coloured: notable needs a look, bad is a problem.
    enum class Tone { neutral, good, notable, bad };

    QUuid id;
    TimePoint at;
    std::string event;
    std::string trigger;
    std::string outcome;
    Tone tone = Tone::good;
    std::string detail;
    bool isFailure = false;
    bool isPlayback = false;
    std::optional<QUuid> parentID;

    // A stored outcome or trigger word that names no case reads as "played" / "Manual"
    // (plays) or "ok" (system events): a row is never dropped for it.
    static LogRow fromPlayback(const PlaybackEvent& event);
    static LogRow fromSystem(const SystemEvent& event);
    static std::string triggerLabel(const PlaybackEvent& event);

    bool operator==(const LogRow&) const = default;
};

enum class LogFilter { all, announcements, system, problems };

inline constexpr std::array<LogFilter, 4> kAllLogFilters{LogFilter::all, LogFilter::announcements, LogFilter::system,
                                                         LogFilter::problems};

// The menu label, which is also the raw value.
std::string_view rawValue(LogFilter filter);
std::optional<LogFilter> logFilterFromRaw(std::string_view label);
bool keeps(LogFilter filter, const LogRow& row);

} // namespace orvane
