/*
 * Runs the Sound page's flows for presets, the test tone and the alert text. Preset changes are
 * written to a file first and applied afterwards, and bumpPresets() then or just before tells the
 * views to read the list again. A tone waits in pendingTone_ until it is played or cancelled.
 * Pages over the same store share one save-failure handler, counted per store by the constructor
 * and destructor.
 */
#include "Orvane/ui/sound/SoundPageModel.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/app/Dialogs.h"
#include "Orvane/base/FileIO.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/store/LibraryStore.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace orvane {

namespace {
// The pages shown over each store (the three output panes may be open at once): the report
// stays installed until the last of them goes.
std::map<const LibraryStore*, int>& pagesOver()
{
    static std::map<const LibraryStore*, int> pages;
    return pages;
}
} // namespace

SoundPageModel::SoundPageModel(AppModel& app, Dialogs& dialogs, QObject* parent)
    : QObject(parent), app_(app), dialogs_(dialogs)
{
    // The old count decides: the first page finds 0 and installs the handler, later ones just add
    // to the count. The handler captures `app` and not `this`, because the page that installed it
    // may go before the others do.
    if (pagesOver()[&app_.store()]++ == 0)
        app_.store().setSaveFailureHandler([&app](const std::string& error) {
            app.log().add("Settings not saved: " + error);
            app.showToast("Couldn't save the settings: " + error);
        });
}

SoundPageModel::~SoundPageModel()
{
    auto& pages = pagesOver();
    // The last page drops the store's entry and clears the handler, so the next page to open finds
    // 0 and installs it again.
    if (--pages[&app_.store()] == 0) {
        pages.erase(&app_.store());
        app_.store().setSaveFailureHandler({});
    }
}

// ---- presets ------------------------------------------------------------------------------------

PresetChoice SoundPageModel::presetChoice() const
{
    // Compared with the engine's chain as it is now, so an edit shows in the label at the next
    // call.
    return PresetChoice::make(PresetStore::builtInPresets(), app_.presets().userPresets(), app_.presetName(),
                              app_.engine().chain());
}

void SoundPageModel::applyPreset(const PresetStore::Preset& preset)
{
    app_.applyPreset(preset);
}

std::string SoundPageModel::trimmedName(const std::string& typed)
{
    const auto first = typed.find_first_not_of(" \t");
    // Blank input has to leave here: substr would throw with npos as its start.
    if (first == std::string::npos)
        return {};
    const auto last = typed.find_last_not_of(" \t");
    // " Hall A" followed by a tab gives first 1 and last 6, so 6 characters are kept; spaces
    // inside the name stay.
    return typed.substr(first, last - first + 1);
}

bool SoundPageModel::savePreset(const std::string& typedName)
{
    const std::string name = trimmedName(typedName);
    if (name.empty())
        return false;
    const PresetStore::Preset preset{name, app_.engine().chain(), false};
    const auto file = app_.presets().fileURL(name);
    if (!file) {
        setMessage("That name can't be used for a preset file.");
        return false;
    }
    // Written before it is applied, so a failed write leaves the preset in use as it was.
    if (auto written = preset.write(*file); !written) {
        setMessage(written.error());
        return false;
    }
    // The name in use and in the profile; the chain is the one just saved, so the label shows
    // the plain name.
    app_.applyPreset(preset);
    bumpPresets();
    return true;
}

void SoundPageModel::exportCurrent()
{
    const std::string label = presetChoice().label;
    // The label serves as both file name and preset name, so an edited "Hall" is offered as "Hall
    // (edited).json". A cancelled dialog ends the flow without a message.
    const auto destination = dialogs_.save({label + ".json", "Export the current sound as a preset file."});
    if (!destination)
        return;
    const PresetStore::Preset preset{label, app_.engine().chain(), false};
    if (auto written = preset.write(*destination); !written)
        setMessage(written.error());
}

void SoundPageModel::importPreset()
{
    const auto source = dialogs_.open({.directories = false, .prompt = "Import", .message = "Choose a preset file."});
    if (!source)
        return;
    // Each failure below returns before the preset is applied, so the sound in use stays
    // unchanged.
    const auto fail = [this](const std::string& why) { setMessage("Not an Orvane preset: " + why); };
    // Only a plain file: a pipe or device would block or never end.
    if (std::error_code ec; !std::filesystem::is_regular_file(*source, ec))
        return fail("it is not a file.");
    const auto bytes = readWholeFile(*source);
    if (!bytes)
        return fail(bytes.error());
    const auto parsed = json::parse(*bytes);
    if (!parsed)
        return fail(parsed.error().message);
    const auto preset = PresetStore::Preset::fromJson(*parsed);
    if (!preset)
        return fail(preset.error().message);
    // The target comes from the name inside the preset, not from the name of the chosen file.
    const auto file = app_.presets().fileURL(preset->name);
    if (!file)
        return fail("its name can't be used for a preset file.");
    if (auto written = preset->write(*file); !written)
        return fail(written.error());
    bumpPresets();
    app_.applyPreset(*preset);
}

void SoundPageModel::deletePreset(const std::string& name)
{
    app_.presets().deletePreset(name);
    bumpPresets();
}

void SoundPageModel::bumpPresets()
{
    // Raised before the signal, so a slot that reads presetsVersion() gets the new number.
    ++presetsVersion_;
    emit presetsChanged();
}

// ---- test tones -----------------------------------------------------------------------------------

std::vector<TestTone> SoundPageModel::menuTones()
{
    return {TestTone::reference1k, TestTone::pinkNoise, TestTone::sweep};
}

std::string SoundPageModel::confirmTitle(TestTone tone)
{
    return "Play " + std::string(label(tone)) + " on the PA?";
}

bool SoundPageModel::testTonesEnabled() const
{
    return app_.engine().isRunning();
}

void SoundPageModel::chooseTone(TestTone tone)
{
    // A second choice replaces the first; nothing plays until playPendingTone().
    pendingTone_ = tone;
    emit pendingToneChanged();
}

void SoundPageModel::playPendingTone()
{
    if (!pendingTone_)
        return;
    // Copied first, because cancelTone() empties the optional. The confirmation is thus already
    // cleared when the tone starts.
    const TestTone tone = *pendingTone_;
    cancelTone();
    app_.playTestTone(tone);
}

void SoundPageModel::cancelTone()
{
    pendingTone_.reset();
    emit pendingToneChanged();
}

void SoundPageModel::setMessage(std::optional<std::string> text)
{
    // An empty optional clears the message; the signal goes out either way.
    message_ = std::move(text);
    emit messageChanged();
}

} // namespace orvane
