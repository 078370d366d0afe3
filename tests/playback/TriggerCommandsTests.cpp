// The trigger commands against a recording host over a real store file: answers, permissions
// per source, and what each writes.

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/LibraryItem.h"
#include "Orvane/model/entities/SystemEvent.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/playback/TriggerCommands.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvane;

namespace {

// A scripted host: the fields decide what the commands are told, and calls keeps what they did, in
// order. Nothing here plays or queues, so a test sets playing and waiting by hand to put a button
// into a given state.
struct Host final : TriggerHost {
    LibraryStore* library = nullptr;
    // A query matches on the slot number, so a request on slot 1 is invisible to a press on
    // another button.
    std::optional<std::pair<std::int64_t, QUuid>> playing; // slot, request
    std::optional<std::pair<std::int64_t, QUuid>> waiting;
    bool missing = false, running = true, held = false, live = false, locked = false, toggleWorks = true;
    std::optional<std::string> error;
    // What the next play attempt returns. An empty value means the play was refused, which differs
    // from a queued or collapsed decision.
    std::optional<PlayQueue::Decision> nextDecision = PlayQueue::Decision::startNow();
    std::vector<std::string> calls;
    std::optional<EmergencyRequest> request;

    LibraryStore& store() override { return *library; }
    std::optional<QUuid> playingRequestFromSlot(std::int64_t slot) override
    {
        return playing && playing->first == slot ? std::optional(playing->second) : std::nullopt;
    }
    // Also clears the state, so the next press on the same button finds it idle, as it would after
    // a real stop.
    void stopRequest(const QUuid&) override { calls.push_back("stopRequest"), playing.reset(); }
    std::optional<QUuid> firstWaitingRequestFromSlot(std::int64_t slot) override
    {
        return waiting && waiting->first == slot ? std::optional(waiting->second) : std::nullopt;
    }
    void removeFromQueue(const QUuid&) override { calls.push_back("removeFromQueue"), waiting.reset(); }
    bool outputDeviceMissing() override { return missing; }
    bool engineRunning() override { return running; }
    void stopEverything() override { calls.push_back("stopEverything"); }
    std::optional<PlayQueue::Decision> playFromTrigger(const LibraryItem& item, PlayTrigger trigger,
                                                       std::optional<std::int64_t> slot) override
    {
        // Written as title, trigger and slot, for example "play Welcome hotkey 1", with "-" when
        // no slot was given.
        calls.push_back("play " + item.title() + " " + std::string(rawValue(trigger)) + " " +
                        (slot ? std::to_string(*slot) : "-"));
        return nextDecision;
    }
    void blockEmergency(const LibraryItem& item, PlayTrigger trigger, std::optional<std::int64_t>) override
    {
        calls.push_back("block " + item.title() + " " + std::string(rawValue(trigger)));
    }
    // Kept apart from calls, so a test that expects a PIN request must look at request as well as
    // at the call list.
    void publishEmergencyRequest(EmergencyRequest r) override { request = std::move(r); }
    void showMainWindow() override { calls.push_back("showMainWindow"); }
    bool scheduleHeld() override { return held; }
    // Leaves no entry in calls; the tests see a change of hold through the answers and the stored
    // events.
    void setScheduleHeld(bool h) override { held = h; }
    bool isLive() override { return live; }
    void toggleLive(const std::string& source) override
    {
        calls.push_back("toggleLive " + source);
        // With toggleWorks off the call is recorded but the state stays as it was, which is how a
        // failed Go Live looks to the command.
        if (toggleWorks)
            live = !live;
    }
    std::optional<std::string> lastError() override { return error; }
    bool volunteerLocked() override { return locked; }
    // Ignores whether the lock is on; deciding when a code is needed is left to the command under
    // test.
    bool verifyVolunteerCode(const std::string& code) override { return code == "2468"; }
    void addLog(const std::string& line) override { calls.push_back("log " + line); }
};

// Gives each test a fresh store with a plain item on slot 1 and an emergency tone item on slot 2.
// Slots 3 to 9 stay empty, which the tests use for the empty button answer.
class TriggerCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = LibraryStore::open(std::filesystem::path(dir.path().toStdString()) / "Library", false, clock);
        ASSERT_TRUE(opened);
        store = std::move(*opened);
        // The host only borrows the store; the fixture owns it and, being declared in this order,
        // destroys the host first.
        host.library = store.get();
        add("Welcome", 1, std::nullopt);
        add("Evacuate", 2, "builtin:attention8");
    }
    void add(std::string title, std::int64_t slot, std::optional<std::string> chime)
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = std::move(title);
        a.quickBoardSlot = slot;
        a.chimeOverrideRaw = std::move(chime);
        store->context().insert(std::move(a));
        store->save();
    }
    // Joins title, source and detail with bars, so an event without a detail ends in a bare bar,
    // as in "Stop All|MIDI|".
    std::vector<std::string> events()
    {
        const auto rows = store->context().fetch<SystemEvent>();
        std::vector<std::string> out;
        for (const auto& e : rows.value())
            out.push_back(e->title + "|" + e->source + "|" + e->detail);
        return out;
    }

    QTemporaryDir dir;
    FakeClock clock;
    std::unique_ptr<LibraryStore> store;
    Host host;
};

