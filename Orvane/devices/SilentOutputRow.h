#pragma once
// What the silent output's settings row shows and does: one status line, one action button
// (disabled while Live or while a job runs), the Standby note, the installer's last failure,
// and the removal confirmation. Everything it shows is derived on each call from the
// installer, the device monitor, the Live state and the file system; its only own state is
// whether the removal confirmation is up. The widget draws display() and calls the actions.

#include "Orvane/devices/SilentOutputInstaller.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class AudioDeviceMonitor;

class SilentOutputRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool confirmRemove READ confirmRemove NOTIFY changed)

public:
    static constexpr std::string_view kHelpAnchor = "silent-output";
    static constexpr std::string_view kStandbyNote = "Go to Standby first.";
    static constexpr std::string_view kConfirmTitle = "Remove Silent Output?";
    static constexpr std::string_view kConfirmMessage = "This computer's speakers and headphone jack will no longer be "
                                                        "in the PA list. Sound on this computer stops for "
                                                        "a few seconds while it's removed.";
    static constexpr std::string_view kConfirmButton = "Remove Silent Output";

    // What the row is derived from.
    struct Facts {
        std::optional<SilentOutputInstaller::Job> job;
        bool present = false; // the device monitor lists the silent output device
        bool onDisk = false;  // something is at the installed location
        bool stale = false;   // the installed copy is from another build
        bool live = false;
        std::optional<std::string> lastError;
        bool operator==(const Facts&) const = default;
    };
    enum class Action { install, confirmRemoval };
    struct Display {
        std::string status;
        std::string buttonTitle;
        Action action = Action::install;
        bool buttonEnabled = true;
        // "Go to Standby first." while Live.
        std::optional<std::string> note;
        // The installer's last failure, shown with a warning sign.
        std::optional<std::string> error;
        bool operator==(const Display&) const = default;
    };
    static Display display(const Facts& facts);

    SilentOutputRow(std::shared_ptr<SilentOutputInstaller> installer, const AudioDeviceMonitor& monitor,
                    std::function<bool()> isLive, QObject* parent = nullptr);

    Facts facts() const;
    Display display() const { return display(facts()); }
    bool confirmRemove() const { return confirmRemove_; }
    const std::shared_ptr<SilentOutputInstaller>& installer() const { return installer_; }

    // Each time the row is shown: the installer's lines go to the operator log from now on.
    void shown(std::function<void(const std::string&)> operatorLog);
    // The action button; nothing while it is disabled.
    void pressButton();
    // The confirmation's destructive button, and its cancel button.
    void confirmRemoval();
    void cancelRemoval();
    // Redraw when the Live state changes (the widget connects the isolation controller here).
    void liveChanged() { emit changed(); }

signals:
    // Something the row shows may have changed.
    void changed();

private:
    void setConfirmRemove(bool shown);

    std::shared_ptr<SilentOutputInstaller> installer_;
    const AudioDeviceMonitor& monitor_;
    std::function<bool()> isLive_;
    bool confirmRemove_ = false;
};

} // namespace orvane
