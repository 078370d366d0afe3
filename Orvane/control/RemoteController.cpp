/*
 * Runs the phone remote between three parties: the hub that holds the phone connections, the
 * application model and the phone talk engine. The hub, and the listener built on it, come into
 * being the first time the remote is turned on and then stay until destruction, while the relay
 * link is rebuilt whenever settings are applied. Requests from phones arrive through the
 * RemoteActions overrides and go on to the model or engine. In the other direction, change notices
 * become delayed tasks that read the model when they run and broadcast to the connected phones.
 */
#include "Orvane/control/RemoteController.h"

#include "CairnWire/LiveAudio.h"
#include "CairnWire/PairingCode.h"
#include "CairnWire/Relay.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/control/RemoteSecrets.h"
#include "Orvane/control/TalkClip.h"
#include "Orvane/platform/SecretStore.h"

#include <QRandomGenerator64>
#include <QScopeGuard>

#include <cmath>
#include <fmt/format.h>

namespace orvane::control {

namespace RemoteTexts {
std::string buttonEmpty(std::int64_t n)
{
    return fmt::format("Button {} is empty.", n);
}
std::string emergencyLocked(const std::string& timeOfDay)
{
    return "Too many wrong tries. Try again after " + timeOfDay + ".";
}
std::string couldNotGoLive(const std::optional<std::string>& lastError)
{
    return "Couldn't Go Live: " + lastError.value_or("see the Log on the computer.");
}
} // namespace RemoteTexts

namespace {
// Turns NaN and infinity into "no value", for fields the phone can do without.
std::optional<double> finite(std::optional<double> v)
{
    return v && std::isfinite(*v) ? v : std::nullopt;
}
// For fields that must hold a number: NaN or infinity becomes 0.
double finiteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}
} // namespace

RemoteController::RemoteController(Services services, QObject* parent) : QObject(parent), s_(std::move(services))
{
    // The server comes first because applySettings makes no relay link without a hub.
    if (s_.defaults.boolValue("remoteEnabled").value_or(false)) {
        startServer();
        applySettings();
    }
}

void RemoteController::startServer()
{
    auto& server = ensureServer();
    server.start(true);
    // A listener that is ready clears its error; the unsaved key stays reported.
    if (identityError_ && !server.error())
        server.setError(identityError_);
}

RemoteController::~RemoteController()
{
    // Both pending tasks capture this, so they must not outlive the controller.
    if (statusPush_)
        s_.executor.cancel(*statusPush_);
    if (boardPush_)
        s_.executor.cancel(*boardPush_);
    // The relay link and the server were each built on a reference to the hub, so the hub goes
    // last.
    relay_.reset();
    server_.reset();
    hub_.reset();
}

std::string RemoteController::serviceNameFor(const std::string& hostName)
{
    return "Orvane on " + (hostName.empty() ? std::string("Mac") : hostName);
}

// Builds the hub and server once and returns the same pair afterwards. Turning the remote off only
// stops the server, so a later start reuses the same identity key and connections.
RemoteServer& RemoteController::ensureServer()
{
    if (server_)
        return *server_;
    auto identity = loadIdentityKey(s_.secrets);
    hub_ = std::make_unique<RemoteHub>(identity.value, this, this, s_.clock);
    hub_->onLog = [this](const std::string& title, const std::string& detail) {
        s_.model.systemEvent(title, true, "Operator", detail);
    };
    server_ = std::make_unique<RemoteServer>(*hub_, serviceNameFor(s_.model.hostName()), s_.executor, s_.advertiser);
    if (identity.storeError) {
        // The key works for this run only: tell the operator before phones find out.
        identityError_ = "Couldn't save the remote's key: " + *identity.storeError;
        server_->setError(identityError_);
        s_.model.systemEvent("Remote key not saved", false, "Operator",
                             "Paired phones must pair again after Orvane restarts.");
    }
    // Sent once both objects exist, since a listener to this signal may ask for hub() at once, as
    // RemoteControllerPort does to follow the phones.
    emit changed();
    return *server_;
}

