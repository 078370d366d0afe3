// The remote hub and its connections on a fake clock, with fake actions, store and transport.

#include "HubTestSupport.h"

#include "CairnWire/PairingCode.h"

#include <gtest/gtest.h>

#include <chrono>

namespace orvane::control::test {
namespace {

using namespace std::chrono_literals;

// The answer to requests that would put sound out. Holding the schedule in Standby has a shorter
// sentence of its own.
const std::string kStandby = "The computer is in Standby. Nothing plays until it goes Live.";

class HubTest : public ::testing::Test {
protected:
    FakeClock clock{TimePoint{} + 1'000'000s};
    FakeActions actions;
    FakeStore store;
    RemoteHub hub{cairnwire::PrivateKey::generate(), &actions, &store, clock};
    std::vector<std::pair<std::string, std::string>> events;

    HubTest()
    {
        // Collects what the hub reports itself, here pairings and wrong codes, as title and
        // detail. Lines about a phone's requests go to actions.logs instead.
        hub.onLog = [this](const std::string& t, const std::string& d) { events.emplace_back(t, d); };
    }

    // A connection together with the wire that records what it sends. last() needs at least one
    // frame on the wire.
    struct Link {
        std::shared_ptr<RemoteConnection> connection;
        std::shared_ptr<Wire> wire;
        void receive(const Bytes& bytes) { connection->receive(bytes); }
        const WireFrame& last() const { return wire->sent.back(); }
    };

    // Gives a connection that has seen no frame yet, so it is neither paired nor established.
    Link open()
    {
        auto c = hub.makeConnection();
        return {c, attach(c)};
    }

    // Makes an invite pending in the hub, replacing an earlier one. The token is the same on each
    // call, so a used invite fails because the hub has dropped it, not because its token differs
    // from a later one.
    cairnwire::PairingInvite offer(std::string code = "ABCD2345")
    {
        cairnwire::PairingInvite invite;
        invite.macName = "Desk";
        invite.serviceName = "Orvane on Desk";
        invite.port = 4711;
        invite.macKey = hub.identity().publicKey();
        invite.token = Bytes(16, 7);
        hub.offerInvite(invite, code);
        return invite;
    }

    void storePhone(Phone& phone) { store.rows.push_back({QUuid::createUuid(), phone.name, phone.key.publicKey()}); }

    // A paired phone with an established connection; its handshake frames are cleared.
    Link establish(Phone& phone)
    {
        // Adds a row only when the key is unknown, so calling this twice with one phone gives two
        // connections under one stored id.
        if (!store.findPairedRemote(phone.key.publicKey()))
            storePhone(phone);
        auto link = open();
        link.receive(phone.hello());
        // The phone must take in the welcome before the wire is cleared, because its session comes
        // from it. EXPECT rather than ASSERT, since ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(phone.welcome(link.wire->sent.at(0), hub.identity().publicKey()));
        link.wire->sent.clear();
        return link;
    }

    // The messages the phone can open from what was sent to it.
    std::vector<RemoteMessage> opened(Phone& phone, const Link& link)
    {
        // Frames the phone cannot open are skipped. The wire is cleared afterwards, so each call
        // returns just what was sent since the one before.
        std::vector<RemoteMessage> out;
        for (const auto& f : link.wire->sent)
            if (auto m = phone.open(f))
                out.push_back(*m);
        link.wire->sent.clear();
        return out;
    }

