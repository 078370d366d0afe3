#pragma once
// The one view behind the Speakers, Sound and Isolation panes: it lays out the cards of its
// page one below the other and owns the pages' transient state (the preset being saved, the
// test tone waiting for its confirmation, the message shown in the alert "Sound"). The Sound
// page's top row is its own: the preset menu, "Save Preset…", the A / B bypass key and the
// test-tone menu. Main thread.

#include "Orvane/app/Dialogs.h"
#include "Orvane/platform/SystemSettings.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QToolButton;
class QVBoxLayout;

namespace orvane {

class AppModel;
class ChimeSource;
class CompressorCardView;
class ConsoleEQPanel;
class ConsoleKey;
class LiveMicCard;
class SoundPageModel;
class ToggleKey;
struct OutputPageContext;

// What the pages use of the window around them.
struct OutputPageServices {
    // None: the toolkit's, titled "Sound" and limited to JSON files.
    Dialogs* dialogs = nullptr;
    // Makes the rows of the Speakers card's "Speaker not listed?" below its hint; empty: none.
    std::function<QWidget*()> notListed = {};
    // Opens a pane of the desktop's settings (the monitor card's "Open Sound Settings");
    // empty: the button does nothing.
    std::function<void(SystemSettings::Pane)> openSettings = {};
    // The chime pickers' source (custom chimes, preview); the Sound page's chime and gap card
    // and the zone card need it and are left out without one.
    ChimeSource* chimes = nullptr;
};

class OutputSettingsView : public QWidget {
    Q_OBJECT
public:
    enum class Part { paDevice, sound, isolation };

    using Services = OutputPageServices;

    OutputSettingsView(AppModel& app, Part part, Services services = {}, QWidget* parent = nullptr);
    ~OutputSettingsView() override;

    Part part() const { return part_; }
    SoundPageModel& page() const { return *page_; }

    // The name typed into the save-preset alert; none when cancelled. Replaceable in tests.
    std::function<std::optional<QString>()> askPresetName;

    // The Sound page's top row.
    QToolButton* presetMenuButton() const { return presetButton_; }
    QMenu* presetMenu() const { return presetMenu_; }
    ConsoleKey* savePresetKey() const { return saveKey_; }
    ToggleKey* abBypassKey() const { return abKey_; }
    QToolButton* testToneButton() const { return toneButton_; }
    ConsoleEQPanel* eqPanel() const { return eqPanel_; }
    CompressorCardView* compressorCard() const { return compressor_; }
    LiveMicCard* liveMicCard() const { return liveMic_; }

    // "Save Preset…": asks for the name and saves under it.
    void savePresetFlow();
    // A tone chosen in the menu: asks for the confirmation, then plays or drops it.
    void confirmTone();

private:
    void buildSpeakers();
    void buildSound();
    void buildIsolation();
    QWidget* topRow();
    void rebuildPresetMenu();
    void refreshSpeakers();
    void showMessage();
    void add(QWidget* widget);

    AppModel& app_;
    Part part_;
    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs& dialogs_;
    std::unique_ptr<SoundPageModel> page_;
    std::unique_ptr<OutputPageContext> context_;
    QVBoxLayout* column_;
    QToolButton* presetButton_ = nullptr;
    QMenu* presetMenu_ = nullptr;
    ConsoleKey* saveKey_ = nullptr;
    ToggleKey* abKey_ = nullptr;
    QToolButton* toneButton_ = nullptr;
    ConsoleEQPanel* eqPanel_ = nullptr;
    CompressorCardView* compressor_ = nullptr;
    LiveMicCard* liveMic_ = nullptr;
    QWidget* liveMicPlace_ = nullptr;
    QWidget* zoneSound_ = nullptr;
};

} // namespace orvane
