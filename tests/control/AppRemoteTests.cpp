// The phone remote over a real application object on simulated devices: the board and status
// it is built from, the requests carried out with their texts and records, the paired phones,
// and a phone-role client over 127.0.0.1 from pairing code to Standby with the setup code.

#include "PhoneClient.h"
#include "app/AppFixture.h"

#include "CairnWire/LiveAudio.h"
#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/control/RemoteController.h"
#include "Orvane/control/RemoteControllerPort.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PairedRemote.h"
#include "Orvane/model/entities/PlaybackEvent.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/platform/sim/MemorySecretStore.h"
#include "Orvane/platform/sim/SimulatedServiceAdvertiser.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/playlogic/SequenceLength.h"

#include <QSysInfo>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <numbers>

namespace orvane::control::test {
namespace {

using namespace std::chrono_literals;
using orvane::test::AppScene;

// A short 1 kHz tone in the working format.
AudioBuffer tone(double seconds, float level = 0.1f)
{
    // The count is seconds times 48000, cut to a whole number: 0.1 s gives 4800 samples, in which
    // the 1 kHz wave repeats every 48.
    std::vector<float> samples(std::size_t(seconds * 48000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = level * float(std::sin(2 * std::numbers::pi * 1000 * double(i) / 48000));
    // Both channels carry the same samples.
    return AudioBuffer(48000, {samples, samples});
}

// Prepares a scene whose profile plays to a simulated two-channel USB output and has the two-tone
// chime as its default. The constructor does not make the application object: a test calls start()
// first, because port(), controller() and the helpers that store items all go through scene.app.
class AppRemote : public ::testing::Test {
protected:
    AppRemote()
    {
        scene.hw.plug(orvane::test::simBox("usb-pa", "USB PA", 2));
        // Runs what plugging in the device queued, so that the output is settled before the
        // profile names it.
        scene.executor.runPending();
        scene.seedProfile([](OutputProfile& p) {
            p.deviceUID = "usb-pa";
            p.chimeRaw = "builtin:twoTone";
        });
    }

    AppModel& start(bool remoteOn)
    {
        // Written before the object is made, so that the start already sees it. With false the
        // controller still exists and can be called directly, which is how the tests without a
        // phone use it; with true it also listens and advertises.
        scene.defaults.set("remoteEnabled", remoteOn);
        auto services = scene.services();
        // The fixed UTC calendar keeps times in the answers independent of the machine, and "Desk"
        // is the computer name that comes back in the status and in the advertised name.
        services.makeRemote = remotePortFactory(
            RemoteBackends{secrets, &advertiser, Calendar("UTC", "en_US"), "Desk", makeQtRelaySocket, scene.support});
        AppModel& app = scene.make(std::move(services));
        scene.executor.runPending();
        return app;
    }
    RemoteControllerPort& port() { return *remotePortOf(*scene.app); }
    RemoteController& controller() { return port().controller(); }

    // An announcement with a tenth of a second of audio, on a Quick Board slot.
    LibraryItem announcement(const std::string& title, std::int64_t slot,
                             std::optional<std::string> chime = std::nullopt)
    {
        // Needs a started application object, since the store belongs to it.
        auto& store = scene.app->store();
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = title;
        a.duration = 0.1;
        // The path is relative to the store's audio folder, and the fresh id in it keeps the files
        // of several announcements apart.
        a.cacheFile = "Cache/" + a.id.toString(QUuid::WithoutBraces).toStdString() + ".wav";
        a.loudnessLUFS = -18;
        a.kindRaw = "speech";
        a.chimeOverrideRaw = std::move(chime);
        a.quickBoardSlot = slot;
        // The file is written before the row is inserted: the insert moves the announcement away,
        // and its cacheFile is needed for the path here.
        EXPECT_TRUE(AudioFileWriter::write(tone(0.1), store.audioFolder() / a.cacheFile,
                                           AudioFileWriter::FileType::wavFloat32));
        auto live = store.context().insert(std::move(a));
        // The save is what a connected phone notices as a changed board, so calling this helper
        // during a session also triggers a push.
        store.save();
        return LibraryItem{live};
    }
    Live<PlaySequence> sequence(const std::string& title, std::int64_t slot, const LibraryItem& step)
    {
        auto& store = scene.app->store();
        // One step that starts right after the previous one with no delay and refers to its item
        // by id, so the item must already be stored.
        auto live = store.context().insert(PlaySequence::make(
            QUuid::createUuid(), title, "", std::nullopt,
            {SequenceStep{QUuid::createUuid(), step.id(), StepStart::afterPrevious(0), std::nullopt, 0}}, slot,
            scene.clock.now()));
        store.save();
        return live;
    }
    std::vector<PlaybackEvent> playRows(const std::string& outcome)
    {
        // The matching rows are copied out, so the result does not depend on the fetched rows
        // staying alive.
        std::vector<PlaybackEvent> out;
        const auto rows = scene.app->store().context().fetch<PlaybackEvent>().value();
        for (const auto& row : rows)
            if (row->outcomeRaw == outcome)
                out.push_back(*row);
        return out;
    }

    // The backends outlive the application object.
    MemorySecretStore secrets;
    SimulatedServiceAdvertiser advertiser;
    // Declared last and therefore destroyed first, taking the application object with it while the
    // secrets and the advertiser still exist.
    AppScene scene;
};

TEST_F(AppRemote, BoardAndStatusComeFromTheApplication)
{
    AppModel& app = start(false);
    const auto doors = announcement("Doors", 1);
    announcement("Evacuate", 3, "builtin:attention8");
    announcement("Quiet", 4, "none");
    sequence("Hidden", 4, doors); // the announcement on the slot wins
    const auto parade = sequence("Parade", 6, doors);

    // Free slots such as 2 and 5 give no entry. An item without its own chime shows the profile's,
    // "Two-tone chime", while an override of "none" shows "No chime". A sequence shows its number
    // of steps in place of a chime, and its computed length.
    const std::vector<cairnwire::BoardButton> expected = {
        {1, "Doors", 0.1, "Two-tone chime"},
        {3, "Evacuate", 0.1, "Emergency attention tone (8 s)"},
        {4, "Quiet", 0.1, "No chime"},
        {6, "Parade", sequenceLength(*parade, app.store()), "Sequence · 1 steps"},
    };
    EXPECT_EQ(controller().boardButtons(), expected);

    auto status = controller().remoteStatus();
    EXPECT_EQ(status.macName, "Desk");
    EXPECT_FALSE(status.armed || status.held || status.outputMissing);
    EXPECT_EQ(status.mode, cairnwire::ModeControl{false});

    // Going Live and holding the schedule are both done before the play, so the status must report
    // them together; a held schedule does not stop a button press from playing.
    app.toggleLive("Operator");
    app.scheduler().setHeld(true);
    ASSERT_TRUE(app.volunteer().setCode("1234"));
    ASSERT_EQ(controller().playButton(1), std::nullopt);
    // 20 ms is less than the item's 0.1 s of audio, so it is still on the air when the status is
    // read.
    scene.executor.advance(20ms);
    status = controller().remoteStatus();
    EXPECT_TRUE(status.armed && status.held);
    EXPECT_EQ(status.onAirTitle, "Doors");
    EXPECT_EQ(status.mode, cairnwire::ModeControl{true});
}

TEST_F(AppRemote, PlayRequestsAnswerWithThePhonesTexts)
{
    AppModel& app = start(false);
    announcement("Doors", 1);
    announcement("Evacuate", 3, "builtin:attention8");
    auto& remote = controller();

    // An answer of std::nullopt means the request was carried out; otherwise it is the text the
    // phone shows. An empty button is reported before the PIN is looked at: no PIN is set yet, and
    // both calls still name the button.
    EXPECT_EQ(remote.playButton(5), "Button 5 is empty.");
    EXPECT_EQ(remote.playEmergencyButton(5, "2468"), "Button 5 is empty.");
    EXPECT_EQ(remote.playButton(3), RemoteTexts::needsEmergencyPin);
    scene.executor.advance(20ms);
    EXPECT_FALSE(app.engine().nowPlaying()) << "an emergency item never plays without the PIN";
    // The refusal also leaves a playback row, with its own outcome and the remote as the trigger,
    // so a blocked emergency press can be traced later.
    ASSERT_EQ(playRows("blockedEmergency").size(), 1u);
    EXPECT_EQ(playRows("blockedEmergency")[0].triggerRaw, "remote");

    // A play, and the same button again while it plays stops it.
    EXPECT_EQ(remote.playEmergencyButton(1, "ignored"), std::nullopt);
    scene.executor.advance(20ms);
    ASSERT_TRUE(app.engine().nowPlaying());
    EXPECT_EQ(app.engine().nowPlaying()->trigger, PlayTrigger::remote);
    EXPECT_EQ(app.engine().nowPlaying()->quickBoardSlot, 1);
    EXPECT_EQ(remote.playButton(1), std::nullopt);
    // The answer to the second press comes before the engine has finished, so executor time must
    // pass before the button counts as stopped.
    scene.executor.advance(200ms);
    EXPECT_FALSE(app.engine().playingRequest(1));

    // The Emergency PIN: not set, right, wrong, then locked until a time of day.
    EXPECT_EQ(remote.playEmergencyButton(3, "2468"), RemoteTexts::noEmergencyPin);
    // Before this the same call was refused because no PIN existed at all, which has a text of its
    // own, distinct from a wrong PIN.
    ASSERT_TRUE(app.emergencyPIN().set("2468"));
    EXPECT_EQ(remote.playEmergencyButton(3, "2468"), std::nullopt);
    scene.executor.advance(20ms);
    ASSERT_TRUE(app.engine().nowPlaying());
    EXPECT_EQ(app.engine().nowPlaying()->title, "Evacuate");
    // Starts at 1 to stop one try short of the limit: with a limit of n it makes n - 1 wrong
    // tries, each answered as plainly wrong. The next wrong try reaches the limit and is itself
    // answered with the lock-out text.
    for (int i = 1; i < EmergencyPIN::kTriesBeforeLockOut; ++i)
        EXPECT_EQ(remote.playEmergencyButton(3, "0000"), RemoteTexts::wrongEmergencyPin);
    // Taken with no time passing before the last try, and formatted below with the same calendar
    // the port was given, so both texts name the same minute.
    const auto until = scene.clock.now() + EmergencyPIN::kLockOut;
    EXPECT_EQ(remote.playEmergencyButton(3, "0000"),
              "Too many wrong tries. Try again after " + Calendar("UTC", "en_US").shortTimeText(until) + ".");

    scene.hw.unplug(scene.hw.idOf("usb-pa"));
    // The loss of the device has to be processed before the requests, otherwise they could still
    // find an output.
    scene.executor.runPending();
    EXPECT_EQ(remote.playButton(1), "Couldn't play (output missing?)");
    EXPECT_EQ(remote.startPhoneTalk([](bool, std::optional<std::string>) {}),
              "Can't go live right now (output missing, or already live).");
    // A callback left set after a refusal would be called for some later talk that has nothing to
    // do with this request.
    EXPECT_FALSE(app.engine().onRemoteLive) << "a refused talk leaves no callback behind";
}

TEST_F(AppRemote, LiveAndStandbyForAPhone)
{
    AppModel& app = start(false);
    auto& remote = controller();
    // Asking for the state that already holds is a success, not an error, in both directions: a
    // phone with an outdated status can repeat its request harmlessly.
    EXPECT_EQ(remote.setLive(false, std::nullopt, "Anna"), SetLiveOutcome::ok()) << "already in Standby";
    EXPECT_EQ(remote.setLive(true, std::nullopt, "Anna"), SetLiveOutcome::ok());
    EXPECT_TRUE(app.isLiveNow());
    EXPECT_EQ(remote.setLive(true, std::nullopt, "Anna"), SetLiveOutcome::ok());

    // With a setup code, even while the lock is open on the computer.
    ASSERT_TRUE(app.volunteer().setCode("1234"));
    // Unlocking on the computer does not count for a phone, which has to send the code with each
    // request to go to Standby.
    app.volunteer().unlock("1234");
    EXPECT_EQ(remote.setLive(false, std::nullopt, "Anna"), SetLiveOutcome::wrongCode());
    EXPECT_EQ(remote.setLive(false, "9999", "Anna"), SetLiveOutcome::wrongCode());
    // A missing code and a wrong one are recorded alike, one row per attempt, with the phone's
    // name as the source. The phone gets the same answer for both.
    const auto refused = scene.events("Go to Standby refused");
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].source, "iPhone · Anna");
    EXPECT_EQ(refused[0].outcomeRaw, "failed");
    EXPECT_EQ(refused[0].detail, "The setup code was missing or wrong");
    EXPECT_TRUE(app.isLiveNow());
    EXPECT_EQ(remote.setLive(false, "1234", "Anna"), SetLiveOutcome::ok());
    EXPECT_FALSE(app.isLiveNow());

    // The application is in Standby again here, so the next request is a real attempt to go Live
    // and fails for lack of an output.
    scene.hw.unplug(scene.hw.idOf("usb-pa"));
    scene.executor.runPending();
    const auto outcome = remote.setLive(true, std::nullopt, "Anna");
    EXPECT_EQ(outcome.kind, SetLiveOutcome::Kind::failed);
    // The phone's text carries the application's own error. If there were none, the comparison
    // would be made with "?" instead of reading an empty optional.
    EXPECT_EQ(outcome.message, "Couldn't Go Live: " + app.lastErrorText().value_or("?"));
}

TEST_F(AppRemote, PhoneClipPlaysAfterTheProfilesChime)
{
    AppModel& app = start(false);
    const auto file = scene.support / "clip.wav";
    // A level of 0.01 is a peak of about -40 dB below full scale, a quiet clip.
    ASSERT_TRUE(AudioFileWriter::write(tone(1.0, 0.01f), file, AudioFileWriter::FileType::wavFloat32));
    std::ifstream in(file, std::ios::binary);
    // Stream buffer iterators copy the file byte for byte; formatted reading would skip bytes that
    // look like white space and damage the clip.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    EXPECT_EQ(controller().playTalkClip(bytes), std::nullopt);
    scene.executor.advance(20ms);
    const auto& playing = app.engine().nowPlaying();
    ASSERT_TRUE(playing);
    EXPECT_EQ(playing->title, "Phone clip");
    // The clip counts as live speech in the engine's ranking although it is a finished recording,
    // and the profile's chime and gap go before it as for a live talk.
    EXPECT_EQ(playing->tier, PlayTier::liveMic);
    EXPECT_EQ(playing->trigger, PlayTrigger::remote);
    EXPECT_EQ(playing->chimeName, "Two-tone chime");
    EXPECT_TRUE(playing->chime);
    EXPECT_EQ(playing->gapMilliseconds, app.store().currentProfile()->preRollGapMS);
    // A clip belongs to no board button and asks for no route of its own, so both stay empty.
    EXPECT_EQ(playing->quickBoardSlot, std::nullopt);
    EXPECT_EQ(playing->route, std::nullopt);
}

TEST_F(AppRemote, PairedPhonesAreStoredRows)
{
    AppModel& app = start(false);
    auto& remote = controller();
    // The parentheses matter: they make 32 bytes of value 7, where braces would list two values.
    const Bytes annaKey(32, 7);
    const QUuid anna = remote.addPairedRemote("Anna", annaKey);
    // Storing the same key twice is accepted and gives two rows; a lookup by key then has to
    // choose one, and it takes the earlier.
    remote.addPairedRemote("Second Anna", annaKey);
    EXPECT_EQ(remote.findPairedRemote(annaKey), (PairedRemoteRef{anna, "Anna"})) << "the first with the key";
    EXPECT_EQ(remote.findPairedRemote(Bytes(32, 8)), std::nullopt);

    // Moves the clock away from the time of pairing, so that the comparison below can tell a fresh
    // "last seen" from one set when the row was made.
    scene.clock.advance(5s);
    remote.markRemoteSeen(anna);
    remote.markRemoteSeen(QUuid::createUuid()); // no such row: still saves
    auto rows = app.store().context().fetch<PairedRemote>().value();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->lastSeenAt, scene.clock.now());

