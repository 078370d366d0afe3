#pragma once
// The owner of the phone remote: keeps the hub, the local listener and the relay link in line
// with the "remoteEnabled", "relayEnabled" and "relayURL" settings; makes pairing invites;
// builds the status and Quick Board that phones show and pushes them (status at most once per
// 300 ms, board 300 ms after the last save); carries out the phones' requests through the
// application object (RemoteModel) and the engine (PhoneTalkEngine). Main thread.

#include "CairnWire/PairingInvite.h"
#include "CairnWire/RemoteMessage.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/control/PhoneTalkEngine.h"
#include "Orvane/control/RelayLink.h"
#include "Orvane/control/RemoteActions.h"
#include "Orvane/control/RemoteHub.h"
#include "Orvane/control/RemoteModel.h"
#include "Orvane/control/RemoteServer.h"

#include <QObject>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <optional>

namespace orvane {
class Defaults;
class SecretStore;
class ServiceAdvertiser;
} // namespace orvane

namespace orvane::control {

// The texts a phone is shown for refusals; n is the slot number.
namespace RemoteTexts {
std::string buttonEmpty(std::int64_t n);
inline const std::string needsEmergencyPin =
    "This button plays the emergency tone and needs the Emergency PIN. Update Orvane Remote to enter it.";
inline const std::string couldNotPlay = "Couldn't play (output missing?)";
inline const std::string wrongEmergencyPin = "That isn't the Emergency PIN. Nothing played.";
inline const std::string noEmergencyPin =
    "Emergency-tone announcements can't play until an Emergency PIN is set in Settings ▸ Emergency Tone.";
std::string emergencyLocked(const std::string& timeOfDay);
std::string couldNotGoLive(const std::optional<std::string>& lastError);
inline const std::string couldNotGoToStandby = "Couldn't go to Standby: see the Log on the computer.";
inline const std::string clipTooLong = "Clips are limited to 2 minutes.";
inline const std::string cannotTalk = "Can't go live right now (output missing, or already live).";
} // namespace RemoteTexts

class RemoteController : public QObject, public RemoteActions, public PairedRemoteStore {
    Q_OBJECT

public:
    static constexpr Milliseconds kStatusThrottle{300};
    static constexpr Milliseconds kBoardDebounce{300};

    struct Services {
        RemoteModel& model;
        PhoneTalkEngine& engine;
        Defaults& defaults;
        SecretStore& secrets;
        ServiceAdvertiser* advertiser = nullptr;
        const Clock& clock;
        MainExecutor& executor;
        RelaySocketFactory relaySockets = makeQtRelaySocket;
        std::filesystem::path tempFolder = std::filesystem::temp_directory_path();
    };

    explicit RemoteController(Services services, QObject* parent = nullptr);
    ~RemoteController() override;

    RemoteHub* hub() const { return hub_.get(); }
    RemoteServer* server() const { return server_.get(); }
    RelayLink* relay() const { return relay_.get(); }

    void setRemoteEnabled(bool on);
    void applySettings();
    std::optional<cairnwire::PairingInvite> makePairingInvite();
    // The operator removed a paired phone: its connections close. (The row itself is the
    // application object's to delete and record.)
    void dropPhone(const QUuid& id);

    // Change notices the application object forwards: a published value of the status
    // changed; a model context saved.
    void statusInputsChanged();
    void modelSaved();

    static std::optional<QUrl> normalizedRelayURL(const std::string& text);
    static cairnwire::RemoteStatus buildStatus(const std::string& hostName, const RemoteModel::StatusSnapshot& s);
    static std::vector<cairnwire::BoardButton> buildBoard(const std::vector<RemoteModel::BoardSlot>& inUse);
    static std::string serviceNameFor(const std::string& hostName);

    // RemoteActions
    bool isMacLive() const override;
    std::vector<cairnwire::BoardButton> boardButtons() override;
    cairnwire::RemoteStatus remoteStatus() override;
    Refusal playButton(std::int64_t slot) override;
    Refusal playEmergencyButton(std::int64_t slot, const std::string& pin) override;
    void stopAll() override;
    void setHold(bool held) override;
    bool go() override;
    bool nextStep() override;
    SetLiveOutcome setLive(bool live, const std::optional<std::string>& code, const std::string& phoneName) override;
    Refusal playTalkClip(std::span<const std::uint8_t> audio) override;
    Refusal startPhoneTalk(LiveStateHandler onState) override;
    void receivePhoneAudio(std::span<const std::uint8_t> pcm) override;
    void probePhoneAudio(std::span<const std::uint8_t> pcm) override;
    void endPhoneTalk(bool interrupted, const std::optional<std::string>& reason) override;
    void log(const std::string& text) override;

    // PairedRemoteStore
    std::optional<PairedRemoteRef> findPairedRemote(std::span<const std::uint8_t> publicKey) override;
    QUuid addPairedRemote(const std::string& name, std::span<const std::uint8_t> publicKey) override;
    void markRemoteSeen(const QUuid& id) override;

signals:
    void changed();

private:
    RemoteServer& ensureServer();
    void startServer();
    void pushStatus();
    void pushBoard();

    Services s_;
    std::unique_ptr<RemoteHub> hub_;
    std::unique_ptr<RemoteServer> server_;
    std::unique_ptr<RelayLink> relay_;
    std::optional<cairnwire::Bytes> roomSecret_;
    std::optional<std::string> identityError_; // the identity key could not be saved
    std::optional<TaskId> statusPush_;
    TimePoint lastStatusPush_{};
    std::optional<TaskId> boardPush_;
};

} // namespace orvane::control
