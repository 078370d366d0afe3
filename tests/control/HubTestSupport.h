/*
 * Lets a test play both sides around the remote hub without a network or a real application.
 * FakeActions and FakeStore stand behind the hub, noting what it asks and answering from fields
 * the test sets. Phone makes the frames a phone would send: hello() first, then welcome() with the
 * computer's reply, and only then sealed() and open(), which need the session. attach() puts a
 * Wire in place of the transport, so the hub's replies can be read from sent and handed back to
 * Phone.
 */
#pragma once
// Fakes for the remote hub's two interfaces, a recording transport, and the phone's end of
// the protocol built from CairnWire.

#include "CairnWire/PairingInvite.h"
#include "CairnWire/RemoteCrypto.h"
#include "CairnWire/SecureSession.h"
#include "CairnWire/WireFrame.h"
#include "Orvane/control/RemoteHub.h"

#include <QUuid>

#include <memory>
#include <string>
#include <vector>

namespace orvane::control::test {

// The id a phone gives its request, in the tests that send one.
inline const QUuid kRequest = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));

using cairnwire::Bytes;
using cairnwire::RemoteMessage;
using cairnwire::WireFrame;

class FakeActions final : public RemoteActions {
public:
    bool live = true;
    std::vector<std::string> calls; // what was asked, in order
    std::vector<std::string> logs;
    // Left as it is, this means no refusal. Ordinary and emergency buttons share it, so setting it
    // turns both down.
    Refusal playRefusal;
    Refusal talkRefusal;
    bool goResult = true;
    bool nextResult = true;
    SetLiveOutcome setLiveOutcome = SetLiveOutcome::ok();
    // Callbacks of the talks that were accepted, kept so that a test can report a change of live
    // state to the hub.
    std::vector<LiveStateHandler> talkHandlers;
    std::vector<std::size_t> liveFrames;  // sizes of audio handed on while live
    std::vector<std::size_t> probeFrames; // sizes handed on while probing
    // One entry for each ended talk, nullopt when no reason came; the line in calls tells only
    // whether it was interrupted.
    std::vector<std::optional<std::string>> endedTalks;

    bool isMacLive() const override { return live; }
    std::vector<cairnwire::BoardButton> boardButtons() override { return {{3, "Lost child", 12.5, "Ding"}}; }
    cairnwire::RemoteStatus remoteStatus() override
    {
        cairnwire::RemoteStatus s;
        s.macName = "Desk";
        s.armed = live;
        return s;
    }
    // The comma operator runs note() first and then yields playRefusal, so a refused call is
    // recorded too. The methods below use the same form.
    Refusal playButton(std::int64_t slot) override { return note("play " + std::to_string(slot)), playRefusal; }
    Refusal playEmergencyButton(std::int64_t slot, const std::string& pin) override
    {
        return note("emergency " + std::to_string(slot) + " " + pin), playRefusal;
    }
    void stopAll() override { note("stopAll"); }
    void setHold(bool held) override { note(held ? "hold" : "resume"); }
    bool go() override { return note("go"), goResult; }
    bool nextStep() override { return note("next"), nextResult; }
    SetLiveOutcome setLive(bool l, const std::optional<std::string>& code, const std::string& name) override
    {
        // A missing code is written as "-": going live without one for Anna gives "live - Anna".
        note(std::string(l ? "live " : "standby ") + code.value_or("-") + " " + name);
        return setLiveOutcome;
    }
    Refusal playTalkClip(std::span<const std::uint8_t> audio) override
    {
        return note("clip " + std::to_string(audio.size())), talkRefusal;
    }
    Refusal startPhoneTalk(LiveStateHandler onState) override
    {
        note("startTalk");
        // A refused talk keeps no handler, so talkHandlers counts the accepted talks while calls
        // counts the attempts.
        if (!talkRefusal)
            talkHandlers.push_back(std::move(onState));
        return talkRefusal;
    }
    // Only the size is kept, and calls is left alone, so a stream of audio does not crowd out the
    // commands there.
    void receivePhoneAudio(std::span<const std::uint8_t> pcm) override { liveFrames.push_back(pcm.size()); }
    void probePhoneAudio(std::span<const std::uint8_t> pcm) override { probeFrames.push_back(pcm.size()); }
    void endPhoneTalk(bool interrupted, const std::optional<std::string>& reason) override
    {
        note(interrupted ? "endTalk interrupted" : "endTalk");
        endedTalks.push_back(reason);
    }
    void log(const std::string& text) override { logs.push_back(text); }

private:
    void note(std::string what) { calls.push_back(std::move(what)); }
};