    EXPECT_TRUE(port().removePairedRemote(anna));
    // The row is already gone, so the second removal reports false and, as the single event below
    // shows, records nothing.
    EXPECT_FALSE(port().removePairedRemote(anna));
    rows = app.store().context().fetch<PairedRemote>().value();
    ASSERT_EQ(rows.size(), 1u);
    // Removal goes by the row's id and not by its key, so the other phone with the same key stays.
    EXPECT_EQ(rows[0]->name, "Second Anna");
    const auto removed = scene.events("Remote removed: Anna");
    ASSERT_EQ(removed.size(), 1u);
    // The event identifies the removed phone by the fingerprint of its key, not by the key itself.
    EXPECT_EQ(removed[0].detail, cairnwire::RemoteCrypto::fingerprint(annaKey));
}

TEST(ComputerName, ComesFromTheMachineInfoElseTheHostName)
{
    QTemporaryDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "machine-info";
    const std::string hostName = QSysInfo::machineHostName().toStdString();
    // Double quotes are removed and escapes inside them resolved, so \" becomes a plain quote.
    // Inside single quotes a backslash stays as it is. An empty value is treated like a missing
    // line: both fall back to the host name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CHASSIS=laptop\nPRETTY_HOSTNAME=\"Anna's \\\"Desk\\\"\"\n", "Anna's \"Desk\""},
        {"PRETTY_HOSTNAME='Front of house \\ left'\n", "Front of house \\ left"},
        {"PRETTY_HOSTNAME=Stage\n", "Stage"},
        {"PRETTY_HOSTNAME=\n", hostName},
        {"CHASSIS=desktop\n", hostName},
    };
    for (const auto& [contents, expected] : cases) {
        // The stream is a temporary that closes at the end of the statement, so the contents are
        // on disk before the name is read. Opening it truncates the file, so nothing of the
        // previous case remains.
        std::ofstream(file) << contents;
        EXPECT_EQ(AppRemoteModel::localHostName(file), expected) << contents;
    }
    EXPECT_EQ(AppRemoteModel::localHostName(file.parent_path() / "missing"), hostName);
}

