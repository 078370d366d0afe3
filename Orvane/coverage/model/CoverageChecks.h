#pragma once
// Readiness checks of a venue map: the amplifier load against its rating and the voltage drop
// of each wire run, and the text that refuses Go Live while the amplifier is overloaded.

#include "Orvane/base/IsolationCheck.h"
#include "Orvane/coverage/model/AmpLoad.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace orvane {

// True when the rating is a usable number of watts (positive and finite).
bool ampRatingSet(double ratedW);

// True when the load is over the rating. A load that is not a finite number counts as over
// whenever a rating is set: an unreadable load never lets a show go Live unchecked.
bool ampOverloaded(const AmpLoad& load);

// The "ampLoad" line: off without a rating, fail over it, warn over 80 % of it, ok otherwise.
IsolationCheck ampLoadCheck(const AmpLoad& load);

// The "wire-<id>" line of one run: its length, gauge, load and the voltage drop on the line,
// warning beyond -0.5 dB with the next thicker gauge to use.
IsolationCheck wireRunCheck(const QUuid& runId, const std::optional<QString>& zoneLabel, const WireRunFacts& facts);

// The voltage drop in dB of a load on a run (two conductors of the run's length); 0 without load,
// none when the gauge has no known resistance.
std::optional<double> wireRunDropDB(const WireRunFacts& facts);

// The refusal of Go Live for a site of this name and load; none unless it is overloaded.
std::optional<QString> overloadMessage(const QString& siteName, const AmpLoad& load);

} // namespace orvane