// Remembers paired phones in memory. A test can fill rows itself to start with a phone already
// paired, or read them to see what the hub added.
class FakeStore final : public PairedRemoteStore {
public:
    struct Row {
        QUuid id;
        std::string name;
        Bytes key;
    };
    std::vector<Row> rows;
    // Ids in the order they were marked, repeats included; they are not checked against rows.
    std::vector<QUuid> seen;

    // Compares the full key bytes and returns the first match, so the name plays no part in
    // recognising a phone.
    std::optional<PairedRemoteRef> findPairedRemote(std::span<const std::uint8_t> key) override
    {
        for (const auto& r : rows)
            if (std::ranges::equal(r.key, key))
                return PairedRemoteRef{r.id, r.name};
        return std::nullopt;
    }
    // Does not look for the key first: adding the same one twice makes two rows with different
    // ids, and a search finds the earlier.
    QUuid addPairedRemote(const std::string& name, std::span<const std::uint8_t> key) override
    {
        rows.push_back({QUuid::createUuid(), name, Bytes(key.begin(), key.end())});
        return rows.back().id;
    }
    void markRemoteSeen(const QUuid& id) override { seen.push_back(id); }
};

// The phone's end: its keys, the handshake and its own session.
struct Phone {
    std::string name = "Anna";
    cairnwire::PrivateKey key = cairnwire::PrivateKey::generate();
    // Empty until hello() runs; welcome() needs the private half that belongs to the hello being
    // answered.
    std::optional<cairnwire::PrivateKey> ephemeral;
    std::unique_ptr<cairnwire::SecureSession> session;

    // Makes a new ephemeral key each time, so a welcome must answer the latest hello; one meant
    // for an earlier hello would no longer fit. The long-term key stays the same.
    Bytes hello()
    {
        ephemeral = cairnwire::PrivateKey::generate();
        return WireFrame{WireFrame::Hello{key.publicKey(), ephemeral->publicKey()}}.encoded().value();
    }
    Bytes pair(const cairnwire::PairingInvite& invite, std::string sentName = {}) const
    {
        if (sentName.empty())
            sentName = name;
        // The proof covers the very name that goes into the frame, so sentName has to be settled
        // before this line.
        auto proof = cairnwire::RemoteCrypto::proof(invite.token, key.publicKey(), sentName);
        return WireFrame{WireFrame::Pair{key.publicKey(), sentName, proof}}.encoded().value();
    }
    static Bytes inviteRequest(const std::string& code)
    {
        return WireFrame{WireFrame::InviteRequest{code}}.encoded().value();
    }
    // Takes the computer's welcome; true when the session is made.
    bool welcome(const WireFrame& frame, const Bytes& macKey)
    {
        // Another kind of frame, or a welcome before any hello(), gives false and leaves an
        // existing session as it was.
        auto* w = std::get_if<WireFrame::Welcome>(&frame.value);
        if (!w || !ephemeral)
            return false;
        // macKey is the computer's long-term public key, known to the caller beforehand; the frame
        // brings only the ephemeral one.
        auto made = cairnwire::SecureSession::create(cairnwire::SecureSession::Role::phone, key, macKey, *ephemeral,
                                                     w->ephemeral);
        if (!made)
            return false;
        session = std::move(*made);
        return true;
    }
    // Needs a session, so welcome() must have returned true first; unlike open(), it does not
    // check.
    Bytes sealed(const RemoteMessage& message) { return session->seal(message).value().encoded().value(); }
    // Gives nullopt for a frame that is not a box, for a missing session and for a box the session
    // cannot open, so a test cannot tell these apart by the result.
    std::optional<RemoteMessage> open(const WireFrame& frame)
    {
        auto* box = std::get_if<WireFrame::Box>(&frame.value);
        if (!box || !session)
            return std::nullopt;
        auto m = session->open(box->sealed);
        return m ? std::optional<RemoteMessage>(*m) : std::nullopt;
    }
};

// What a transport saw of one connection.
struct Wire {
    std::vector<WireFrame> sent;
    int closes = 0;
};

// Replaces the connection's send and close. Both callbacks share ownership of the Wire, so it
// outlives the test's own pointer if the connection still holds them. Closing is only counted,
// which lets a test notice a second close.
inline std::shared_ptr<Wire> attach(const std::shared_ptr<RemoteConnection>& connection)
{
    auto wire = std::make_shared<Wire>();
    connection->send = [wire](const WireFrame& f) { wire->sent.push_back(f); };
    connection->close = [wire] { wire->closes += 1; };
    return wire;
}

} // namespace orvane::control::test