// A phone's session over the local listener: every message it receives, opened in order.
struct PhoneSession {
    Phone phone;
    PhoneClient client{phone};
    // Opened messages not yet taken by next(). Both next() and count() add to it, and only next()
    // removes from it.
    std::vector<RemoteMessage> received;
    // Index of the first frame that next() and count() have not yet handed to phone.open().
    // connect() leaves it at 0, so the welcome frame passes through as well; a frame that yields
    // no message is skipped.
    std::size_t opened = 0;

    // Waits for a message that matches, among those not yet looked at.
    std::optional<RemoteMessage> next(const std::function<bool(const RemoteMessage&)>& match)
    {
        std::optional<RemoteMessage> found;
        waitUntil([&] {
            // Keeps the first match if the condition is evaluated again: by then the match has
            // been erased, and another search could replace it with a later message.
            if (found)
                return true;
            for (; opened < client.frames.size(); ++opened)
                if (auto m = phone.open(client.frames[opened]))
                    received.push_back(*m);
            for (auto it = received.begin(); it != received.end(); ++it)
                if (match(*it)) {
                    found = *it;
                    // Drops the match and everything before it. With a board and a status waiting,
                    // next("status") discards the board too, so a test must ask for messages in
                    // the order in which they arrive.
                    received.erase(received.begin(), it + 1);
                    return true;
                }
            return false;
        });
        return found;
    }
    std::optional<RemoteMessage> next(std::string_view caseName)
    {
        return next([&](const RemoteMessage& m) { return m.caseName() == caseName; });
    }
    // How many of that kind arrived by now (after a short turn of the event loop).
    int count(std::string_view caseName)
    {
        // The condition is never true, so this waits out its full 100 ms and gives frames on their
        // way time to arrive.
        waitUntil([] { return false; }, 100);
        for (; opened < client.frames.size(); ++opened)
            if (auto m = phone.open(client.frames[opened]))
                received.push_back(*m);
        // Counts what is left after the last next(), without taking it, so a message already
        // returned is not included.
        return int(std::ranges::count_if(received, [&](const RemoteMessage& m) { return m.caseName() == caseName; }));
    }
    // A stored phone's session: hello → welcome.
    bool connect(const QUrl& url, const Bytes& macKey)
    {
        if (!client.open(url))
            return false;
        client.send(phone.hello());
        // The first frame must be the welcome, and it is checked against the computer's public key
        // the phone was given. A wrong key or no frame in time makes the connection fail.
        return client.waitForFrames(1) && phone.welcome(client.frames[0], macKey);
    }
    // Sends a request and waits for its result.
    std::optional<RemoteMessage::Result> ask(const RemoteMessage& request, const QUuid& id)
    {
        client.send(phone.sealed(request));
        // Matching by request id keeps the result of another request from being taken for this
        // one. Pushes that arrive before the result are dropped by next(), and no result in time
        // gives std::nullopt.
        auto m = next([&](const RemoteMessage& r) {
            const auto* result = std::get_if<RemoteMessage::Result>(&r.value);
            return result && result->requestID == id;
        });
        return m ? std::optional(std::get<RemoteMessage::Result>(m->value)) : std::nullopt;
    }
};