    // Takes the last result if there are several, and nothing if there is none. The other messages
    // on the wire are used up with it.
    std::optional<RemoteMessage::Result> lastResult(Phone& phone, const Link& link)
    {
        std::optional<RemoteMessage::Result> result;
        for (const auto& m : opened(phone, link))
            if (auto* r = std::get_if<RemoteMessage::Result>(&m.value))
                result = *r;
        return result;
    }
};

// Returns a placeholder for other kinds of frame, so a failed comparison shows readable text
// instead of a null access.
std::string rejection(const WireFrame& frame)
{
    auto* r = std::get_if<WireFrame::Rejected>(&frame.value);
    return r ? r->reason : "(no rejection)";
}

TEST_F(HubTest, HandshakeSendsWelcomeThenSealedBoardThenStatus)
{
    Phone phone;
    storePhone(phone);
    auto link = open();
    link.receive(phone.hello());
    // The welcome has to come first: the phone cannot open the sealed board and status until it
    // has its session from it.
    ASSERT_EQ(link.wire->sent.size(), 3u);
    ASSERT_TRUE(phone.welcome(link.wire->sent[0], hub.identity().publicKey()));
    auto board = phone.open(link.wire->sent[1]);
    auto status = phone.open(link.wire->sent[2]);
    ASSERT_TRUE(board && status);
    EXPECT_EQ(std::get<RemoteMessage::Board>(board->value).buttons.at(0).title, "Lost child");
    EXPECT_EQ(std::get<RemoteMessage::Status>(status->value).status.macName, "Desk");
    EXPECT_TRUE(link.connection->isEstablished());
    // A successful handshake marks the phone as seen once, under its stored id.
    EXPECT_EQ(store.seen, std::vector<QUuid>{store.rows[0].id});
    EXPECT_TRUE(actions.logs.empty());
    EXPECT_EQ(link.wire->closes, 0);
}

// Every refused frame ends the connection with its reason, whatever state it was in.
TEST_F(HubTest, RefusedFramesCloseTheConnection)
{
    Phone phone;
    const Bytes garbage = {'{', 'x'};
    // The connection and the bytes are functions, not values, because they have to be made inside
    // the loop, after the store has been emptied for that case.
    struct Case {
        const char* name;
        std::function<Link()> setUp;
        std::function<Bytes(const Link&)> bytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"box on a new connection", [&] { return open(); },
         [&](const Link&) { return WireFrame{WireFrame::Box{Bytes(40, 1)}}.encoded().value(); }, "Unexpected message"},
        {"hello on an established one", [&] { return establish(phone); }, [&](const Link&) { return phone.hello(); },
         "Unexpected message"},
        {"unreadable on a new one", [&] { return open(); }, [&](const Link&) { return garbage; }, "Unreadable message"},
        {"unreadable on an established one", [&] { return establish(phone); }, [&](const Link&) { return garbage; },
         "Unreadable message"},
        {"a changed byte", [&] { return establish(phone); },
         [&](const Link&) {
             // Flips one bit in the last sealed byte. The frame still parses, so the refusal must
             // come from the authentication.
             auto sealed = phone.session->seal(RemoteMessage{RemoteMessage::Go{kRequest}}).value();
             std::get<WireFrame::Box>(sealed.value).sealed.back() ^= 1;
             return sealed.encoded().value();
         },
         "Rejected a message that failed authentication"},
        {"a replayed box", [&] { return establish(phone); },
         [&](const Link& link) {
             // The first delivery is genuine and gets its answer, which is cleared away. The same
             // bytes are then returned for the loop to deliver a second time, and that must fail.
             auto bytes = phone.sealed(RemoteMessage{RemoteMessage::Go{kRequest}});
             link.connection->receive(bytes);
             link.wire->sent.clear();
             return bytes;
         },
         "Rejected a message that failed authentication"},
        {"a short ephemeral key", [&] { return open(); },
         [&](const Link&) {
             // The phone is stored first, so that its five-byte ephemeral key is the one thing
             // wrong with this hello.
             storePhone(phone);
             return WireFrame{WireFrame::Hello{phone.key.publicKey(), Bytes(5, 1)}}.encoded().value();
         },
         "Bad key"},
        {"an unpaired key", [&] { return open(); }, [&](const Link&) { return Phone{}.hello(); },
         "This phone isn't paired with this computer (or was removed). Pair again from the computer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Phones stored by earlier cases must not leak into this one; establish() adds the row
        // again where it is needed.
        store.rows.clear();
        auto link = c.setUp();
        const Bytes bytes = c.bytes(link);
        // Taken after the bytes are made, because the replay case has already had one genuine GO
        // carried out by then.
        const auto goCalls = std::ranges::count(actions.calls, "go");
        link.receive(bytes);
        ASSERT_FALSE(link.wire->sent.empty());
        EXPECT_EQ(rejection(link.last()), c.reason);
        // The phone must get the reason before the wire closes, so the rejection is checked as the
        // last frame sent.
        EXPECT_GE(link.wire->closes, 1);
        EXPECT_TRUE(link.connection->isClosed());
        EXPECT_EQ(std::ranges::count(actions.calls, "go"), goCalls) << "nothing of a refused box is acted on";
        // A closed connection refuses anything further and leaves the hub at the next prune.
        hub.pruneClosed();
        // Closing does not promise that the hub has let go of the connection; pruneClosed() is
        // what guarantees it.
        EXPECT_TRUE(std::ranges::find(hub.connections(), link.connection) == hub.connections().end());
        link.wire->sent.clear();
        // A hello that might be valid on a new connection gets the same refusal here, so a phone
        // has to connect again.
        link.receive(phone.hello());
        EXPECT_EQ(rejection(link.last()), "Unexpected message");
    }
}

TEST_F(HubTest, PairingSucceedsOnceAndKeepsAStoredPhone)
{
    Phone phone;
    auto invite = offer();
    auto first = open();
    first.receive(phone.pair(invite));
    // Pairing answers and then closes. It does not turn into a session: the phone opens a new
    // connection and says hello there.
    EXPECT_EQ(std::get<WireFrame::Paired>(first.last().value), (WireFrame::Paired{true, std::nullopt}));
    EXPECT_EQ(first.wire->closes, 1);
    EXPECT_TRUE(first.connection->isClosed());
    ASSERT_EQ(store.rows.size(), 1u);
    EXPECT_EQ(store.rows[0].name, "Anna");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0],
              std::make_pair(std::string("Remote paired: Anna"),
                             cairnwire::RemoteCrypto::fingerprint(phone.key.publicKey())));
    // One success uses up the invite and its typed code together.
    EXPECT_FALSE(hub.pendingInvite() || hub.pendingCode());