// The setting is stored first because applySettings reads it back to decide whether a relay link
// may exist.
void RemoteController::setRemoteEnabled(bool on)
{
    s_.defaults.set("remoteEnabled", on);
    if (on) {
        startServer();
    } else {
        if (server_)
            server_->stop();
        // A pairing invite still on offer ends when the remote is turned off.
        if (hub_)
            hub_->clearInvite();
    }
    applySettings();
    emit changed();
}

// Drops the current relay link and makes a new one if the settings allow it, so even a call with
// unchanged settings reconnects. It needs the hub, and so a server that was started before.
void RemoteController::applySettings()
{
    if (relay_) {
        relay_->stop();
        relay_.reset();
    }
    // Announces the change on every way out, including the early returns that leave the relay off.
    auto finish = qScopeGuard([this] { emit changed(); });
    if (!s_.defaults.boolValue("remoteEnabled").value_or(false) ||
        !s_.defaults.boolValue("relayEnabled").value_or(false))
        return;
    auto url = normalizedRelayURL(s_.defaults.stringValue("relayURL").value_or(""));
    if (!url || !hub_)
        return;
    // Loaded once and kept for the run, so every new link uses the same room even when the secret
    // could not be saved.
    if (!roomSecret_) {
        auto secret = loadRoomSecret(s_.secrets);
        if (secret.storeError)
            s_.model.systemEvent("Relay room not saved", false, "Operator",
                                 "Phones paired through the relay must pair again after Orvane restarts.");
        roomSecret_ = secret.value;
    }
    relay_ = std::make_unique<RelayLink>(*url, *hub_, *roomSecret_, s_.executor, s_.relaySockets);
    relay_->connect();
}

// Typed "myhost" becomes a wss address with the standard relay path; "myhost/x" keeps its own
// path. Blank text, a missing host or a scheme other than ws or wss gives no URL.
std::optional<QUrl> RemoteController::normalizedRelayURL(const std::string& typed)
{
    QString text = QString::fromStdString(typed).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Must happen before parsing: in "myhost:8080" the part before the colon would be read as the
    // scheme.
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("wss://"));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != QStringLiteral("wss") && scheme != QStringLiteral("ws"))
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    if (url.path().isEmpty() || url.path() == QStringLiteral("/"))
        url.setPath(QString::fromUtf8(cairnwire::Relay::path.data(), qsizetype(cairnwire::Relay::path.size())));
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// Gives nothing until the listener has a port, because the invite must carry it. The relay address
// and room secret go in together, and only while a relay link exists.
std::optional<cairnwire::PairingInvite> RemoteController::makePairingInvite()
{
    if (!server_ || !hub_ || !server_->port())
        return std::nullopt;
    cairnwire::PairingInvite invite;
    const std::string host = s_.model.hostName();
    invite.macName = host.empty() ? "Mac" : host;
    invite.serviceName = server_->serviceName();
    invite.hosts = localIPv4Addresses();
    invite.port = *server_->port();
    if (relay_) {
        invite.relayURL = relay_->url().toString().toStdString();
        invite.roomSecret = roomSecret_;
    }
    // Sixteen bytes, each the low 8 bits of a system random number, make a 128-bit token.
    invite.token.resize(16);
    for (auto& b : invite.token)
        b = std::uint8_t(QRandomGenerator64::system()->generate64() & 0xFF);
    invite.macKey = hub_->identity().publicKey();
    // The hub gets the invite together with a new pairing code before the caller does, so it
    // already knows the token when a phone presents it.
    hub_->offerInvite(invite, cairnwire::PairingCode::generate());
    return invite;
}

void RemoteController::dropPhone(const QUuid& id)
{
    if (hub_)
        hub_->dropPhone(id);
}