TEST_F(AppRemote, APhonePairsPlaysAndGoesToStandbyOverTheListener)
{
    AppModel& app = start(true);
    announcement("Doors", 1);
    // The server exists and has a port here because the remote was enabled at the start; its
    // actual port is read back for the advertisement, the status line and the address below.
    auto* server = controller().server();
    ASSERT_TRUE(server && server->isListening());
    ASSERT_TRUE(advertiser.current);
    EXPECT_EQ(advertiser.current->name, "Orvane on Desk");
    EXPECT_EQ(advertiser.current->port, *server->port());
    EXPECT_EQ(port().statusLine(),
              "Phone remote: listening on port " + std::to_string(*server->port()) + " as \"Orvane on Desk\"");
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1").arg(*server->port()));

    // The typed code gives the invite; the invite pairs.
    const auto invite = controller().makePairingInvite();
    ASSERT_TRUE(invite);
    PhoneSession session;
    {
        // Fetching the invite and pairing use a connection each, closed at the end of this block,
        // so the session afterwards is a new connection by a phone that is already stored.
        PhoneClient asking(session.phone);
        ASSERT_TRUE(asking.open(url));
        // Making the invite also sets a pending code, which is what a person would type. The phone
        // trades it for a link that decodes to the same invite.
        asking.send(Phone::inviteRequest(*controller().hub()->pendingCode()));
        ASSERT_TRUE(asking.waitForFrames(1));
        const auto link = std::get<WireFrame::Invite>(asking.frames[0].value).url;
        ASSERT_TRUE(link);
        EXPECT_EQ(cairnwire::PairingInvite::fromUrl(*link), invite);

        PhoneClient pairing(session.phone);
        ASSERT_TRUE(pairing.open(url));
        pairing.send(session.phone.pair(*invite));
        ASSERT_TRUE(pairing.waitForFrames(1));
        EXPECT_TRUE(std::get<WireFrame::Paired>(pairing.frames[0].value).ok);
    }
    const auto rows = app.store().context().fetch<PairedRemote>().value();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->name, "Anna");
    EXPECT_EQ(scene.events("Remote paired: Anna").size(), 1u);

    // hello → welcome, board, status.
    ASSERT_TRUE(session.connect(url, invite->macKey));
    // The board is asked for before the status because next() discards whatever came ahead of its
    // match.
    const auto board = session.next("board");
    ASSERT_TRUE(board);
    EXPECT_EQ(std::get<RemoteMessage::Board>(board->value).buttons,
              (std::vector<cairnwire::BoardButton>{{1, "Doors", 0.1, "Two-tone chime"}}));
    const auto first = session.next("status");
    ASSERT_TRUE(first);
    EXPECT_FALSE(std::get<RemoteMessage::Status>(first->value).status.armed);
    // Executor time moves but nothing in the application does, so a status sent on a fixed beat
    // would be caught here.
    scene.executor.advance(1s);
    EXPECT_EQ(session.count("status"), 0) << "nothing changed: nothing pushed";

    // Go Live, then a play answered, logged and pushed as the status.
    const QUuid live = QUuid::createUuid();
    EXPECT_EQ(session.ask(RemoteMessage{RemoteMessage::SetLive{true, std::nullopt, live}}, live)->ok, true);
    EXPECT_TRUE(app.isLiveNow());
    const QUuid play = QUuid::createUuid();
    const auto played = session.ask(RemoteMessage{RemoteMessage::Play{1, play}}, play);
    ASSERT_TRUE(played);
    EXPECT_TRUE(played->ok);
    EXPECT_TRUE(scene.logged("Remote: Anna pressed 1 played"));
    // Status pushes are held back by a throttle that runs on executor time, so none would come
    // without this step. The search then passes over statuses without the title, such as one
    // caused by going Live.
    scene.executor.advance(2 * RemoteController::kStatusThrottle);
    const auto pushed = session.next([](const RemoteMessage& m) {
        const auto* s = std::get_if<RemoteMessage::Status>(&m.value);
        return s && s->status.onAirTitle == "Doors";
    });
    ASSERT_TRUE(pushed);
    EXPECT_TRUE(std::get<RemoteMessage::Status>(pushed->value).status.armed);

    // Standby needs the setup code.
    ASSERT_TRUE(app.volunteer().setCode("1234"));
    const QUuid wrong = QUuid::createUuid();
    // The refusal comes back as an ordinary result with the request's id, so the phone can tie the
    // message to the button that was pressed.
    const auto refused = session.ask(RemoteMessage{RemoteMessage::SetLive{false, "0000", wrong}}, wrong);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "That's not the setup code.");
    EXPECT_TRUE(app.isLiveNow());
    const QUuid right = QUuid::createUuid();
    EXPECT_EQ(session.ask(RemoteMessage{RemoteMessage::SetLive{false, "1234", right}}, right)->ok, true);
    EXPECT_FALSE(app.isLiveNow());
    const auto events = scene.events("Go to Standby refused");
    // One event for the wrong code; the successful request that follows adds none.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, "iPhone · Anna");

    // A save of the library reaches the phone as a new board, once the saves settle.
    announcement("Lost child", 2);
    // The new board waits until no save has come for this long. Without the step the phone would
    // receive nothing, since executor time does not pass by itself.
    scene.executor.advance(RemoteController::kBoardDebounce);
    const auto newBoard = session.next("board");
    ASSERT_TRUE(newBoard);
    EXPECT_EQ(std::get<RemoteMessage::Board>(newBoard->value).buttons.size(), 2u);
}