    const std::string failed = "The pairing code has expired or was already used. Show a new QR code on the computer.";
    auto again = open();
    // The proof is as good as before, but nothing is pending any more.
    again.receive(phone.pair(invite));
    EXPECT_EQ(std::get<WireFrame::Paired>(again.last().value), (WireFrame::Paired{false, failed}));

    // The same key paired again from a new invite keeps its row and its name.
    auto second = offer();
    // The same key under another name. Phones are told apart by key, so no second row appears and
    // the stored name wins over the one sent.
    Phone renamed = {"Bob", phone.key};
    open().receive(renamed.pair(second));
    ASSERT_EQ(store.rows.size(), 1u);
    EXPECT_EQ(store.rows[0].name, "Anna");
}

TEST_F(HubTest, PairingRefusesWrongProofsAndExpiredInvites)
{
    Phone phone;
    auto invite = offer();
    // Differs from the real invite in its token alone, so the proof made from it cannot match.
    auto forged = invite;
    forged.token = Bytes(16, 8);
    auto link = open();
    link.receive(phone.pair(forged));
    EXPECT_FALSE(std::get<WireFrame::Paired>(link.last().value).ok);
    EXPECT_TRUE(hub.pendingInvite().has_value()) << "a failed proof leaves the invite";
    EXPECT_EQ(hub.wrongCodes(), 0) << "a failed proof is not a wrong code";

    // The limit is exact: at 300 s the invite no longer counts. The proof below uses the right
    // token, so age is the one ground for refusing it.
    clock.advance(300s);
    auto late = open();
    late.receive(phone.pair(invite));
    EXPECT_FALSE(std::get<WireFrame::Paired>(late.last().value).ok);
    EXPECT_TRUE(store.rows.empty());
}

TEST_F(HubTest, PeerNameIsCleanedBeforeTheStoreAndTheLog)
{
    Phone phone;
    // Holds an escape character, a line break and a right-to-left override, which could garble a
    // log or list, and is longer than a name may be.
    const std::string sent = "Ev\x1b[2Jil\nPh\u202Eone" + std::string(200, 'x');
    open().receive(phone.pair(offer(), sent));
    ASSERT_EQ(store.rows.size(), 1u);
    // The three control characters go, but the printable "[2J" behind the escape stays. That
    // leaves 12 characters, and 52 of the 200 x's fill the name up to its limit of 64.
    const std::string expected = "Ev[2JilPhone" + std::string(64 - 12, 'x');
    EXPECT_EQ(store.rows[0].name, expected);
    EXPECT_EQ(events.at(0).first, "Remote paired: " + expected);
    // Cleaning must not harm ordinary names: accented letters and a curly apostrophe stay.
    EXPECT_EQ(RemoteHub::cleanPhoneName("Zoë’s phone"), "Zoë’s phone");
}

