#pragma once
// The Controllers pane without widgets, over MIDI control's published state: the source
// picker's choices, the "Heard" line, the activity light (lit for 0.3 s after a message, read
// on the fake clock in tests) and one row per action with Learn, Cancel and Clear. MIDI control
// does the learning; the page only sets and clears `learning`. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/control/MIDIAction.h"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace orvane {

class MIDIControl;

namespace ActivityLight {
inline constexpr Milliseconds kLitFor{300};
inline constexpr Milliseconds kTick{100};
// Lit when a message came less than 0.3 s before `now`.
bool isLit(const std::optional<TimePoint>& at, TimePoint now);
// "MIDI message" when lit, else "No MIDI message".
const char* accessibilityLabel(bool lit);
} // namespace ActivityLight

class MIDIPageModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kNoDevice = "No MIDI device found. Plug one in: it's picked up straight away.";
    static constexpr const char* kSafetyNote =
        "A pad, key or desk button can press a Quick Board button, Stop All, Hold / Resume, GO or Next Step. For "
        "safety, MIDI can't Go Live, go to Standby or play the emergency tone.";

    struct SourceChoice {
        std::string label;
        std::string value; // "" for all devices
        bool operator==(const SourceChoice&) const = default;
    };
    struct Row {
        MIDIAction action;
        std::string title;
        bool learning = false;
        std::string binding; // the bound message's label, or "Not set"
        bool canClear = false;
    };

    MIDIPageModel(MIDIControl& midi, const Clock& clock, QObject* parent = nullptr);

    MIDIControl& midi() { return midi_; }
    bool enabled() const;
    void setEnabled(bool on);

    // "All devices", the present sources, then the stored source when it is not present.
    std::vector<SourceChoice> sourceChoices() const;
    std::string source() const;
    void setSource(const std::string& device);

    // "Nothing yet", or the message's label, " · " and the source.
    std::string heardText() const;
    bool lightLit() const;
    bool noDevices() const;

    std::vector<Row> rows() const;
    void learn(MIDIAction action);
    void cancelLearning();
    void clear(MIDIAction action);
    std::optional<std::string> lastResult() const;

signals:
    void changed();

private:
    MIDIControl& midi_;
    const Clock& clock_;
};

} // namespace orvane
