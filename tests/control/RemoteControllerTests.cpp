// The remote controller over a fake application object and engine: relay addresses, status
// and board building, the action texts, talk clips, settings, invites, secrets and pushes.

#include "HubTestSupport.h"
#include "PhoneClient.h"

#include "CairnWire/LiveAudio.h"
#include "CairnWire/PairingCode.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/control/RemoteController.h"
#include "Orvane/control/TalkClip.h"
#include "Orvane/platform/sim/MemorySecretStore.h"
#include "Orvane/platform/sim/SimulatedServiceAdvertiser.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace orvane::control::test {
namespace {

using namespace std::chrono_literals;

// Stands in for the application object. Button, hold and step calls succeed without effect; what
// the tests check is recorded. Pairing calls go to a FakeStore, so a test can plant a paired phone
// in paired.rows.
class FakeModel final : public RemoteModel {
public:
    std::string host = "Desk";
    bool live = true;
    StatusSnapshot snapshot;
    std::vector<BoardSlot> slotsInUse;
    std::vector<std::string> events;
    std::vector<std::string> setLiveSources;
    int boardReads = 0;
    int statusReads = 0;
    FakeStore paired;

    std::string hostName() const override { return host; }
    bool isLive() const override { return live; }
    // The comma operator counts the read and then returns the snapshot. The push test measures
    // throttling by these counts.
    StatusSnapshot statusSnapshot() override { return ++statusReads, snapshot; }
    std::vector<BoardSlot> boardSlots() override { return ++boardReads, slotsInUse; }
    Refusal playButton(std::int64_t) override { return std::nullopt; }
    Refusal playEmergencyButton(std::int64_t, const std::string&) override { return std::nullopt; }
    void stopAll() override { }
    void setHold(bool) override { }
    bool go() override { return true; }
    bool nextStep() override { return true; }
    SetLiveOutcome setLive(bool, const std::optional<std::string>&, const std::string& source) override
    {
        setLiveSources.push_back(source);
        return SetLiveOutcome::ok();
    }
    void operatorLog(const std::string&) override { }
    // Joins an event into one string, such as "Title (failed): detail", and leaves out the third
    // argument.
    void systemEvent(const std::string& title, bool ok, const std::string&, const std::string& detail) override
    {
        events.push_back(title + (ok ? "" : " (failed)") + ": " + detail);
    }
    std::optional<PairedRemoteRef> findPairedRemote(std::span<const std::uint8_t> key) override
    {
        return paired.findPairedRemote(key);
    }
    QUuid addPairedRemote(const std::string& name, std::span<const std::uint8_t> key) override
    {
        return paired.addPairedRemote(name, key);
    }
    void markRemoteSeen(const QUuid& id) override { paired.markRemoteSeen(id); }
};

// Stands in for the audio engine. The accepts flag decides both clips and talk starts, while open
// is set directly by a test, not by beginPhoneTalk().
class FakeEngine final : public PhoneTalkEngine {
public:
    bool accepts = true;
    bool open = false;
    std::vector<AudioBuffer> clips;
    std::size_t fedProbe = 0;
    std::size_t received = 0;
    OnState onState;