TEST_F(HubTest, TypedCodesAreCountedAndTheFifthWrongOneEndsTheInvite)
{
    auto invite = offer("ABCD2345");
    // Each try needs a connection of its own, because the hub closes it after one answer, right or
    // wrong.
    auto ask = [&](const std::string& code) {
        auto link = open();
        link.receive(Phone::inviteRequest(code));
        EXPECT_EQ(link.wire->closes, 1);
        return std::get<WireFrame::Invite>(link.last().value);
    };
    const std::string refusal =
        "That code is wrong or has expired. Check the code on the computer, or click New Code there.";
    // The tries come over four separate connections, so the count must belong to the invite and
    // not to a connection.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ask("ZZZZ-ZZZZ"), (WireFrame::Invite{std::nullopt, refusal}));
    // Lower case and the dash are accepted. A right answer neither uses up the invite nor resets
    // the count: the next wrong code is still the fifth.
    EXPECT_EQ(ask("abcd-2345"), (WireFrame::Invite{invite.url(), std::nullopt})) << "normalized, and still pending";
    EXPECT_EQ(ask("ZZZZZZZZ").reason, refusal);
    EXPECT_FALSE(hub.pendingInvite() || hub.pendingCode());
    // The right code comes too late now. It adds no sixth entry to the log, as the list below
    // shows.
    EXPECT_EQ(ask("ABCD2345").url, std::nullopt);
    std::vector<std::string> details;
    for (const auto& [title, detail] : events) {
        EXPECT_EQ(title, "Remote pairing: wrong code typed");
        details.push_back(detail);
    }
    EXPECT_EQ(details, (std::vector<std::string>{"1 of 5", "2 of 5", "3 of 5", "4 of 5", "5 of 5"}));

    // After expiry nothing is counted.
    offer("ABCD2345");
    clock.advance(300s);
    // At exactly 300 s the right code is refused as well.
    EXPECT_EQ(ask("ABCD2345").url, std::nullopt);
    EXPECT_EQ(ask("WRONGWRO").url, std::nullopt);
    // Guessing at an expired invite costs nothing, and the five wrong tries against the earlier
    // invite have not been carried over.
    EXPECT_EQ(hub.wrongCodes(), 0);
}

// Each request in Live and in Standby: what is called, what the phone gets, what is logged.
TEST_F(HubTest, DispatchAnswersAndLogsEachRequest)
{
    // One request and all it may cause. An empty calls list means the actions must not be asked,
    // and an absent log means no line may be written.
    struct Case {
        const char* name;
        RemoteMessage message;
        bool live;
        std::vector<std::string> calls;
        std::optional<std::string> answer; // absent: ok
        std::optional<std::string> log;
    };
    const Bytes clip(5000, 1);
    // Requests that make sound or hold the schedule are stopped in Standby, uncalled and unlogged.
    // Stop All, GO and NEXT go through in both modes. A log line is the name, the deed and the
    // outcome, so an empty outcome leaves a trailing space. The clip's 5000 bytes are logged as 4
    // KB, since 5000 / 1024 is 4.88 and is rounded down.
    const std::vector<Case> cases = {
        {"play live", {RemoteMessage::Play{3, kRequest}}, true, {"play 3"}, {}, "Remote: Anna pressed 3 played"},
        {"play standby", {RemoteMessage::Play{3, kRequest}}, false, {}, kStandby, {}},
        {"emergency live",
         {RemoteMessage::PlayEmergency{4, "1234", kRequest}},
         true,
         {"emergency 4 1234"},
         {},
         "Remote: Anna pressed 4 with the Emergency PIN played"},
        {"emergency standby", {RemoteMessage::PlayEmergency{4, "1234", kRequest}}, false, {}, kStandby, {}},
        {"stop all standby",
         {RemoteMessage::StopAll{kRequest}},
         false,
         {"stopAll"},
         {},
         "Remote: Anna pressed Stop All "},
        {"hold live", {RemoteMessage::Hold{true, kRequest}}, true, {"hold"}, {}, "Remote: Anna held the schedule "},
        {"resume live",
         {RemoteMessage::Hold{false, kRequest}},
         true,
         {"resume"},
         {},
         "Remote: Anna resumed the schedule "},
        {"hold standby", {RemoteMessage::Hold{true, kRequest}}, false, {}, "The computer is in Standby.", {}},
        {"clip live",
         {RemoteMessage::TalkClip{clip, kRequest}},
         true,
         {"clip 5000"},
         {},
         "Remote: Anna sent a live clip 4 KB"},
        {"clip standby", {RemoteMessage::TalkClip{clip, kRequest}}, false, {}, kStandby, {}},
        {"live start standby", {RemoteMessage::LiveStart{kRequest}}, false, {}, kStandby, {}},
        {"live start live", {RemoteMessage::LiveStart{kRequest}}, true, {"startTalk"}, {}, "Remote: Anna went live "},
        {"go standby", {RemoteMessage::Go{kRequest}}, false, {"go"}, {}, "Remote: Anna pressed GO "},
        {"next standby", {RemoteMessage::NextStep{kRequest}}, false, {"next"}, {}, "Remote: Anna pressed NEXT "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new phone, and so a new key, for each case; nothing of one session carries over to the
        // next.
        Phone phone;
        auto link = establish(phone);
        actions.live = c.live;
        // Cleared after the handshake, so that what is compared below comes from the one request.
        actions.calls.clear();
        actions.logs.clear();
        link.receive(phone.sealed(c.message));
        EXPECT_EQ(actions.calls, c.calls);
        auto result = lastResult(phone, link);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->requestID, kRequest);
        EXPECT_EQ(result->ok, !c.answer.has_value());
        EXPECT_EQ(result->message, c.answer);
        EXPECT_EQ(actions.logs, c.log ? std::vector<std::string>{*c.log} : std::vector<std::string>{});
        // A refused request leaves the session open, unlike a refused frame, which ends it.
        EXPECT_TRUE(link.connection->isEstablished());
    }
}

