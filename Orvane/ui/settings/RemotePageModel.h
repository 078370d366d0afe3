#pragma once
// The iPhone Remote pane and the sidebar's remotes line without widgets: which form the pane
// shows, the listener's status, the paired phones (oldest pairing first, following the store),
// removing one, and the relay rows. Every action goes to the remote controller; the model keeps
// only what is on screen. Main thread.

#include "Orvane/base/Clock.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <optional>
#include <string>
#include <vector>

namespace orvane {

class Defaults;
class LibraryStore;
namespace control {
class RemoteController;
}

class RemotePageModel : public QObject {
    Q_OBJECT

public:
    struct Parts {
        control::RemoteController* remote = nullptr; // none: the remote is not part of this run
        LibraryStore& store;
        Defaults& defaults;
        const Clock& clock;
    };
    struct PairedRow {
        QUuid id;
        std::string name;
        std::string caption;
        bool connected = false;
        bool operator==(const PairedRow&) const = default;
    };

    explicit RemotePageModel(Parts parts, QObject* parent = nullptr);
    ~RemotePageModel() override;

    control::RemoteController* remote() const;
    bool remoteEnabled() const;
    void setRemoteEnabled(bool on);
    // The live form: a listener, a hub and "remoteEnabled".
    bool showsLive() const;
    bool listening() const;
    // The listener's error while it is not ready.
    std::optional<std::string> listenerError() const;
    std::string statusLine() const;
    // The sidebar's line, none while the remote is off or has no hub.
    std::optional<std::string> footerLine() const;

    std::vector<PairedRow> paired() const;
    // Cuts the phone's connections, records the removal, deletes its row and saves.
    void remove(const QUuid& id);

    bool relayEnabled() const;
    // Stores the switch and applies the settings.
    void setRelayEnabled(bool on);
    std::string relayText() const;
    // Stores the address as typed; connects nothing.
    void setRelayText(const std::string& text);
    // "Connect" and Return in the field.
    void connectRelay();
    std::string relayStatus() const;
    bool relayCanConnect() const;

signals:
    void changed();

private:
    void follow();

    Parts parts_;
    QPointer<control::RemoteController> remote_;
    std::vector<QMetaObject::Connection> followed_;
    std::uint64_t saveObserver_ = 0;
};

} // namespace orvane
