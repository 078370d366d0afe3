#pragma once
// The Emergency Tone pane's page: whether a PIN is set, and setting, changing or removing it.
// Texts and rules only; the widgets bind to it. Main thread.

#include <QObject>

#include <optional>
#include <string>

namespace orvane {

class EmergencyPIN;

class EmergencyPINSettings : public QObject {
    Q_OBJECT

public:
    explicit EmergencyPINSettings(EmergencyPIN& pin, QObject* parent = nullptr);

    static constexpr const char* kHeader = "Emergency tone";
    static constexpr const char* kExplanation =
        "Announcements that use the Emergency Alert System attention tone (853 + 960 Hz) never play from the "
        "schedule. Played by hand, from the Quick Board, the Library or an iPhone, they show a warning and need "
        "this PIN. Until a PIN is set they can't play on the PA at all.";

    std::string statusText() const;  // "Set" or "Not set"
    std::string entryHeader() const; // "Change the PIN" or "Set a PIN"
    std::string submitTitle() const; // "Change PIN" or "Set PIN"
    bool submitEnabled() const { return !newPIN.empty(); }
    bool removeVisible() const;

    std::string newPIN;
    std::string again;
    const std::optional<std::string>& message() const { return message_; }

    void submit();
    void removePIN();

signals:
    void changed(); // any text above may read differently

private:
    void setMessage(std::string text);

    EmergencyPIN& pin_;
    std::optional<std::string> message_;
};

} // namespace orvane