TEST_F(HubTest, RefusalsReachThePhoneAndTheLog)
{
    Phone phone;
    auto link = establish(phone);
    // These are refusals by the actions themselves, so they are logged, unlike those for Standby.
    // For GO and NEXT the actions just return false, and the hub supplies the sentence.
    actions.playRefusal = "Button 2 is empty.";
    actions.talkRefusal = "Clips are limited to 2 minutes.";
    actions.goResult = false;
    actions.nextResult = false;
    const std::vector<std::pair<RemoteMessage, std::string>> cases = {
        {{RemoteMessage::Play{2, kRequest}}, "Remote: Anna pressed 2 Button 2 is empty."},
        {{RemoteMessage::TalkClip{Bytes(10), kRequest}},
         "Remote: Anna sent a live clip Clips are limited to 2 minutes."},
        {{RemoteMessage::Go{kRequest}}, "Remote: Anna pressed GO Nothing is waiting for GO."},
        {{RemoteMessage::NextStep{kRequest}}, "Remote: Anna pressed NEXT No sequence is playing."},
    };
    for (const auto& [message, line] : cases) {
        actions.logs.clear();
        link.receive(phone.sealed(message));
        auto result = lastResult(phone, link);
        ASSERT_TRUE(result);
        EXPECT_FALSE(result->ok);
        EXPECT_EQ(actions.logs, std::vector<std::string>{line});
        // The phone gets the same sentence that ends the log line, so the operator and the phone's
        // user read the same reason.
        EXPECT_TRUE(line.ends_with(*result->message));
    }
}

TEST_F(HubTest, PingIsAnsweredWithPongOnlyAndRequestBoardResends)
{
    Phone phone;
    auto link = establish(phone);
    // The odd 123 ms show that the time is echoed to the millisecond and not cut to whole seconds.
    const auto sentAt = cairnwire::wireDateFromMilliseconds(1'700'000'000'123);
    link.receive(phone.sealed(RemoteMessage{RemoteMessage::Ping{sentAt}}));
    auto messages = opened(phone, link);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], (RemoteMessage{RemoteMessage::Pong{sentAt}}));
    EXPECT_TRUE(actions.logs.empty());

    link.receive(phone.sealed(RemoteMessage{RemoteMessage::RequestBoard{}}));
    messages = opened(phone, link);
    // The board is followed by a status, as in the handshake, and no result message is sent.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].caseName(), "board");
    EXPECT_EQ(messages[1].caseName(), "status");
}

