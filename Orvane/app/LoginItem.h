#pragma once
// Whether the program starts by itself when the user logs in: an XDG autostart entry
// ("<config>/autostart/orvane.desktop") that the desktop reads at login. The file is the whole
// truth, read at creation and after every change; no approval step exists on this platform, so
// the approval text never arises. Main thread.

#include <QObject>

#include <filesystem>
#include <optional>
#include <string>

namespace orvane {

class LoginItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY changed)

public:
    // `entryFile` is the autostart file; `program` what it starts.
    LoginItem(std::filesystem::path entryFile, std::filesystem::path program, QObject* parent = nullptr);

    bool isEnabled() const { return isEnabled_; }
    const std::optional<std::string>& error() const { return error_; }

    // Writes (true) or removes (false) the entry. A failure sets error to "Couldn't change the
    // login item: " and the reason; isEnabled is read back from the file either way.
    void setEnabled(bool on);

signals:
    void changed();

private:
    bool readStatus() const;

    std::filesystem::path entryFile_;
    std::filesystem::path program_;
    bool isEnabled_ = false;
    std::optional<std::string> error_;
};

} // namespace orvane
