#pragma once
// The desktop's own settings windows the operator views point at: sound, Bluetooth, and power
// (sleep and power-failure behaviour). Opening one starts the desktop's settings program at that
// page and returns at once; a desktop without such a program says so, and the caller tells the
// operator.

#include <string>
#include <string_view>

namespace orvane {

class SystemSettings {
public:
    enum class Pane { sound, bluetooth, energy };

    virtual ~SystemSettings() = default;
    // Starts the settings at the pane; false when this desktop has none to start. Main thread;
    // does not wait for the settings window.
    virtual bool open(Pane pane) = 0;

    // "sound", "bluetooth", "energy".
    static std::string_view paneName(Pane pane);
    // What the operator is told when the pane cannot be opened.
    static std::string unavailableText(Pane pane);
};

} // namespace orvane