TEST_F(HubTest, LiveAudioPassesOnlyRisingFramesOfTheTalk)
{
    Phone phone;
    auto link = establish(phone);
    auto audio = [&](std::uint32_t seq, std::size_t size) {
        link.receive(phone.sealed(RemoteMessage{RemoteMessage::LiveAudio{seq, Bytes(size, 0)}}));
    };
    audio(1, 10); // outside live talk
    EXPECT_TRUE(actions.probeFrames.empty() && actions.liveFrames.empty());

    // The talk has been asked for but is not open yet. Until the handler reports it open, audio
    // goes to the probe and not to the live path.
    link.receive(phone.sealed(RemoteMessage{RemoteMessage::LiveStart{kRequest}}));
    EXPECT_TRUE(link.connection->isProbing);
    // The size is 100 plus the number, so the recorded sizes tell which frames passed: 1 and 2.
    // The repeated 2 and the late 1 are dropped.
    for (std::uint32_t seq : {1u, 2u, 2u, 1u})
        audio(seq, 100 + seq);
    EXPECT_EQ(actions.probeFrames, (std::vector<std::size_t>{101, 102}));

    // Plays the engine reporting the talk open. From here the same connection's frames go to the
    // live path, and the numbering simply continues.
    actions.talkHandlers.at(0)(true, std::nullopt);
    EXPECT_TRUE(link.connection->isLive);
    EXPECT_FALSE(link.connection->isProbing);
    // One byte over the longest frame allowed. Had it moved the count to 5, frame 3 below would be
    // dropped as old.
    audio(5, 3841); // too long: dropped, and the count does not move
    audio(3, 3840);
    EXPECT_EQ(actions.liveFrames, (std::vector<std::size_t>{3840}));
    EXPECT_EQ(link.connection->lastLiveSeq, 3u);

    // A new talk numbers from 1 again.
    link.receive(phone.sealed(RemoteMessage{RemoteMessage::LiveStart{kRequest}}));
    // Frame 3 was the last one taken, so 1 passes only because the new start has reset the count.
    // The owner may start again while its talk is open.
    audio(1, 20);
    EXPECT_EQ(actions.liveFrames.back(), 20u);

    // Ends up holding the last live state the phone was sent, since each later one overwrites it.
    bool sawOpen = false;
    for (const auto& m : opened(phone, link))
        if (auto* s = std::get_if<RemoteMessage::LiveState>(&m.value))
            sawOpen = s->open;
    EXPECT_TRUE(sawOpen);
}

TEST_F(HubTest, LiveStopWhileProbingCallsNothingAndALaterOpenStillCounts)
{
    Phone phone;
    auto link = establish(phone);
    link.receive(phone.sealed(RemoteMessage{RemoteMessage::LiveStart{kRequest}}));
    // Stopping before the talk is open clears the flags without calling endTalk. The connection
    // remains the talk's owner, though.
    link.receive(phone.sealed(RemoteMessage{RemoteMessage::LiveStop{}}));
    EXPECT_FALSE(link.connection->isLive || link.connection->isProbing);
    EXPECT_EQ(actions.calls, std::vector<std::string>{"startTalk"});
    // The engine was never told to stop, so its report can still come. Since the owner is
    // unchanged, the connection goes live, and the next stop has a talk to end.
    actions.talkHandlers.at(0)(true, std::nullopt);
    EXPECT_TRUE(link.connection->isLive);
    link.receive(phone.sealed(RemoteMessage{RemoteMessage::LiveStop{}}));
    EXPECT_EQ(actions.calls.back(), "endTalk");
}

TEST_F(HubTest, LiveTalkBelongsToOneConnection)
{
    Phone anna, bob{"Bob"};
    auto a = establish(anna);
    auto b = establish(bob);
    a.receive(anna.sealed(RemoteMessage{RemoteMessage::LiveStart{kRequest}}));
    ASSERT_TRUE(a.connection->isProbing);

    // Another phone cannot take over a talk being started or open.
    b.receive(bob.sealed(RemoteMessage{RemoteMessage::LiveStart{kRequest}}));
    auto refused = lastResult(bob, b);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "Can't go live right now (output missing, or already live).");
    // The hub refuses Bob by itself: the actions were asked to start a talk once, for Anna.
    EXPECT_EQ(std::ranges::count(actions.calls, "startTalk"), 1);
    actions.talkHandlers.at(0)(true, std::nullopt);
    EXPECT_TRUE(a.connection->isLive);
    EXPECT_FALSE(b.connection->isLive);

    // Bob leaving ends nothing of Anna's talk; Anna leaving ends it.
    hub.disconnect(b.connection);
    EXPECT_TRUE(actions.endedTalks.empty());
    hub.disconnect(a.connection);
    // The owner's leaving ends the talk with a reason, and the call is recorded as interrupted,
    // unlike a stop the phone asked for.
    EXPECT_EQ(actions.endedTalks, (std::vector<std::optional<std::string>>{"Phone disconnected"}));
    EXPECT_EQ(actions.calls.back(), "endTalk interrupted");
    EXPECT_TRUE(hub.connections().empty());

    // A late report for the gone owner changes nothing; the next phone may talk.
    actions.talkHandlers.at(0)(false, std::nullopt);
    // Bob comes back with the same stored id but on a new connection, which can now become the
    // owner.
    auto c = establish(bob);
    c.receive(bob.sealed(RemoteMessage{RemoteMessage::LiveStart{kRequest}}));
    EXPECT_TRUE(c.connection->isProbing);
    EXPECT_EQ(std::ranges::count(actions.calls, "startTalk"), 2);
}

