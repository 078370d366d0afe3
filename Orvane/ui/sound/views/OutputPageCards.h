#pragma once
// The places of the output settings frame that the Speakers and Isolation pages and two cards
// of the Sound page fill: the PA device and zones card, the Details card, the isolation card,
// the chime and gap card and the zone sound card. A maker that returns nullptr leaves its place
// empty. Main thread.

#include "Orvane/platform/SystemSettings.h"
#include "Orvane/ui/sound/IsolationPageModel.h"

#include <functional>

class QWidget;

namespace orvane {

class AppModel;
class ChimeSource;
class SoundPageModel;

struct OutputPageContext {
    AppModel& app;
    // The frame's transient state: its message alert "Sound" among it.
    SoundPageModel& page;
    // Writes and opens the Do Not Disturb shortcuts; empty: no shortcuts tool on this computer.
    IsolationPageModel::Install installShortcuts = {};
    // The rows under the Speakers card's "Speaker not listed?" hint; empty: none.
    std::function<QWidget*()> notListed = {};
    // Opens a pane of the desktop's settings; empty: nothing to open.
    std::function<void(SystemSettings::Pane)> openSettings = {};
    // The chime pickers' source; none: the chime and gap card and the zone card are left out.
    ChimeSource* chimes = nullptr;
};

QWidget* makeSpeakersCard(OutputPageContext& context);
QWidget* makeDetailsCard(OutputPageContext& context);
QWidget* makeIsolationCard(OutputPageContext& context);
QWidget* makeChimeGapCard(OutputPageContext& context);
QWidget* makeZoneSoundCard(OutputPageContext& context);

} // namespace orvane