cairnwire::RemoteStatus RemoteController::buildStatus(const std::string& hostName, const RemoteModel::StatusSnapshot& s)
{
    cairnwire::RemoteStatus status;
    status.macName = hostName.empty() ? "Mac" : hostName;
    status.armed = s.armed;
    status.held = s.held;
    status.outputMissing = s.deviceMissing;
    // The main program's title wins; a zone job's title shows only when there is none.
    status.onAirTitle = s.nowPlayingTitle ? s.nowPlayingTitle : s.firstZoneJobTitle;
    if (s.nextFire) {
        status.nextCueTitle = s.nextFire->title;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(s.nextFire->at.time_since_epoch());
        status.nextCueAt = cairnwire::wireDateFromMilliseconds(double(ms.count()));
    }
    // A value that is not a number would stop every push (the encoder refuses it).
    status.feedbackMarginDB = finite(s.phoneMarginDB);
    // Progress is sent only with a now-playing title, which the sequence status needs as its first
    // field.
    if (s.sequenceProgress && s.nowPlayingTitle) {
        const auto& p = *s.sequenceProgress;
        status.sequence = cairnwire::SequenceStatus{*s.nowPlayingTitle,       p.step, p.count, p.title, p.waitingForGo,
                                                    finiteOrZero(p.remaining)};
    }
    status.mode = cairnwire::ModeControl{s.standbyNeedsCode};
    return status;
}

// Keeps slots 1 to 9 in the order given; a slot 0 or 10 is left out.
std::vector<cairnwire::BoardButton> RemoteController::buildBoard(const std::vector<RemoteModel::BoardSlot>& inUse)
{
    std::vector<cairnwire::BoardButton> buttons;
    for (const auto& slot : inUse) {
        if (slot.slot < 1 || slot.slot > 9)
            continue;
        cairnwire::BoardButton button;
        button.slot = slot.slot;
        if (auto* a = std::get_if<RemoteModel::AnnouncementSlot>(&slot.item)) {
            button.title = a->title;
            button.duration = finiteOrZero(a->duration);
            // The outer optional tells whether a zone has been seen, the inner one whether that
            // zone has a chime. Zones with Bell and Bell give "Bell", Bell and none give "Each
            // zone's chime", and none and none, or no zones, give "No chime".
            std::optional<std::optional<std::string>> first;
            bool differ = false;
            for (const auto& chime : a->zoneChimes) {
                if (!first)
                    first = chime;
                else if (*first != chime)
                    differ = true;
            }
            if (differ)
                button.subtitle = "Each zone's chime";
            else if (first && *first)
                button.subtitle = **first;
            else
                button.subtitle = "No chime";
        } else {
            const auto& q = std::get<RemoteModel::SequenceSlot>(slot.item);
            button.title = q.title;
            button.duration = finiteOrZero(q.length);
            button.subtitle = fmt::format("Sequence · {} steps", q.steps);
            if (q.usesEmergencyTone)
                button.subtitle += " · Emergency tone";
        }
        buttons.push_back(std::move(button));
    }
    return buttons;
}

// Throttles without losing the last change. With a push at 1000 ms, a change at 1100 waits 200 ms
// and later ones before 1300 join it; a change at 1500 is posted with no wait.
void RemoteController::statusInputsChanged()
{
    if (statusPush_)
        return; // the pending push sends the latest state
    const auto now = s_.clock.now();
    const auto due = lastStatusPush_ + kStatusThrottle;
    const auto wait = due > now ? std::chrono::duration_cast<Milliseconds>(due - now) : Milliseconds(0);
    statusPush_ = s_.executor.postDelayed(wait, [this] {
        // Cleared before the push, so a change reported while it runs can schedule the next one.
        statusPush_.reset();
        lastStatusPush_ = s_.clock.now();
        pushStatus();
    });
}

// Each save restarts the wait: saves at 0, 200 and 400 ms lead to one push at 700 ms.
void RemoteController::modelSaved()
{
    if (boardPush_)
        s_.executor.cancel(*boardPush_);
    boardPush_ = s_.executor.postDelayed(kBoardDebounce, [this] {
        boardPush_.reset();
        pushBoard();
    });
}