    bool playPhoneClip(const AudioBuffer& clip) override
    {
        if (accepts)
            clips.push_back(clip);
        return accepts;
    }
    // The handler is kept only when the talk is accepted; a refused start leaves an earlier
    // handler in place.
    bool beginPhoneTalk(OnState s) override
    {
        if (accepts)
            onState = std::move(s);
        return accepts;
    }
    // Counted apart from feedProbe(), so a test can tell which of the two paths the audio took.
    void receivePhoneAudio(std::span<const float> samples) override { received += samples.size(); }
    bool remoteLiveOpen() const override { return open; }
    void feedProbe(std::span<const float> samples) override { fedProbe += samples.size(); }
    void endPhoneTalk(bool, const std::optional<std::string>&) override { }
};

// A 16-bit mono WAV; `statedBytes` overrides the data chunk's size field.
Bytes wav(double seconds, int rate, double amplitude, std::optional<std::uint32_t> statedBytes = std::nullopt)
{
    // Rounded, because seconds times rate may not be exact in floating point: 120.1 s at 8000 Hz
    // is 960,800 frames, at two bytes each.
    const auto frames = static_cast<std::uint32_t>(std::llround(seconds * rate));
    const std::uint32_t dataBytes = frames * 2;
    Bytes out;
    auto put32 = [&](std::uint32_t v) {
        // WAV numbers are little-endian, so the low byte goes first whatever the host's own order:
        // 0x01020304 is written as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    // Chunk names are exactly four characters; the string's terminating zero is not copied.
    auto text = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    text("RIFF");
    // This size counts the bytes after the field: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36, plus the samples. When the caller overrides the data size,
    // this field is set to all ones.
    put32(statedBytes ? 0xFFFFFFFFu : 36 + dataBytes);
    text("WAVE");
    text("fmt ");
    put32(16);
    // Format 1 is uncompressed PCM, and the next 1 is the channel count. The byte rate and block
    // size further down follow from one channel of two-byte samples.
    put16(1);
    put16(1);
    put32(std::uint32_t(rate));
    put32(std::uint32_t(rate * 2));
    put16(2);
    put16(16);
    text("data");
    // Only the size field changes with statedBytes. The samples below are written in full, so the
    // header and the real length can disagree.
    put32(statedBytes.value_or(dataBytes));
    // A 1000 Hz tone: at 8000 Hz one cycle takes eight samples. Amplitude 0.1 peaks at 3276.7,
    // which the cast cuts to 3276; amplitude 0 gives pure silence.
    for (std::uint32_t i = 0; i < frames; ++i)
        put16(std::uint16_t(std::int16_t(amplitude * 32767 * std::sin(2 * M_PI * 1000 * i / rate))));
    return out;
}

// Runs the controller with fakes for the model, engine, clock and executor, and in-memory secrets
// and advertiser. The relay socket factory is the Qt one, so a test that turns the relay on uses a
// real socket.
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest() { coreApplication(); }

    // Declared first because the defaults file and the temp path lie inside it. It is therefore
    // destroyed last, which removes the directory once nothing in the fixture needs it.
    QTemporaryDir dir;
    FakeClock clock{TimePoint{} + 1'000'000s};
    FakeExecutor executor{clock};
    FakeModel model;
    FakeEngine engine;
    Defaults defaults{std::filesystem::path(dir.path().toStdString()) / "defaults.json"};
    MemorySecretStore secrets;
    SimulatedServiceAdvertiser advertiser;
    std::vector<std::string> relayTexts;
    std::filesystem::path temp = std::filesystem::path(dir.path().toStdString()) / "tmp";

    // Not done in the constructor, so a test can first set defaults or make the secret store fail.
    // The tests hold the result in a local, which goes before the fixture's members do.
    std::unique_ptr<RemoteController> make()
    {
        // Does nothing when the directory is already there, so one test can call make() twice to
        // imitate a restart.
        std::filesystem::create_directories(temp);
        return std::make_unique<RemoteController>(RemoteController::Services{
            model, engine, defaults, secrets, &advertiser, clock, executor, [] { return makeQtRelaySocket(); }, temp});
    }
};

TEST(RelayAddress, IsNormalized)
{
    // White space is trimmed, a missing scheme becomes wss, and a missing path or a bare slash
    // becomes /ovn-relay. A path of one's own is kept with its query. Other schemes, blank input
    // and addresses without a host give no URL.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"  relay.example.org \n", "wss://relay.example.org/ovn-relay"},
        {"ws://relay.example.org:4005", "ws://relay.example.org:4005/ovn-relay"},
        {"wss://relay.example.org/", "wss://relay.example.org/ovn-relay"},
        {"wss://relay.example.org/custom/path?x=1", "wss://relay.example.org/custom/path?x=1"},
        {"https://relay.example.org", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"wss://", std::nullopt},
        {"wss:///path", std::nullopt},
    };
    for (const auto& [typed, expected] : cases) {
        auto url = RemoteController::normalizedRelayURL(typed);
        EXPECT_EQ(url ? std::optional(url->toString().toStdString()) : std::nullopt, expected) << typed;
    }
}

