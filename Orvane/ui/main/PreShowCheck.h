#pragma once
// The pre-show check: a snapshot of the show's live state and the pure rules that turn it into
// the numbered lines of the Pre-Show Check page and its report. Plain values; main thread.

#include "Orvane/base/IsolationCheck.h"
#include "Orvane/ui/main/SettingsPane.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

struct PreShowItem {
    QString id;
    QString title;
    IsolationCheck::Status status = IsolationCheck::Status::ok;
    QString detail;
    std::optional<QString> hint;
    std::optional<SettingsPane> pane;
    bool opensCoverage = false;

    bool operator==(const PreShowItem&) const = default;
};

struct PreShowCheck {
    struct MissingZone {
        QString name;
        QString device; // "its device" when the zone names none
        bool operator==(const MissingZone&) const = default;
    };

    struct State {
        std::optional<QString> paName;
        bool paRunning = false;
        bool paMissing = false;
        bool paIsBuiltIn = false;
        std::uint64_t paDropouts = 0; // the output ran dry this often during the last play
        bool silentOutputPresent = false;
        bool isLive = false;
        bool isHeld = false;
        std::vector<IsolationCheck> isolation;
        std::vector<IsolationCheck> coverage;
        std::optional<QString> lastProblem;
        std::vector<MissingZone> missingZones;
        bool operator==(const State&) const = default;
    };

    // The ordered lines for a state. Pure.
    static std::vector<PreShowItem> items(const State& state);

    // "OK", "Check", "Problem", "Not in use"; the report writes them in capitals.
    static QString statusWord(IsolationCheck::Status status);
    static QString reportWord(IsolationCheck::Status status);

    // The fix button's title ("Settings ▸ Speakers", "Coverage"), none while the volunteer lock
    // is locked or for a line that nothing fixes.
    static std::optional<QString> fixButtonTitle(const PreShowItem& item, bool locked);
};

} // namespace orvane