TEST_F(TriggerCommandsTest, QuickBoardNumbersAndToggle)
{
    // 0 and 10 lie just outside the valid range of 1 to 9. Pressing and playing word the refusal
    // differently, so both forms are checked.
    EXPECT_EQ(pressQuickBoardButton(0, host, TriggerSource::hotkey), (TriggerAnswer{false, "There's no button 0."}));
    EXPECT_EQ(pressQuickBoardButton(10, host, TriggerSource::midi), (TriggerAnswer{false, "There's no button 10."}));
    EXPECT_EQ(playQuickBoardButton(10, host, TriggerSource::shortcuts),
              (TriggerAnswer{false, "There's no button 10: the Quick Board has buttons 1 to 9."}));
    EXPECT_EQ(pressQuickBoardButton(5, host, TriggerSource::hotkey), (TriggerAnswer{false, "Button 5 is empty."}));
    EXPECT_EQ(playQuickBoardButton(5, host, TriggerSource::shortcuts), (TriggerAnswer{false, "Button 5 is empty."}));

    EXPECT_EQ(pressQuickBoardButton(1, host, TriggerSource::hotkey), (TriggerAnswer{true, "Playing Welcome."}));
    // Set by hand, since the host's play call does not mark anything as playing. From here the two
    // commands part: playing leaves a running button alone and still answers ok, while pressing
    // stops it.
    host.playing = {1, QUuid::createUuid()};
    EXPECT_EQ(playQuickBoardButton(1, host, TriggerSource::shortcuts),
              (TriggerAnswer{true, "Welcome is already playing."}));
    EXPECT_EQ(pressQuickBoardButton(1, host, TriggerSource::hotkey), (TriggerAnswer{true, "Stopped button 1."}));
    // The stop just before cleared playing, so this press gets past that check and reaches the
    // waiting request.
    host.waiting = {1, QUuid::createUuid()};
    EXPECT_EQ(pressQuickBoardButton(1, host, TriggerSource::midi),
              (TriggerAnswer{true, "Took button 1 out of the queue."}));
    // Three entries for all the calls above: refused numbers, empty buttons and the button that
    // was already playing reached the host with no action.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"play Welcome hotkey 1", "stopRequest", "removeFromQueue"}));
}

TEST_F(TriggerCommandsTest, PlayAnswersFollowTheDecisionAndTheEngine)
{
    const auto item = *store->itemOnSlot(1);
    // Position 0 is the front of the queue, so the answer can promise that the item is next.
    host.nextDecision = PlayQueue::Decision::queued(0);
    EXPECT_EQ(playItemFromTrigger(item, std::nullopt, host, TriggerSource::shortcuts),
              (TriggerAnswer{true, "Welcome will play next."}));
    // A collapsed play still counts as success, because an equal request is already playing or
    // waiting.
    host.nextDecision = PlayQueue::Decision::collapsed();
    EXPECT_TRUE(playItemFromTrigger(item, std::nullopt, host, TriggerSource::shortcuts).ok);

    host.nextDecision.reset();
    // Each pair is (device missing, engine running). A missing device is named even while the
    // engine runs. With the device present, a stopped engine means that none is chosen, and a
    // running engine leaves only the pointer to the Log.
    const std::pair<std::pair<bool, bool>, std::string> refusals[] = {
        {{true, true}, "the PA's audio device is missing (OUTPUT MISSING)."},
        {{false, true}, "see the Log."},
        {{false, false}, "no PA device is chosen. Choose it in Settings ▸ Speakers."},
    };
    for (const auto& [state, reason] : refusals) {
        host.missing = state.first;
        host.running = state.second;
        EXPECT_EQ(playItemFromTrigger(item, 1, host, TriggerSource::midi),
                  (TriggerAnswer{false, "Couldn't play Welcome: " + reason}));
    }
}