TEST_F(HubTest, ARefusedFrameDuringTalkEndsItWhenTheChannelEnds)
{
    Phone phone;
    auto link = establish(phone);
    link.receive(phone.sealed(RemoteMessage{RemoteMessage::LiveStart{kRequest}}));
    actions.talkHandlers.at(0)(true, std::nullopt);
    // An unreadable frame closes the connection but does not end the talk. That happens in
    // disconnect(), which whoever carries the connection must call when the channel ends.
    link.receive(Bytes{'x'});
    EXPECT_TRUE(link.connection->isClosed());
    EXPECT_TRUE(actions.endedTalks.empty());
    hub.disconnect(link.connection);
    EXPECT_EQ(actions.endedTalks, (std::vector<std::optional<std::string>>{"Phone disconnected"}));

    // A phone that stopped while the talk was still starting also ends it when it goes.
    auto again = establish(phone);
    again.receive(phone.sealed(RemoteMessage{RemoteMessage::LiveStart{kRequest}}));
    again.receive(phone.sealed(RemoteMessage{RemoteMessage::LiveStop{}}));
    hub.disconnect(again.connection);
    // The second entry is for a connection that was neither live nor probing when it left.
    // Ownership decides, not those flags, or the starting talk would be left without anyone to end
    // it.
    EXPECT_EQ(actions.endedTalks.size(), 2u);
}

TEST_F(HubTest, TalkClosedByTheEngineFreesItForAnotherPhone)
{
    Phone anna, bob{"Bob"};
    auto a = establish(anna);
    auto b = establish(bob);
    a.receive(anna.sealed(RemoteMessage{RemoteMessage::LiveStart{kRequest}}));
    actions.talkHandlers.at(0)(true, std::nullopt);
    // A close reported by the engine clears the live flag and gives up the ownership, which lets
    // Bob start below.
    actions.talkHandlers.at(0)(false, std::string("Output lost"));
    EXPECT_FALSE(a.connection->isLive);
    b.receive(bob.sealed(RemoteMessage{RemoteMessage::LiveStart{kRequest}}));
    EXPECT_TRUE(b.connection->isProbing);
    // Anna's stale handler no longer reaches anything.
    actions.talkHandlers.at(0)(true, std::nullopt);
    EXPECT_FALSE(a.connection->isLive);
    actions.talkRefusal = "Can't go live right now (output missing, or already live).";
    hub.disconnect(a.connection);
    // Anna no longer owns a talk, so her leaving must not end the one Bob is starting.
    EXPECT_TRUE(actions.endedTalks.empty());
}

