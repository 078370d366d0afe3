/*
 * Presents MIDI control's state as values ready to show, and turns the page's actions into calls
 * on it. Nothing is cached: the getters read MIDIControl afresh, and its change signals all lead
 * to changed(), which tells listeners to read again. The clock and MIDIControl are held by
 * reference, so both must outlive the model.
 */
#include "Orvane/ui/settings/MIDIPageModel.h"

#include "Orvane/control/MIDIControl.h"

#include <algorithm>

namespace orvane {

bool ActivityLight::isLit(const std::optional<TimePoint>& at, TimePoint now)
{
    // The limit is exclusive: 299 ms after the message the light is lit, at 300 ms it is dark. The
    // model sends no signal when the time runs out, so the light goes dark only when a caller asks
    // again.
    return at && now - *at < kLitFor;
}

const char* ActivityLight::accessibilityLabel(bool lit)
{
    return lit ? "MIDI message" : "No MIDI message";
}

MIDIPageModel::MIDIPageModel(MIDIControl& midi, const Clock& clock, QObject* parent)
    : QObject(parent), midi_(midi), clock_(clock)
{
    for (auto signal : {&MIDIControl::settingsChanged, &MIDIControl::learningChanged, &MIDIControl::lastHeardChanged,
                        &MIDIControl::lastResultChanged, &MIDIControl::devicesChanged})
        connect(&midi_, signal, this, &MIDIPageModel::changed);
}

bool MIDIPageModel::enabled() const
{
    return midi_.settings().enabled;
}

void MIDIPageModel::setEnabled(bool on)
{
    midi_.setEnabled(on);
}

std::vector<MIDIPageModel::SourceChoice> MIDIPageModel::sourceChoices() const
{
    std::vector<SourceChoice> out{{"All devices", ""}};
    for (const auto& name : midi_.devices())
        out.push_back({name, name});
    const std::string& stored = midi_.settings().device;
    // A stored source that is unplugged stays in the list, so the picker can still show the
    // current choice. With "A" present and "B" stored, the list is "All devices", "A", "B". An
    // empty stored name already matches the first entry.
    if (!stored.empty() && std::ranges::find(midi_.devices(), stored) == midi_.devices().end())
        out.push_back({stored, stored});
    return out;
}

std::string MIDIPageModel::source() const
{
    return midi_.settings().device;
}

void MIDIPageModel::setSource(const std::string& device)
{
    // Starting from a copy of the current settings keeps the bindings and the enabled switch as
    // they are.
    MIDISettings next = midi_.settings();
    next.device = device;
    midi_.setSettings(std::move(next));
}

std::string MIDIPageModel::heardText() const
{
    const auto& heard = midi_.lastHeard();
    return heard ? heard->message.label() + " · " + heard->device : "Nothing yet";
}

bool MIDIPageModel::lightLit() const
{
    const auto& heard = midi_.lastHeard();
    return ActivityLight::isLit(heard ? std::optional<TimePoint>(heard->at) : std::nullopt, clock_.now());
}

bool MIDIPageModel::noDevices() const
{
    return midi_.devices().empty();
}

std::vector<MIDIPageModel::Row> MIDIPageModel::rows() const
{
    std::vector<Row> out;
    for (MIDIAction action : kAllMIDIActions) {
        const auto bound = midi_.settings().boundMessage(action);
        // learning() is optional, so while nothing is being learned the comparison is false for
        // every row.
        out.push_back(Row{action, title(action), midi_.learning() == action, bound ? bound->label() : "Not set",
                          bound.has_value()});
    }
    return out;
}

void MIDIPageModel::learn(MIDIAction action)
{
    midi_.setLearning(action);
}

void MIDIPageModel::cancelLearning()
{
    midi_.setLearning(std::nullopt);
}

void MIDIPageModel::clear(MIDIAction action)
{
    MIDISettings next = midi_.settings();
    next.clear(action);
    midi_.setSettings(std::move(next));
}

std::optional<std::string> MIDIPageModel::lastResult() const
{
    return midi_.lastResult();
}

} // namespace orvane