TEST_F(TriggerCommandsTest, EmergencyToneItemsArePinGuardedOrBlockedPerSource)
{
    // Nobody can be asked for a PIN at a MIDI controller, so the item is blocked outright: the
    // host is told, and no request is published.
    EXPECT_EQ(pressQuickBoardButton(2, host, TriggerSource::midi),
              (TriggerAnswer{false, "Evacuate plays the emergency tone, which a MIDI controller can't play."}));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"block Evacuate midi"}));
    EXPECT_FALSE(host.request);

    for (TriggerSource source : {TriggerSource::hotkey, TriggerSource::shortcuts}) {
        host.calls.clear();
        EXPECT_EQ(
            pressQuickBoardButton(2, host, source),
            (TriggerAnswer{false, "Evacuate plays the emergency tone. Enter the Emergency PIN in Orvane to play it."}));
        ASSERT_TRUE(host.request);
        // The request is not reset between the two passes, so this comparison is what shows that
        // the second source published one of its own.
        EXPECT_EQ(host.request->trigger, playTrigger(source));
        EXPECT_EQ(host.request->slot, 2);
        EXPECT_EQ(host.calls, (std::vector<std::string>{"showMainWindow"})); // nothing played
    }
    // Only the two PIN requests are stored. The MIDI press leaves no event here, because blocking
    // is handed to the host.
    EXPECT_EQ(events(),
              (std::vector<std::string>{
                  "Emergency tone asked for|Hotkey|Evacuate: waiting for the Emergency PIN in the app",
                  "Emergency tone asked for|Shortcuts|Evacuate: waiting for the Emergency PIN in the app"}));
}

TEST_F(TriggerCommandsTest, StopHoldLiveAndStandbyRules)
{
    EXPECT_EQ(stopAllFromTrigger(host, TriggerSource::midi), (TriggerAnswer{true, "Stopped everything."}));
    // The stop comes first and the log line after it.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"stopEverything", "log Stop All (MIDI)"}));

    // Asking for the state the schedule is already in succeeds without an event. Of the four hold
    // calls here two change something, and only those two appear in the list at the end.
    EXPECT_EQ(setScheduleHeldFromTrigger(false, host, TriggerSource::shortcuts),
              (TriggerAnswer{true, "The schedule isn't on hold."}));
    EXPECT_EQ(setScheduleHeldFromTrigger(true, host, TriggerSource::shortcuts),
              (TriggerAnswer{true, "The schedule is on hold."}));
    EXPECT_EQ(setScheduleHeldFromTrigger(true, host, TriggerSource::midi),
              (TriggerAnswer{true, "The schedule is already on hold."}));
    EXPECT_EQ(setScheduleHeldFromTrigger(false, host, TriggerSource::midi),
              (TriggerAnswer{true, "The schedule is running again."}));

    EXPECT_EQ(goLiveFromTrigger(host, TriggerSource::midi), (TriggerAnswer{false, "A MIDI controller can't Go Live."}));
    // The host is already in Standby, yet MIDI is refused and not told so: the source is checked
    // before the state.
    EXPECT_EQ(goToStandbyFromTrigger(std::nullopt, host, TriggerSource::midi),
              (TriggerAnswer{false, "A MIDI controller can't go to Standby."}));
    EXPECT_EQ(goToStandbyFromTrigger(std::nullopt, host, TriggerSource::shortcuts),
              (TriggerAnswer{true, "Already in Standby."}));
    // Success is judged by whether the host is live after the toggle. With no error text to quote,
    // the answer points to the Log.
    host.toggleWorks = false;
    EXPECT_EQ(goLiveFromTrigger(host, TriggerSource::shortcuts),
              (TriggerAnswer{false, "Couldn't Go Live: see the Log."}));
    host.error = "Go Live blocked: amp overloaded";
    EXPECT_EQ(goLiveFromTrigger(host, TriggerSource::shortcuts),
              (TriggerAnswer{false, "Couldn't Go Live: Go Live blocked: amp overloaded"}));
    host.toggleWorks = true;
    // The error text from the failed attempt is still set, but the host did go live, so it must
    // not turn up in the answer.
    EXPECT_EQ(goLiveFromTrigger(host, TriggerSource::shortcuts), (TriggerAnswer{true, "Live."}));
    EXPECT_EQ(goLiveFromTrigger(host, TriggerSource::shortcuts), (TriggerAnswer{true, "Already Live."}));

    host.locked = true;
    // A missing code and a wrong one get the same answer, and each refusal is stored as an event
    // of its own. The check comes before the toggle, so the host stays live.
    for (std::optional<std::string> code : {std::optional<std::string>(), std::optional<std::string>("1111")})
        EXPECT_EQ(goToStandbyFromTrigger(code, host, TriggerSource::shortcuts),
                  (TriggerAnswer{false, "Go to Standby needs the setup code, and that isn't it."}));
    EXPECT_TRUE(host.live);
    EXPECT_EQ(goToStandbyFromTrigger("2468", host, TriggerSource::shortcuts), (TriggerAnswer{true, "Standby."}));
    EXPECT_FALSE(host.live);

    // The Go Live attempts, the MIDI refusals and the accepted move to Standby add nothing to this
    // list.
    EXPECT_EQ(events(),
              (std::vector<std::string>{
                  "Stop All|MIDI|",
                  "Schedule on hold|Shortcuts|",
                  "Schedule resumed|MIDI|",
                  "Go to Standby refused|Shortcuts|The setup code was missing or wrong",
                  "Go to Standby refused|Shortcuts|The setup code was missing or wrong",
              }));
}

} // namespace
