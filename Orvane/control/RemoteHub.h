#pragma once
// The computer's end of the phone remote: every phone channel (local listener or relay link)
// is one RemoteConnection registered here. Holds the pending pairing invite and code, the
// setup-code guard, and which connection owns the phone live talk. Main thread only.

#include "CairnWire/PairingInvite.h"
#include "CairnWire/PrivateKey.h"
#include "CairnWire/RemoteMessage.h"
#include "Orvane/base/Clock.h"
#include "Orvane/control/PairedRemoteStore.h"
#include "Orvane/control/RemoteActions.h"
#include "Orvane/control/RemoteConnection.h"
#include "Orvane/control/StandbyCodeGuard.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane::control {

class RemoteHub : public QObject {
    Q_OBJECT

public:
    static constexpr int kWrongCodeLimit = 5;
    static constexpr std::size_t kMaxPhoneNameCharacters = 64;

    RemoteHub(cairnwire::PrivateKey identity, RemoteActions* actions, PairedRemoteStore* store, const Clock& clock,
              QObject* parent = nullptr);
    ~RemoteHub() override;

    const cairnwire::PrivateKey& identity() const { return identity_; }
    RemoteActions* actions() const { return actions_; }
    PairedRemoteStore* store() const { return store_; }
    const Clock& clock() const { return clock_; }

    std::function<void(const std::string& title, const std::string& detail)> onLog = [](const std::string&,
                                                                                        const std::string&) {};
    StandbyCodeGuard standbyGuard;
    double inviteLifetime = 300;

    const std::vector<std::shared_ptr<RemoteConnection>>& connections() const { return connections_; }
    const std::optional<cairnwire::PairingInvite>& pendingInvite() const { return pendingInvite_; }
    const std::optional<std::string>& pendingCode() const { return pendingCode_; }
    TimePoint inviteExpires() const { return inviteExpires_; }
    int wrongCodes() const { return wrongCodes_; }

    // A new invite and code replace the pending ones; they work for `inviteLifetime` seconds.
    void offerInvite(cairnwire::PairingInvite invite, std::string code);
    void clearInvite();

    std::shared_ptr<RemoteConnection> makeConnection();
    // A transport reports that the channel ended; ends that connection's live talk.
    void disconnect(const std::shared_ptr<RemoteConnection>& connection);
    void pruneClosed();
    // Closes every established connection of that phone and removes them.
    void dropPhone(const QUuid& id);
    bool completePairing(std::span<const std::uint8_t> phoneKey, const std::string& phoneName,
                         std::span<const std::uint8_t> proof, TimePoint now);
    std::optional<cairnwire::PairingInvite> inviteForCode(const std::string& code, TimePoint now);
    // Seals the message for every established connection (a push).
    void broadcast(const cairnwire::RemoteMessage& message);

    // The connection whose phone talk the engine now carries, if any.
    std::shared_ptr<RemoteConnection> liveOwner() const { return liveOwner_.lock(); }
    void setLiveOwner(const std::shared_ptr<RemoteConnection>& owner) { liveOwner_ = owner; }
    void releaseLiveOwner(const RemoteConnection* connection);

    // Peer text made safe for the store, logs and events: control and direction-override
    // characters removed, at most kMaxPhoneNameCharacters characters.
    static std::string cleanPhoneName(std::string_view name);

signals:
    void connectionsChanged();
    void pendingChanged();

private:
    void removeWhere(const std::function<bool(const RemoteConnection&)>& predicate);

    cairnwire::PrivateKey identity_;
    RemoteActions* actions_;
    PairedRemoteStore* store_;
    const Clock& clock_;
    std::vector<std::shared_ptr<RemoteConnection>> connections_;
    std::optional<cairnwire::PairingInvite> pendingInvite_;
    std::optional<std::string> pendingCode_;
    TimePoint inviteExpires_{};
    int wrongCodes_ = 0;
    std::weak_ptr<RemoteConnection> liveOwner_;
};

} // namespace orvane::control