TEST_F(AppRemote, APhonesLiveTalkReachesTheEngineAndEndsWhenItLeaves)
{
    AppModel& app = start(true);
    app.toggleLive("Operator");
    auto& remote = controller();
    auto session = std::make_unique<PhoneSession>();
    // Stores the phone's key directly, which has the same effect as pairing. The computer's key,
    // which an invite would have carried, is therefore taken from the hub below.
    remote.addPairedRemote(session->phone.name, session->phone.key.publicKey());
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1").arg(*remote.server()->port()));
    ASSERT_TRUE(session->connect(url, remote.hub()->identity().publicKey()));

    const QUuid start = QUuid::createUuid();
    const auto answer = session->ask(RemoteMessage{RemoteMessage::LiveStart{start}}, start);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->ok);
    // The engine opens the talk after the profile's chime and gap.
    for (int i = 0; i < 100 && !app.engine().remoteLiveOpen(); ++i)
        scene.executor.advance(50ms);
    // The loop stops after at most 100 steps of 50 ms, 5 s of executor time, so a talk that does
    // not open fails here and does not hang.
    ASSERT_TRUE(app.engine().remoteLiveOpen());
    const auto opened = session->next("liveState");
    ASSERT_TRUE(opened);
    EXPECT_TRUE(std::get<RemoteMessage::LiveState>(opened->value).open);

    // The audio crosses a real socket, so its arrival is seen as growth over this count, waited
    // for and not checked at once.
    const int queuedBefore = app.engine().remoteFramesQueued();
    session->client.send(session->phone.sealed(
        RemoteMessage{RemoteMessage::LiveAudio{1, cairnwire::LiveAudio::encode(std::vector<float>(480, 0.2f))}}));
    EXPECT_TRUE(waitUntil([&] { return app.engine().remoteFramesQueued() > queuedBefore; }));

    // The phone goes without a word: its talk ends on the engine.
    session.reset();
    EXPECT_TRUE(waitUntil([&] { return !app.engine().remoteLiveOpen(); }));
    EXPECT_TRUE(waitUntil([&] { return remote.hub()->connections().empty(); }));
}