TEST(RemoteStatusBuilding, CleansNumbersAndFallsBack)
{
    RemoteModel::StatusSnapshot s;
    s.armed = true;
    s.firstZoneJobTitle = "Zone job";
    // Not a number cannot be shown as a margin, so the status must leave the field out.
    s.phoneMarginDB = std::nan("");
    // The infinite last value must come out as 0 in the second half of the test. The other fields
    // pass through as they are.
    s.sequenceProgress = RemoteModel::SequenceProgress{1, 3, "Step two", true, INFINITY};
    s.nextFire = RemoteModel::NextCue{"Raffle", TimePoint{} + 1'700'000'000'500ms};
    s.standbyNeedsCode = true;
    // The empty host name falls back to "Mac", and with nothing playing the zone job's title fills
    // the on-air line.
    auto status = RemoteController::buildStatus("", s);
    EXPECT_EQ(status.macName, "Mac");
    EXPECT_EQ(status.onAirTitle, "Zone job");
    EXPECT_EQ(status.feedbackMarginDB, std::nullopt);
    EXPECT_EQ(status.sequence, std::nullopt) << "a sequence shows only with something on air";
    EXPECT_EQ(status.nextCueTitle, "Raffle");
    EXPECT_EQ(cairnwire::millisecondsOf(*status.nextCueAt), 1'700'000'000'500.0);
    EXPECT_EQ(status.mode, cairnwire::ModeControl{true});

    // The zone job's title is still set, so this also shows that the playing title takes
    // precedence. It is the title the sequence then carries.
    s.nowPlayingTitle = "Parade";
    s.phoneMarginDB = -6.5;
    status = RemoteController::buildStatus("Desk", s);
    EXPECT_EQ(status.onAirTitle, "Parade");
    EXPECT_EQ(status.feedbackMarginDB, -6.5);
    ASSERT_TRUE(status.sequence);
    EXPECT_EQ(*status.sequence, (cairnwire::SequenceStatus{"Parade", 1, 3, "Step two", true, 0}));
    // The cleaned status must also go through the wire encoder, which the raw snapshot's infinity
    // and not-a-number values never reach.
    EXPECT_TRUE(cairnwire::RemoteMessage{cairnwire::RemoteMessage::Status{status}}.encoded().has_value());
}

TEST(RemoteBoardBuilding, SubtitlesFollowChimesAndSequences)
{
    using M = RemoteModel;
    // Covers the ways zones can combine: equal chimes are named once, a mix of a chime and none
    // counts as differing, and all absent reads "No chime". Slots 3 and 6 are left empty, and 12
    // lies outside the board.
    const std::vector<M::BoardSlot> inUse = {
        {1, M::AnnouncementSlot{"Welcome", 12, {"Ding Dong", "Ding Dong"}}},
        {2, M::AnnouncementSlot{"Zones", 5, {"Ding Dong", std::nullopt}}},
        {4, M::AnnouncementSlot{"Quiet", NAN, {std::nullopt}}},
        {5, M::SequenceSlot{"Opening", 61.5, 1, false}},
        {7, M::SequenceSlot{"Evacuate", 30, 3, true}},
        {12, M::SequenceSlot{"Out of range", 1, 1, false}},
    };
    // Empty slots get no placeholder and the others keep their order. A duration that is not a
    // number becomes 0, and the word stays "steps" even for one.
    const std::vector<cairnwire::BoardButton> expected = {
        {1, "Welcome", 12, "Ding Dong"},
        {2, "Zones", 5, "Each zone's chime"},
        {4, "Quiet", 0, "No chime"},
        {5, "Opening", 61.5, "Sequence · 1 steps"},
        {7, "Evacuate", 30, "Sequence · 3 steps · Emergency tone"},
    };
    EXPECT_EQ(RemoteController::buildBoard(inUse), expected);
}

TEST(RemoteTexts, AreThePhonesSentences)
{
    EXPECT_EQ(RemoteTexts::buttonEmpty(4), "Button 4 is empty.");
    EXPECT_EQ(RemoteTexts::couldNotGoLive(std::string("No output")), "Couldn't Go Live: No output");
    // Without a reason from the computer, the sentence sends the phone's user to the Log instead.
    EXPECT_EQ(RemoteTexts::couldNotGoLive(std::nullopt), "Couldn't Go Live: see the Log on the computer.");
    EXPECT_EQ(RemoteTexts::emergencyLocked("3:05 PM"), "Too many wrong tries. Try again after 3:05 PM.");
}

TEST(TalkClipGain, BringsClipsToMinus18WithAtMost12dBRaise)
{
    // The gain is -18 minus the loudness, with raises capped at 12: -40 would need 22 and gets 12,
    // -25 gets 7, -10 is lowered by 8. A loudness that is not finite, such as that of silence,
    // leaves the clip unchanged.
    const std::vector<std::pair<double, double>> cases = {{-40, 12}, {-10, -8},      {-18, 0},
                                                          {-25, 7},  {-INFINITY, 0}, {NAN, 0}};
    for (const auto& [loudness, gain] : cases)
        EXPECT_EQ(TalkClip::gainFor(loudness), gain) << loudness;
}