// The status is built here, not when the change was reported, and not at all while no phone is
// connected.
void RemoteController::pushStatus()
{
    if (!hub_ || hub_->connections().empty())
        return;
    hub_->broadcast(cairnwire::RemoteMessage{cairnwire::RemoteMessage::Status{remoteStatus()}});
}

void RemoteController::pushBoard()
{
    if (!hub_ || hub_->connections().empty())
        return;
    hub_->broadcast(cairnwire::RemoteMessage{cairnwire::RemoteMessage::Board{boardButtons()}});
}

bool RemoteController::isMacLive() const
{
    return s_.model.isLive();
}
std::vector<cairnwire::BoardButton> RemoteController::boardButtons()
{
    return buildBoard(s_.model.boardSlots());
}
cairnwire::RemoteStatus RemoteController::remoteStatus()
{
    return buildStatus(s_.model.hostName(), s_.model.statusSnapshot());
}
// An empty Refusal means the request was carried out; otherwise it holds the text for the phone.
Refusal RemoteController::playButton(std::int64_t slot)
{
    return s_.model.playButton(slot);
}
Refusal RemoteController::playEmergencyButton(std::int64_t slot, const std::string& pin)
{
    return s_.model.playEmergencyButton(slot, pin);
}
void RemoteController::stopAll()
{
    s_.model.stopAll();
}
void RemoteController::setHold(bool held)
{
    s_.model.setHold(held);
}
bool RemoteController::go()
{
    return s_.model.go();
}
bool RemoteController::nextStep()
{
    return s_.model.nextStep();
}
SetLiveOutcome RemoteController::setLive(bool live, const std::optional<std::string>& code,
                                         const std::string& phoneName)
{
    // A phone named Lobby reaches the model as "iPhone · Lobby".
    return s_.model.setLive(live, code, "iPhone · " + phoneName);
}

// A clip that can't be prepared is refused with the preparation's own text; one the engine won't
// play gets the general couldNotPlay text.
Refusal RemoteController::playTalkClip(std::span<const std::uint8_t> audio)
{
    auto clip = TalkClip::prepare(audio, s_.tempFolder);
    if (!clip)
        return clip.error();
    if (!s_.engine.playPhoneClip(clip->buffer))
        return RemoteTexts::couldNotPlay;
    return std::nullopt;
}

// The handler moves into the engine, which reports later changes of the talk through it directly.
Refusal RemoteController::startPhoneTalk(LiveStateHandler onState)
{
    if (s_.engine.beginPhoneTalk(std::move(onState)))
        return std::nullopt;
    return RemoteTexts::cannotTalk;
}

void RemoteController::receivePhoneAudio(std::span<const std::uint8_t> pcm)
{
    const auto samples = cairnwire::LiveAudio::decode(pcm);
    s_.engine.receivePhoneAudio(samples);
}

// Probe sound is dropped while a live talk is open, so it reaches the engine only between talks.
void RemoteController::probePhoneAudio(std::span<const std::uint8_t> pcm)
{
    const auto samples = cairnwire::LiveAudio::decode(pcm);
    if (!s_.engine.remoteLiveOpen() && !samples.empty())
        s_.engine.feedProbe(samples);
}

void RemoteController::endPhoneTalk(bool interrupted, const std::optional<std::string>& reason)
{
    s_.engine.endPhoneTalk(interrupted, reason);
}

void RemoteController::log(const std::string& text)
{
    s_.model.operatorLog(text);
}

// The paired phones are kept by the model and looked up by public key; the controller holds no
// list of its own.
std::optional<PairedRemoteRef> RemoteController::findPairedRemote(std::span<const std::uint8_t> publicKey)
{
    return s_.model.findPairedRemote(publicKey);
}
QUuid RemoteController::addPairedRemote(const std::string& name, std::span<const std::uint8_t> publicKey)
{
    return s_.model.addPairedRemote(name, publicKey);
}
void RemoteController::markRemoteSeen(const QUuid& id)
{
    s_.model.markRemoteSeen(id);
}

} // namespace orvane::control