TEST_F(HubTest, WrongSetupCodesLockOnePhoneOut)
{
    Phone anna, bob{"Bob"};
    auto a = establish(anna);
    auto b = establish(bob);
    // Asks for Standby and returns the sentence the phone gets, or "ok". A status must close the
    // reply, so the phone sees the mode that now holds.
    auto standby = [&](Link& link, Phone& phone, std::optional<std::string> code) {
        link.receive(phone.sealed(RemoteMessage{RemoteMessage::SetLive{false, code, kRequest}}));
        auto messages = opened(phone, link);
        EXPECT_EQ(messages.back().caseName(), "status");
        for (const auto& m : messages)
            if (auto* r = std::get_if<RemoteMessage::Result>(&m.value))
                return r->message.value_or("ok");
        return std::string("(no result)");
    };
    actions.setLiveOutcome = SetLiveOutcome::wrongCode();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(standby(a, anna, "0000"), "That's not the setup code.");
    // A request without a code counts as a wrong one. As the fifth in a row it starts the lock-out
    // of 5 minutes.
    EXPECT_EQ(standby(a, anna, std::nullopt), "That's not the setup code. Too many tries: wait 5 minutes.");
    EXPECT_EQ(actions.calls.back(), "standby - Anna");

    // Locked out: refused without asking; the minutes count down, rounded up.
    actions.calls.clear();
    a.receive(anna.sealed(RemoteMessage{RemoteMessage::SetLive{false, "1234", kRequest}}));
    EXPECT_EQ(lastResult(anna, a)->message, "Too many wrong codes. Try again in 5 min.");
    // 241 of the 300 s are gone; the remaining 59 s are rounded up to 1 minute, so the phone is
    // not told 0.
    clock.advance(241s);
    a.receive(anna.sealed(RemoteMessage{RemoteMessage::SetLive{false, "1234", kRequest}}));
    EXPECT_EQ(lastResult(anna, a)->message, "Too many wrong codes. Try again in 1 min.");
    // While locked out, the actions are not asked at all, so a right code would be refused just
    // the same.
    EXPECT_TRUE(actions.calls.empty());

    // A Go Live (ok at once while Live) does not wipe the count.
    actions.setLiveOutcome = SetLiveOutcome::ok();
    // Going Live stays possible during the lock-out. Its success must not clear the entry, or a
    // phone could reset its count by asking for Live between guesses.
    a.receive(anna.sealed(RemoteMessage{RemoteMessage::SetLive{true, std::nullopt, kRequest}}));
    EXPECT_EQ(lastResult(anna, a)->ok, true);
    a.receive(anna.sealed(RemoteMessage{RemoteMessage::SetLive{false, "1234", kRequest}}));
    EXPECT_EQ(lastResult(anna, a)->message, "Too many wrong codes. Try again in 1 min.");

    // Bob is not affected.
    EXPECT_EQ(standby(b, bob, "1234"), "ok");

    // After the lock-out lapses a wrong code counts from 1 again; a right one clears the entry.
    clock.advance(60s);
    actions.setLiveOutcome = SetLiveOutcome::wrongCode();
    EXPECT_EQ(standby(a, anna, "0000"), "That's not the setup code.");
    // Kept under the phone's stored id and not under the connection, so connecting again does not
    // clear it.
    EXPECT_EQ(hub.standbyGuard.wrong.at(*a.connection->remoteID()).count, 1);
    actions.setLiveOutcome = SetLiveOutcome::failed("Couldn't go to Standby: see the Log on the computer.");
    EXPECT_EQ(standby(a, anna, "4321"), "Couldn't go to Standby: see the Log on the computer.");
    EXPECT_EQ(hub.standbyGuard.wrong.at(*a.connection->remoteID()).count, 1) << "failed changes nothing";
    actions.setLiveOutcome = SetLiveOutcome::ok();
    EXPECT_EQ(standby(a, anna, "4321"), "ok");
    // Only the successful change to Standby removes the entry; the next wrong code would count
    // from 1.
    EXPECT_FALSE(hub.standbyGuard.wrong.contains(*a.connection->remoteID()));
}

TEST_F(HubTest, DropPhoneClosesOnlyThatPhonesConnections)
{
    Phone anna, bob{"Bob"};
    auto a1 = establish(anna);
    // The same phone again: both connections share one stored id, and dropping the phone must find
    // both.
    auto a2 = establish(anna);
    auto b = establish(bob);
    auto pending = open();
    hub.dropPhone(*a1.connection->remoteID());
    EXPECT_EQ(a1.wire->closes, 1);
    EXPECT_EQ(a2.wire->closes, 1);
    EXPECT_EQ(b.wire->closes, 0);
    // The dropped connections leave the list at once, without a prune. The one that has not said
    // hello has no id yet, so it cannot match and stays.
    EXPECT_EQ(hub.connections(), (std::vector{b.connection, pending.connection}));
}

TEST_F(HubTest, BroadcastSealsForEstablishedConnectionsOnly)
{
    Phone anna, bob{"Bob"};
    auto a = establish(anna);
    auto b = establish(bob);
    auto fresh = open();
    hub.broadcast(RemoteMessage{RemoteMessage::Status{actions.remoteStatus()}});
    // Each phone opens its own copy with its own session, so the message is sealed separately for
    // each connection.
    EXPECT_EQ(opened(anna, a).size(), 1u);
    EXPECT_EQ(opened(bob, b).size(), 1u);
    // Without a handshake there is no session to seal for, and the status must not go out in the
    // clear.
    EXPECT_TRUE(fresh.wire->sent.empty());
}

} // namespace
} // namespace orvane::control::test