// While something plays, the status is watched for the values that change without a signal only
// while a phone is connected to hear of them: with none, nothing repeats.
TEST_F(AppRemote, TheStatusWatchRunsOnlyWhileSomethingPlaysWithAPhoneConnected)
{
    AppModel& app = start(true);
    // Started on the computer and not by a phone, so there is something to watch while nobody is
    // connected.
    app.play(announcement("Doors", 1));
    scene.executor.runPending();
    ASSERT_TRUE(app.engine().isPlaying());
    EXPECT_FALSE(port().watchingStatus()) << "no phone is connected";

    auto& remote = controller();
    auto session = std::make_unique<PhoneSession>();
    remote.addPairedRemote(session->phone.name, session->phone.key.publicKey());
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1").arg(*remote.server()->port()));
    ASSERT_TRUE(session->connect(url, remote.hub()->identity().publicKey()));
    // A first status shows that the phone is fully welcomed, not just connected at the socket,
    // before the watch is checked.
    ASSERT_TRUE(session->next("status"));
    EXPECT_TRUE(port().watchingStatus());

    // The phone goes while the play goes on: the watch stops.
    session.reset();
    ASSERT_TRUE(waitUntil([&] { return remote.hub()->connections().empty(); }));
    // The hub notices the loss through the event loop; what follows from it in the application
    // runs from the executor.
    scene.executor.runPending();
    // Still playing, so the watch can only have stopped because the phone left, not because the
    // item ended.
    ASSERT_TRUE(app.engine().isPlaying());
    EXPECT_FALSE(port().watchingStatus());
}

} // namespace
} // namespace orvane::control::test