TEST_F(ControllerTest, ClipsUpToTwoMinutesPlayAndLongerOnesAreRefused)
{
    auto controller = make();
    struct Case {
        const char* name;
        Bytes audio;
        std::optional<std::string> refusal; // prefix
    };
    // The limit is inclusive: 120 s passes and 120.1 s does not. The third clip has an all-ones
    // data size over 121 s of real samples and must be refused with the same sentence as an honest
    // header. Silence is valid audio and plays.
    const std::vector<Case> cases = {
        {"exactly 120 s", wav(120, 8000, 0.1), std::nullopt},
        {"120.1 s", wav(120.1, 8000, 0.1), "Clips are limited to 2 minutes."},
        {"121 s of unstated length", wav(121, 8000, 0.1, 0xFFFFFFFFu), "Clips are limited to 2 minutes."},
        {"not audio", Bytes(500, 'x'), "Couldn't read the clip: "},
        {"silence", wav(2, 8000, 0), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto refusal = controller->playTalkClip(c.audio);
        if (c.refusal) {
            ASSERT_TRUE(refusal);
            // Compared by prefix, because the sentence for an unreadable clip continues with a
            // detail the test does not fix.
            EXPECT_TRUE(refusal->starts_with(*c.refusal)) << *refusal;
        } else {
            EXPECT_EQ(refusal, std::nullopt);
        }
        // Checked after each case, since a refusal or a failed decode leaves by a different path
        // than a clip that plays.
        EXPECT_TRUE(std::filesystem::is_empty(temp)) << "the temporary file never stays";
    }
    // Only the 120 s clip and the silence got to the engine; the three refused clips were stopped
    // before it.
    ASSERT_EQ(engine.clips.size(), 2u);
    EXPECT_EQ(engine.clips[0].sampleRate(), 48000);
    EXPECT_EQ(engine.clips[0].channelCount(), 2u);
    // The clip was converted from 8000 Hz mono: 960,000 frames times 6 are 5,760,000, so the
    // conversion neither drops nor adds a frame at the ends.
    EXPECT_EQ(engine.clips[0].frameLength(), 120u * 48000u);

    // The clip itself is fine here, so the refusal can only come from the engine.
    engine.accepts = false;
    EXPECT_EQ(controller->playTalkClip(wav(1, 8000, 0.1)), "Couldn't play (output missing?)");
}

TEST_F(ControllerTest, PhoneTalkActions)
{
    auto controller = make();
    EXPECT_EQ(controller->startPhoneTalk([](bool, std::optional<std::string>) {}), std::nullopt);
    // 480 samples go in encoded and 480 must be counted by the engine, so the counts also check
    // the decoding.
    const Bytes pcm = cairnwire::LiveAudio::encode(std::vector<float>(480, 0.25f));
    controller->probePhoneAudio(pcm);
    EXPECT_EQ(engine.fedProbe, 480u);
    engine.open = true;
    controller->probePhoneAudio(pcm);
    EXPECT_EQ(engine.fedProbe, 480u) << "no probe once the talk is open";
    controller->receivePhoneAudio(pcm);
    EXPECT_EQ(engine.received, 480u);
    engine.accepts = false;
    EXPECT_EQ(controller->startPhoneTalk([](bool, std::optional<std::string>) {}),
              "Can't go live right now (output missing, or already live).");
    // The model is told the source as the phone's name behind a fixed "iPhone · " prefix.
    controller->setLive(false, std::nullopt, "Anna");
    EXPECT_EQ(model.setLiveSources, std::vector<std::string>{"iPhone · Anna"});
}

TEST_F(ControllerTest, SettingsStartTheListenerAndTheRelay)
{
    auto controller = make();
    EXPECT_EQ(controller->hub(), nullptr) << "nothing exists while the remote is off";
    defaults.set("relayEnabled", true);
    // A numeric host: a name would leave a lookup thread running at exit, which Qt's network
    // library can crash on while it tears down.
    defaults.set("relayURL", " 127.0.0.1:9 ");
    // Changed defaults take effect here. The relay switch alone starts nothing, because the relay
    // carries connections for the remote, which is still off.
    controller->applySettings();
    EXPECT_EQ(controller->relay(), nullptr) << "relay on, remote off";

    // Takes effect without another applySettings(): the listener, its advertisement and the relay
    // all start within this call.
    controller->setRemoteEnabled(true);
    ASSERT_TRUE(controller->server());
    EXPECT_TRUE(controller->server()->isListening());
    ASSERT_TRUE(advertiser.current);
    EXPECT_EQ(advertiser.current->name, "Orvane on Desk");
    ASSERT_TRUE(controller->relay());
    EXPECT_EQ(controller->relay()->url().toString(), "wss://127.0.0.1:9/ovn-relay");
    // The relay's room secret now exists in the secret store under this name; the invite below
    // must carry the same bytes.
    EXPECT_EQ(secrets.items.count("com.qandor.orvane.relay-room"), 1u);

    // Invites: a second one replaces the first and its code.
    auto first = controller->makePairingInvite();
    // Copied now, because the next invite replaces the pending code.
    const auto firstCode = *controller->hub()->pendingCode();
    auto second = controller->makePairingInvite();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->token, second->token);
    EXPECT_EQ(second->relayURL, "wss://127.0.0.1:9/ovn-relay");
    EXPECT_EQ(second->roomSecret, secrets.items["com.qandor.orvane.relay-room"]);
    // The invite must name the port the listener really has, or a phone on the local network could
    // not reach it.
    EXPECT_EQ(second->port, *controller->server()->port());
    EXPECT_NE(firstCode, *controller->hub()->pendingCode());
    EXPECT_EQ(controller->hub()->inviteForCode(firstCode, clock.now()), std::nullopt);

    // Turning the remote off stops the listener, drops the relay and withdraws the invite, but the
    // hub stays: the lines below still ask it for its invite and its identity.
    controller->setRemoteEnabled(false);
    EXPECT_FALSE(controller->server()->isListening());
    EXPECT_EQ(controller->relay(), nullptr);
    EXPECT_FALSE(controller->hub()->pendingInvite());
    EXPECT_EQ(controller->makePairingInvite(), std::nullopt);

    // A restart with the same secrets keeps the identity.
    const auto key = controller->hub()->identity().publicKey();
    // The first controller is gone before the second is made, so the key can only come from the
    // secret store.
    controller.reset();
    // The remote was turned off above, and a controller made in that state would have no hub to
    // ask.
    defaults.set("remoteEnabled", true);
    auto again = make();
    ASSERT_TRUE(again->hub());
    EXPECT_EQ(again->hub()->identity().publicKey(), key);
}

