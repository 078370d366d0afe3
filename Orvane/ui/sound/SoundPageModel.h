#pragma once
// The Sound page's own state and flows: the presets (list, label, reference, choose, save,
// export, import, delete through the shell's Dialogs), the test tone waiting for its
// confirmation, and the message shown in the page's alert "Sound". While it exists, a failed
// save of the library store reaches the operator as a toast and an operator log line, so no
// change is ever shown as kept when it was not. Main thread.

#include "Orvane/audio/TestTone.h"
#include "Orvane/ui/sound/PresetChoice.h"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace orvane {

class AppModel;
class Dialogs;

class SoundPageModel : public QObject {
    Q_OBJECT
public:
    SoundPageModel(AppModel& app, Dialogs& dialogs, QObject* parent = nullptr);
    ~SoundPageModel() override;

    AppModel& app() const { return app_; }

    // ---- presets ------------------------------------------------------------------------------
    // Read afresh from the store's folder at each call.
    PresetChoice presetChoice() const;
    void applyPreset(const PresetStore::Preset& preset);
    // The typed name, trimmed of spaces and tabs; an empty one saves nothing (false).
    bool savePreset(const std::string& typedName);
    void exportCurrent();
    void importPreset();
    void deletePreset(const std::string& name);
    int presetsVersion() const { return presetsVersion_; }

    // ---- test tones -----------------------------------------------------------------------------
    // The tones the menu offers (the quick check is not one of them).
    static std::vector<TestTone> menuTones();
    static std::string confirmTitle(TestTone tone);
    static constexpr const char* kConfirmMessage =
        "It stops by itself after 20 seconds, or press Esc. Start with the amp low.";
    bool testTonesEnabled() const;
    const std::optional<TestTone>& pendingTone() const { return pendingTone_; }
    void chooseTone(TestTone tone);
    // "Play for 20 s": plays the pending tone, if any, and clears it.
    void playPendingTone();
    void cancelTone();

    // ---- the alert "Sound" -------------------------------------------------------------------------
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> text);

    static std::string trimmedName(const std::string& typed);

signals:
    void presetsChanged();
    void pendingToneChanged();
    void messageChanged();

private:
    void bumpPresets();

    AppModel& app_;
    Dialogs& dialogs_;
    int presetsVersion_ = 0;
    std::optional<TestTone> pendingTone_;
    std::optional<std::string> message_;
};

} // namespace orvane
