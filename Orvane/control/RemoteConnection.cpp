/*
 * Runs the computer's side of one phone's connection, from the first frame to the close. Until a
 * session exists, it takes an invite request, a pairing or a hello; the first two are answered and
 * end the connection, while a hello from a paired phone sets up the encrypted session. From then
 * on only sealed boxes are accepted, and dispatch() turns their messages into calls on the hub's
 * actions and sends back results. Live talk also depends on the hub's single live owner, which
 * decides whose audio state the engine's reports change.
 */
#include "Orvane/control/RemoteConnection.h"

#include "CairnWire/RemoteCrypto.h"
#include "Orvane/control/RemoteHub.h"

#include <cmath>
#include <fmt/format.h>

namespace orvane::control {

using cairnwire::RemoteMessage;
using cairnwire::WireFrame;

namespace {
const std::string kStandbyText = "The computer is in Standby. Nothing plays until it goes Live.";
const std::string kNotPairedText =
    "This phone isn't paired with this computer (or was removed). Pair again from the computer.";
const std::string kPairFailedText =
    "The pairing code has expired or was already used. Show a new QR code on the computer.";
const std::string kWrongInviteCodeText =
    "That code is wrong or has expired. Check the code on the computer, or click New Code there.";
const std::string kTalkBusyText = "Can't go live right now (output missing, or already live).";

// Joins several lambdas into one visitor for std::visit. A lambda naming the exact type wins over
// a generic one, so a const auto& case catches just what the others leave.
template <class... F> struct Overload : F... {
    using F::operator()...;
};
} // namespace

RemoteConnection::RemoteConnection(RemoteHub& hub) : hub_(hub)
{
}

std::optional<QUuid> RemoteConnection::remoteID() const
{
    if (auto* e = std::get_if<Established>(&state_))
        return e->remoteID;
    return std::nullopt;
}

// The result has two levels: opened stays absent when there is no session or the frame isn't a
// box, and holds an empty result when a box was there but couldn't be opened. receiveRead() needs
// the difference to choose its rejection text.
RemoteConnection::Read RemoteConnection::read(std::span<const std::uint8_t> data,
                                              const std::shared_ptr<cairnwire::SecureSession>& session)
{
    Read out{WireFrame::decode(data), std::nullopt};
    if (out.frame && session) {
        if (auto* box = std::get_if<WireFrame::Box>(&out.frame->value))
            out.opened = session->open(box->sealed);
    }
    return out;
}

std::shared_ptr<cairnwire::SecureSession> RemoteConnection::session() const
{
    auto* established = std::get_if<Established>(&state_);
    return established ? established->session : nullptr;
}

void RemoteConnection::receive(std::span<const std::uint8_t> data)
{
    receiveRead(read(data, session()));
}

void RemoteConnection::receiveRead(Read read)
{
    auto keep = shared_from_this(); // a handler may end this connection
    auto& frame = read.frame;
    if (!frame) {
        reject("Unreadable message");
        return;
    }
    if (auto* established = std::get_if<Established>(&state_)) {
        if (!std::holds_alternative<WireFrame::Box>(frame->value) || !read.opened) {
            reject("Unexpected message");
            return;
        }
        auto& message = *read.opened;
        if (!message) {
            reject("Rejected a message that failed authentication");
            return;
        }
        dispatch(*message, established->name);
        return;
    }
    // A closed connection still answers late frames with a rejection, but never begins a new
    // handshake.
    if (isClosed()) {
        reject("Unexpected message");
        return;
    }
    // Before the session exists, just these three frames are valid. A sealed box falls to the last
    // case, as there is no key to open it with.
    std::visit(Overload{
                   [&](const WireFrame::InviteRequest& r) { handleInviteRequest(r); },
                   [&](const WireFrame::Hello& h) { handleHello(h); },
                   [&](const WireFrame::Pair& p) { handlePair(p); },
                   [&](const auto&) { reject("Unexpected message"); },
               },
               frame->value);
}

void RemoteConnection::reject(const std::string& reason)
{
    // Sent before close(), because closing takes away the route to the phone; over the relay it
    // removes the peer's entry.
    send(WireFrame{WireFrame::Rejected{reason}});
    close();
    state_ = Closed{};
    // A live talk stays owned until the transport reports the end, which ends it.
    hub_.pruneClosed();
}

// Ends a connection whose answer has already been sent. Since the state becomes Closed, a phone
// that has just paired or fetched an invite must open a new connection for its hello.
void RemoteConnection::finish()
{
    close();
    state_ = Closed{};
}

void RemoteConnection::handlePair(const WireFrame::Pair& pair)
{
    const bool ok = hub_.completePairing(pair.phoneKey, pair.phoneName, pair.proof, hub_.clock().now());
    send(WireFrame{WireFrame::Paired{ok, ok ? std::nullopt : std::optional<std::string>(kPairFailedText)}});
    finish();
}

void RemoteConnection::handleInviteRequest(const WireFrame::InviteRequest& request)
{
    auto invite = hub_.inviteForCode(request.code, hub_.clock().now());
    if (invite)
        send(WireFrame{WireFrame::Invite{invite->url(), std::nullopt}});
    else
        send(WireFrame{WireFrame::Invite{std::nullopt, kWrongInviteCodeText}});
    finish();
}

void RemoteConnection::handleHello(const WireFrame::Hello& hello)
{
    auto* store = hub_.store();
    // A missing store counts as an unknown phone, so it gets the same "not paired" answer. Past
    // the check below, store is therefore known to be set.
    auto found = store ? store->findPairedRemote(hello.phoneKey) : std::nullopt;
    if (!found) {
        send(WireFrame{WireFrame::Rejected{kNotPairedText}});
        finish();
        return;
    }
    // A new key pair is made for every hello and mixed with the stored identity and both of the
    // phone's keys, so sessions don't share this key.
    auto ephemeral = cairnwire::PrivateKey::generate();
    auto session = cairnwire::SecureSession::create(cairnwire::SecureSession::Role::mac, hub_.identity(),
                                                    hello.phoneKey, ephemeral, hello.ephemeral);
    if (!session) {
        reject("Bad key");
        return;
    }
    // The state must be set before the board is sent, because sendSealed() drops messages while no
    // session is established.
    state_ = Established{std::shared_ptr<cairnwire::SecureSession>(std::move(*session)), found->id, found->name};
    store->markRemoteSeen(found->id);
    // The welcome goes out unsealed and ahead of any box: it carries the public key the phone
    // needs to build its side of the session.
    send(WireFrame{WireFrame::Welcome{ephemeral.publicKey()}});
    sendBoardAndStatus();
    hub_.pruneClosed();
}

void RemoteConnection::sendSealed(const RemoteMessage& message)
{
    auto* established = std::get_if<Established>(&state_);
    if (!established)
        return;
    // The shared copy keeps the session alive through sealing and sending, even if the state is
    // replaced meanwhile. A message that can't be sealed is dropped silently.
    auto session = established->session;
    auto box = session->seal(message);
    if (box)
        send(*box);
}

// The message doubles as the verdict: absent means success, while any text, even an empty one,
// means refused. This matches the refusals returned by the actions, which can be passed on as they
// are.
void RemoteConnection::sendResult(const QUuid& requestID, const std::optional<std::string>& message)
{
    sendSealed(RemoteMessage{RemoteMessage::Result{requestID, !message.has_value(), message}});
}

void RemoteConnection::sendBoardAndStatus()
{
    auto* actions = hub_.actions();
    if (!actions)
        return;
    sendSealed(RemoteMessage{RemoteMessage::Board{actions->boardButtons()}});
    sendSealed(RemoteMessage{RemoteMessage::Status{actions->remoteStatus()}});
}

void RemoteConnection::logLine(const std::string& name, const std::string& action, const std::string& detail)
{
    if (auto* actions = hub_.actions())
        actions->log("Remote: " + name + action + " " + detail);
}

void RemoteConnection::liveStateChanged(bool open, const std::optional<std::string>& reason)
{
    // Only the connection that owns the engine's phone talk hears its reports.
    if (hub_.liveOwner().get() != this)
        return;
    isLive = open;
    isProbing = false;
    // A closed talk frees the owner's place, so another phone can start. The phone still gets the
    // report below, since sending depends on the session and not on ownership.
    if (!open)
        hub_.releaseLiveOwner(this);
    sendSealed(RemoteMessage{RemoteMessage::LiveState{open, reason}});
}

void RemoteConnection::dispatch(const RemoteMessage& message, const std::string& name)
{
    auto* actions = hub_.actions();
    if (!actions)
        return;
    // Read once per message, so the check and the answer agree. orStandby() sends the refusal
    // itself, and its callers just return when it gives false. Stop All, GO, NEXT, live stop,
    // pings, board requests and changes of the Live state don't go through this check.
    const bool live = actions->isMacLive();
    auto orStandby = [&](const QUuid& requestID) {
        if (!live)
            sendResult(requestID, kStandbyText);
        return live;
    };
    std::visit(
        Overload{
            [&](const RemoteMessage::Status&) {},
            [&](const RemoteMessage::Board&) {},
            [&](const RemoteMessage::Result&) {},
            [&](const RemoteMessage::Pong&) {},
            [&](const RemoteMessage::LiveState&) {},
            [&](const RemoteMessage::Play& m) {
                if (!orStandby(m.requestID))
                    return;
                auto refusal = actions->playButton(m.slot);
                logLine(name, fmt::format(" pressed {}", m.slot), refusal.value_or("played"));
                sendResult(m.requestID, refusal);
            },
            [&](const RemoteMessage::PlayEmergency& m) {
                if (!orStandby(m.requestID))
                    return;
                auto refusal = actions->playEmergencyButton(m.slot, m.pin);
                logLine(name, fmt::format(" pressed {} with the Emergency PIN", m.slot), refusal.value_or("played"));
                sendResult(m.requestID, refusal);
            },
            [&](const RemoteMessage::StopAll& m) {
                actions->stopAll();
                logLine(name, " pressed Stop All", "");
                sendResult(m.requestID, std::nullopt);
            },
            [&](const RemoteMessage::Hold& m) {
                if (!live) {
                    sendResult(m.requestID, std::string("The computer is in Standby."));
                    return;
                }
                actions->setHold(m.hold);
                logLine(name, m.hold ? " held the schedule" : " resumed the schedule", "");
                sendResult(m.requestID, std::nullopt);
            },
            [&](const RemoteMessage::TalkClip& m) {
                if (!orStandby(m.requestID))
                    return;
                auto refusal = actions->playTalkClip(m.audio);
                // Whole kilobytes, rounded down: 2,000 bytes are logged as "1 KB" and 1,000 bytes
                // as "0 KB".
                logLine(name, " sent a live clip", refusal.value_or(fmt::format("{} KB", m.audio.size() / 1024)));
                sendResult(m.requestID, refusal);
            },
            [&](const RemoteMessage::Ping& m) { sendSealed(RemoteMessage{RemoteMessage::Pong{m.sentAt}}); },
            [&](const RemoteMessage::LiveStart& m) {
                if (!orStandby(m.requestID))
                    return;
                handleLiveStart(m.requestID, name);
            },
            [&](const RemoteMessage::LiveAudio& m) { handleLiveAudio(m); },
            [&](const RemoteMessage::LiveStop&) {
                // The owner stays until the engine reports the talk closed.
                if (isLive && hub_.liveOwner().get() == this)
                    actions->endPhoneTalk(false, std::nullopt);
                // Cleared without waiting for the engine, so audio that still arrives after the
                // stop is dropped by handleLiveAudio().
                isLive = false;
                isProbing = false;
            },
            [&](const RemoteMessage::Go& m) {
                const bool ok = actions->go();
                const std::optional<std::string> refusal =
                    ok ? std::nullopt : std::optional<std::string>("Nothing is waiting for GO.");
                logLine(name, " pressed GO", refusal.value_or(""));
                sendResult(m.requestID, refusal);
            },
            [&](const RemoteMessage::NextStep& m) {
                const bool ok = actions->nextStep();
                const std::optional<std::string> refusal =
                    ok ? std::nullopt : std::optional<std::string>("No sequence is playing.");
                logLine(name, " pressed NEXT", refusal.value_or(""));
                sendResult(m.requestID, refusal);
            },
            [&](const RemoteMessage::SetLive& m) { handleSetLive(m, name); },
            [&](const RemoteMessage::RequestBoard&) { sendBoardAndStatus(); },
        },
        message.value);
}

void RemoteConnection::handleLiveStart(const QUuid& requestID, const std::string& name)
{
    auto* actions = hub_.actions();
    // A second start from the phone that already owns the talk passes this check, as does one
    // where the owner is neither live nor probing.
    auto owner = hub_.liveOwner();
    // The engine carries one phone's talk: another connection's open or starting talk wins.
    if (owner && owner.get() != this && (owner->isLive || owner->isProbing)) {
        logLine(name, " went live", kTalkBusyText);
        sendResult(requestID, kTalkBusyText);
        return;
    }
    // Each talk numbers its audio anew, and only numbers above this one are accepted, so the first
    // block must carry at least 1.
    lastLiveSeq = 0;
    // Ownership is taken before the engine is asked, because the engine may report while
    // startPhoneTalk() is still running, and liveStateChanged() ignores reports to a connection
    // that isn't the owner. A refusal gives the place back.
    hub_.setLiveOwner(shared_from_this());
    // Weak, so the engine's stored callback doesn't keep a finished connection alive; its later
    // reports then go nowhere.
    std::weak_ptr<RemoteConnection> weak = weak_from_this();
    auto refusal = actions->startPhoneTalk([weak](bool open, std::optional<std::string> reason) {
        if (auto self = weak.lock())
            self->liveStateChanged(open, reason);
    });
    if (refusal)
        hub_.releaseLiveOwner(this);
    else if (!isLive)
        isProbing = true;
    logLine(name, " went live", refusal.value_or(""));
    sendResult(requestID, refusal);
}

void RemoteConnection::handleLiveAudio(const RemoteMessage::LiveAudio& audio)
{
    if (!isLive && !isProbing)
        return;
    // Numbers must rise but may have gaps: after 7, a repeated 7 or a late 5 is dropped, while 9
    // is taken without waiting for 8. An oversized block is dropped without moving the count.
    if (audio.seq <= lastLiveSeq || audio.pcm.size() > kMaxLiveAudioBytes)
        return;
    lastLiveSeq = audio.seq;
    // The actions pointer isn't tested again, because dispatch() returns early when there is none.
    if (isLive)
        hub_.actions()->receivePhoneAudio(audio.pcm);
    else
        hub_.actions()->probePhoneAudio(audio.pcm);
}

void RemoteConnection::handleSetLive(const RemoteMessage::SetLive& request, const std::string& name)
{
    auto* established = std::get_if<Established>(&state_);
    if (!established)
        return;
    // Copied out of the state, because the id is used again after setLive() and shouldn't depend
    // on the state staying as it was.
    const QUuid id = established->remoteID;
    auto* actions = hub_.actions();
    const auto now = hub_.clock().now();
    if (!request.live) {
        // Checked before setLive(), so while a phone is locked out even a right code isn't tried.
        // The seconds left are rounded up to minutes: 61 s reads as 2 min, and 20 s as 1 min,
        // never 0.
        if (auto left = hub_.standbyGuard.check(id, now)) {
            const auto minutes = static_cast<long long>(std::ceil(*left / 60.0));
            sendResult(request.requestID, fmt::format("Too many wrong codes. Try again in {} min.", minutes));
            return;
        }
    }
    const SetLiveOutcome outcome = actions->setLive(request.live, request.code, name);
    // Only Standby requests are counted: a Go Live (which succeeds at once while Live) must
    // not wipe a phone's wrong-code count and reopen the guessing.
    if (!request.live)
        hub_.standbyGuard.record(outcome, id, now);
    switch (outcome.kind) {
    case SetLiveOutcome::Kind::ok:
        sendResult(request.requestID, std::nullopt);
        break;
    case SetLiveOutcome::Kind::wrongCode:
        sendResult(request.requestID,
                   hub_.standbyGuard.check(id, now) ? "That's not the setup code. Too many tries: wait 5 minutes."
                                                    : "That's not the setup code.");
        break;
    case SetLiveOutcome::Kind::failed:
        sendResult(request.requestID, outcome.message);
        break;
    }
    // Sent after success and failure alike, so the phone shows the computer's real state even when
    // its request was refused. The lockout answer above returns before this.
    sendSealed(RemoteMessage{RemoteMessage::Status{actions->remoteStatus()}});
}

} // namespace orvane::control