TEST_F(ControllerTest, AKeyThatCannotBeSavedIsReported)
{
    // Must be set before make(), since the key is created and saved while the controller is being
    // built.
    secrets.failStores = "The keyring is locked";
    defaults.set("remoteEnabled", true);
    auto controller = make();
    ASSERT_TRUE(controller->server());
    // A failed save does not keep the server from existing. The reason shows as the server's
    // error, and the event below tells the operator what it will mean after a restart.
    EXPECT_EQ(controller->server()->error(), "Couldn't save the remote's key: The keyring is locked");
    ASSERT_EQ(model.events.size(), 1u);
    EXPECT_EQ(model.events[0], "Remote key not saved (failed): Paired phones must pair again after Orvane restarts.");
}

TEST_F(ControllerTest, PushesAreThrottledAndDebounced)
{
    defaults.set("remoteEnabled", true);
    auto controller = make();
    Phone phone;
    model.paired.rows.push_back({QUuid::createUuid(), phone.name, phone.key.publicKey()});
    // Pushes need an established phone to go to, so the handshake is done by hand over a recorded
    // wire.
    auto connection = controller->hub()->makeConnection();
    auto wire = attach(connection);
    connection->receive(phone.hello());
    // Gives the phone its session from the hub's first frame. Without it the phone could not open
    // the last push below.
    ASSERT_TRUE(phone.welcome(wire->sent.at(0), controller->hub()->identity().publicKey()));
    wire->sent.clear();
    // The handshake has itself read the status and the board, so the test counts from here.
    const int statusBefore = model.statusReads;
    const int boardBefore = model.boardReads;

    // Changes come at 0, 100, 200, 300 and 400 ms, and the clock stops at 500. The status is read
    // at 0 and again at 300 for the changes held back in between. Each save restarts the board's
    // wait, so the last one at 400 puts the board at 700.
    for (int i = 0; i < 5; ++i) {
        controller->statusInputsChanged();
        controller->modelSaved();
        executor.advance(100ms);
    }
    // Status: one at once, then at most one each 300 ms; board: once, 300 ms after the last save.
    EXPECT_EQ(model.statusReads - statusBefore, 2);
    EXPECT_EQ(model.boardReads - boardBefore, 0);
    // Moves the clock to 800 ms, past the held status at 600 and the board at 700.
    executor.advance(300ms);
    EXPECT_EQ(model.boardReads - boardBefore, 1);
    EXPECT_EQ(model.statusReads - statusBefore, 3) << "the last change still goes out";
    // Three statuses and one board, each sealed into a frame of its own.
    EXPECT_EQ(wire->sent.size(), 4u);
    model.snapshot.phoneMarginDB = NAN; // still pushes
    controller->statusInputsChanged();
    executor.advance(300ms);
    EXPECT_EQ(wire->sent.size(), 5u);
    // The phone opens this frame without having opened the four before it, so skipped frames do
    // not break its session.
    EXPECT_EQ(phone.open(wire->sent.back())->caseName(), "status");
}

} // namespace
} // namespace orvane::control::test
