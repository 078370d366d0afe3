// The control surface's actions without the socket: the seven intents through the trigger
// commands, the item listing and search over a real store, the wait for the application
// object on a fake clock, the Standby lock-out, and the command-line client's rules.

#include "ControlTestSupport.h"

#include "Orvane/control/AppModelWait.h"
#include "Orvane/control/ControlClient.h"
#include "Orvane/control/ControlIntents.h"
#include "Orvane/control/LibraryItemQuery.h"
#include "Orvane/control/StandbyLockout.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvane {
namespace {

const TimePoint kNow = testing::kTestNow;

// A real library store with a recording model over it.
class LibraryActions : public ::testing::Test, protected testing::TestLibrary {
protected:
    // The model gets a plain pointer and doesn't own the store. The store belongs to the base
    // class, so it is still there when the model, a member, is destroyed.
    void SetUp() override
    {
        ASSERT_TRUE(store) << openError;
        model.store = store.get();
    }
    // Marks sequences with "(S)", so a comparison of titles also checks the kind of each item.
    static std::vector<std::string> titles(const std::vector<LibraryItemEntity>& list)
    {
        std::vector<std::string> out;
        for (const auto& e : list)
            out.push_back(e.title + (e.isSequence ? " (S)" : ""));
        return out;
    }

    testing::RecordingModel model;
};

// Items are added with kinds mixed and titles out of order, so the listing can't pass by keeping
// the order of insertion. Numbers in titles count as numbers: "2 minutes" comes before "10
// minutes", which plain character order would turn round.
TEST_F(LibraryActions, ListingPutsAnnouncementsFirstEachInTitleOrderAndSearchIgnoresCase)
{
    sequence("Evening set");
    const auto doors = announcement("Doors open");
    announcement("lost child");
    const auto bar = announcement("Bar closes in 10 minutes");
    announcement("Bar closes in 2 minutes");
    sequence("Door drill");
    EXPECT_EQ(titles(LibraryItemQuery::suggestedEntities(*store)),
              (std::vector<std::string>{"Bar closes in 2 minutes", "Bar closes in 10 minutes", "Doors open",
                                        "lost child", "Door drill (S)", "Evening set (S)"}));
    EXPECT_EQ(titles(LibraryItemQuery::entities(*store, "DOOR")),
              (std::vector<std::string>{"Doors open", "Door drill (S)"}));
    // The match may lie inside a word: "ld" is found in "child".
    EXPECT_EQ(titles(LibraryItemQuery::entities(*store, "ld")), (std::vector<std::string>{"lost child"}));
    EXPECT_TRUE(LibraryItemQuery::entities(*store, "nothing like it").empty());
    // A lookup by ids drops the unknown id, lists the repeated one once, and answers in title
    // order, not in the order asked.
    EXPECT_EQ(titles(LibraryItemQuery::entities(
                  *store, std::vector<QUuid>{doors->id, QUuid::createUuid(), bar->id, doors->id})),
              (std::vector<std::string>{"Bar closes in 10 minutes", "Doors open"}));
}

TEST_F(LibraryActions, PlayAnnouncementResolvesTheItemByIdOrSaysItIsGone)
{
    const auto doors = announcement("Doors open");
    const auto set = sequence("Evening set");
    // The entity's kind is not consulted: the id decides.
    EXPECT_EQ(perform(PlayAnnouncementIntent{{doors->id, "Doors open", true}}, model),
              "ok: playItem Doors open Shortcuts");
    // The title stored in the intent is out of date here; the command must use the one now in the
    // store.
    EXPECT_EQ(perform(PlayAnnouncementIntent{{set->id, "old title", false}}, model),
              "ok: playItem Evening set Shortcuts");
    store->context().remove(doors);
    store->save();
    // With the item gone, the title carried by the intent is all that is left to name it in the
    // message. The refusal comes before any command, so the call count stays at two.
    EXPECT_EQ(perform(PlayAnnouncementIntent{{doors->id, "Doors open", false}}, model),
              std::unexpected(ActionRefused{"Doors open isn't in the Library any more."}));
    EXPECT_EQ(model.calls.size(), 2u);
}

// `call` does double duty: it is the entry the recording model is expected to log and the key
// under which a test can set that command's answer. `name` becomes part of the test's name, so it
// must keep to letters, digits and underscores.
struct IntentCase {
    const char* name;
    ControlIntent intent;
    std::string call;
};

class Intents : public ::testing::TestWithParam<IntentCase> { };

// Performs the intent twice, first with the model's standard answer and then with a refusal set
// for the same call. The log must show the command once per attempt, so a refusal is neither
// retried nor held back.
TEST_P(Intents, CallTheirCommandAsShortcutsAndPassItsAnswerOn)
{
    const auto& c = GetParam();
    testing::RecordingModel model;
    EXPECT_EQ(perform(c.intent, model), "ok: " + c.call);
    model.answers[c.call] = {false, "refused: " + c.call};
    EXPECT_EQ(perform(c.intent, model), std::unexpected(ActionRefused{"refused: " + c.call}));
    EXPECT_EQ(model.calls, (std::vector<std::string>{c.call, c.call}));
}

// The two Standby cases show that a missing code is logged as "-", while " 12 " goes through with
// its spaces: trimming isn't the intent's job.
INSTANTIATE_TEST_SUITE_P(
    Seven, Intents,
    ::testing::Values(IntentCase{"PlayButton", PlayQuickBoardButtonIntent{4}, "playButton 4 Shortcuts"},
                      IntentCase{"StopAll", StopAllIntent{}, "stopAll Shortcuts"},
                      IntentCase{"Hold", HoldScheduleIntent{}, "hold Shortcuts"},
                      IntentCase{"Resume", ResumeScheduleIntent{}, "resume Shortcuts"},
                      IntentCase{"GoLive", GoLiveIntent{}, "goLive Shortcuts"},
                      IntentCase{"Standby", GoToStandbyIntent{}, "standby - Shortcuts"},
                      IntentCase{"StandbyCode", GoToStandbyIntent{" 12 "}, "standby  12  Shortcuts"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppShortcuts, TheLauncherOffersStopHoldAndResume)
{
    std::vector<std::string> phrases;
    // A phrase stops just before the application's name, so the name is added here to check how
    // the whole sentence reads.
    for (const auto& s : appShortcuts())
        phrases.push_back(std::string(s.phrase) + "Orvane|" + s.shortTitle + "|" + s.systemImage);
    EXPECT_EQ(phrases,
              (std::vector<std::string>{"Stop all in Orvane|Stop All|stop.fill",
                                        "Hold the schedule in Orvane|Hold Schedule|pause.fill",
                                        "Resume the schedule in Orvane|Resume Schedule|play.fill"}));
    // In a desktop entry, an id listed under Actions needs a group of the same name. The ids here
    // are also the client's command words, so renaming one means changing it in three places.
    EXPECT_EQ(desktopEntryActions("/usr/bin/orvane-ctl"),
              "Actions=stop-all;hold;resume;\n"
              "\n[Desktop Action stop-all]\nName=Stop All\n"
              "Icon=media-playback-stop\nExec=/usr/bin/orvane-ctl stop-all\n"
              "\n[Desktop Action hold]\nName=Hold Schedule\n"
              "Icon=media-playback-pause\nExec=/usr/bin/orvane-ctl hold\n"
              "\n[Desktop Action resume]\nName=Resume Schedule\n"
              "Icon=media-playback-start\nExec=/usr/bin/orvane-ctl resume\n");
    for (const auto& s : appShortcuts()) // each runs a command the client knows
        EXPECT_TRUE(controlRequestFor({s.command})) << s.command;
}

// ---- the wait for the application object ---------------------------------------------------

class Wait : public ::testing::Test {
protected:
    // The executor works on this clock, so advancing the executor moves the waiting time without
    // real delay.
    FakeClock clock{kNow};
    FakeExecutor executor{clock};
    testing::RecordingModel model;
    bool present = false;
    int reads = 0;
    // Receives what the wait hands over, including nullptr for a wait that gave up. Its size
    // therefore tells whether, and how often, the callback ran.
    std::vector<ControlModel*> done;
    // Counts its calls in `reads`, which lets a test check the number of tries as well as the
    // outcome.
    ModelProvider provider = [this]() -> ControlModel* {
        ++reads;
        return present ? &model : nullptr;
    };
};

TEST_F(Wait, GoesOnAtOnceWhenTheModelIsThere)
{
    // The first try happens inside the constructor, so the answer is there without advancing the
    // clock, and no timer may be left over.
    present = true;
    AppModelWait wait(executor, provider, [&](ControlModel* m) { done.push_back(m); });
    EXPECT_EQ(done, std::vector<ControlModel*>{&model});
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST_F(Wait, GoesOnWhenTheModelComesWithinTenSeconds)
{
    AppModelWait wait(executor, provider, [&](ControlModel* m) { done.push_back(m); });
    // The first try is at 0 ms and another follows each 100 ms, so try n falls at (n - 1) * 100
    // ms. At 9800 ms 99 tries have failed, which leaves exactly one.
    executor.advance(Milliseconds(9800));
    EXPECT_TRUE(done.empty());
    present = true;
    executor.advance(Milliseconds(100)); // the 100th try, at 9.9 s
    EXPECT_EQ(done, std::vector<ControlModel*>{&model});
    EXPECT_EQ(reads, 100);
}

TEST_F(Wait, RefusesAfterTheHundredthTryAndItsPause)
{
    AppModelWait wait(executor, provider, [&](ControlModel* m) { done.push_back(m); });
    // The last try is at 9900 ms, but its pause still has to pass, so the refusal comes at 10000
    // ms and not a millisecond sooner.
    executor.advance(Milliseconds(9999));
    EXPECT_TRUE(done.empty());
    executor.advance(Milliseconds(1));
    EXPECT_EQ(done, std::vector<ControlModel*>{nullptr});
    EXPECT_EQ(reads, 100);
    // A model that turns up after the refusal must not cause a second callback.
    present = true;
    executor.advance(Milliseconds(1000));
    EXPECT_EQ(done.size(), 1u);
}

// Covers both ways to end a wait early: cancel() and destruction. In each case the model appears
// afterwards, so a timer still alive would find it and be noticed.
TEST_F(Wait, ACancelledWaitCallsNothing)
{
    {
        AppModelWait wait(executor, provider, [&](ControlModel* m) { done.push_back(m); });
        executor.advance(Milliseconds(300));
        wait.cancel();
        present = true;
        executor.advance(Milliseconds(300));
    }
    // Taken away again, because otherwise the second wait would finish in its constructor and
    // there would be nothing to destroy while waiting.
    present = false;
    {
        AppModelWait gone(executor, provider, [&](ControlModel* m) { done.push_back(m); }); // destroyed while waiting
    }
    present = true;
    // Goes past the ten seconds, so a late refusal would show up as well as a late success.
    executor.advance(Milliseconds(11000));
    EXPECT_TRUE(done.empty());
}

// ---- the Standby lock-out ------------------------------------------------------------------

TEST(StandbyLockoutRules, FiveCodeRefusalsLockForFiveMinutes)
{
    FakeClock clock{kNow};
    StandbyLockout lockout(clock);
    // The lock-out recognises a wrong code by this exact message, so the constant is used instead
    // of a copy of its text.
    const TriggerResult wrong{false, std::string(kStandbyCodeRefused)};
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(lockout.record(wrong));
    // Such a refusal doesn't reset the count either: the next wrong code is the fifth and locks.
    EXPECT_FALSE(lockout.record({false, "Couldn't go to Standby: see the Log."})) << "other refusals do not count";
    EXPECT_FALSE(lockout.refusal());
    // record() returns true for the refusal that starts the lock, and false for the ones before
    // it.
    EXPECT_TRUE(lockout.record(wrong));
    EXPECT_EQ(lockout.refusal(), "Too many wrong setup codes. Go to Standby can be tried again in 5 minutes.");
    // 59 of the 300 seconds are left, and the message rounds up to a whole minute, so it doesn't
    // promise "0 minutes".
    clock.advance(std::chrono::seconds(241));
    EXPECT_EQ(lockout.refusal(), "Too many wrong setup codes. Go to Standby can be tried again in 1 minute.");
    clock.advance(std::chrono::seconds(59));
    EXPECT_FALSE(lockout.refusal());

    // The count starts again after the lock-out and after a success.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(lockout.record(wrong));
    // A success between two runs of four: without the reset, the first wrong code after it would
    // be the fifth and lock.
    EXPECT_FALSE(lockout.record({true, "Standby."}));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(lockout.record(wrong));
    EXPECT_FALSE(lockout.refusal());
    EXPECT_TRUE(lockout.record(wrong));
}

// ---- the command-line client ---------------------------------------------------------------

struct ClientRun {
    // The process exit code as the tests expect it: 0 for success, 1 for a refusal or no usable
    // answer, 2 for wrong arguments.
    int code;
    std::string out;
    std::string err;
    std::vector<std::string> sent;
    // Sum of the pauses the client asked for. They are added up instead of slept, so ten seconds
    // of retrying cost no time.
    Milliseconds slept{0};
};

// Runs the client against a scripted server. `server` gets the number of the try, counted from 1,
// and returns the answer line, or nothing to act as if no server were there.
ClientRun runClient(const std::vector<std::string>& args, std::function<std::optional<std::string>(int try_)> server,
                    bool accessRefused = false)
{
    ClientRun run;
    int tries = 0;
    ControlExchange exchange{[&](const std::string& line) -> std::expected<std::string, ControlExchange::Failure> {
                                 // Recorded before the outcome is known, so `sent` also counts the
                                 // tries that failed.
                                 run.sent.push_back(line);
                                 if (accessRefused)
                                     return std::unexpected(ControlExchange::Failure::accessRefused);
                                 if (auto answer = server(++tries))
                                     return *answer;
                                 return std::unexpected(ControlExchange::Failure::noServer);
                             },
                             [&](Milliseconds pause) { run.slept += pause; }};
    std::ostringstream out, err;
    run.code = runControlClient(args, out, err, exchange);
    run.out = out.str();
    run.err = err.str();
    return run;
}

TEST(ControlClientRules, KeepsTryingForTenSecondsThenSaysNotReady)
{
    const auto never = runClient({"stop-all"}, [](int) { return std::nullopt; });
    EXPECT_EQ(never.code, 1);
    EXPECT_EQ(never.err, "Orvane isn't ready yet. Try again in a moment.\n");
    // 100 tries with a pause of 100 ms after each one, the last included, make the full ten
    // seconds.
    EXPECT_EQ(never.sent.size(), 100u);
    EXPECT_EQ(never.slept, Milliseconds(10000));

    const auto third = runClient({"stop-all"}, [](int n) -> std::optional<std::string> {
        return n < 3 ? std::nullopt : std::optional<std::string>(R"({"ok":true,"message":"Stopped everything."})");
    });
    EXPECT_EQ(third.code, 0);
    EXPECT_EQ(third.out, "Stopped everything.\n");
    // Two failed tries mean two pauses; the one that succeeds isn't followed by another.
    EXPECT_EQ(third.slept, Milliseconds(200));
    EXPECT_EQ(third.sent.front(), "{\"command\":\"stop-all\"}\n");
}

// Arguments are converted, not just copied: the button becomes a number, the id is written in
// capitals, and the setup code stays a string. A request is one line, so the newline belongs to
// what is sent.
TEST(ControlClientRules, ArgumentsBecomeRequests)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"play-button", "3"}, R"({"command":"play-button","button":3})"},
        {{"play", "0f8fad5b-d9cb-469f-a165-70867728950e", "Doors"},
         R"({"command":"play","id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":"Doors"})"},
        {{"items"}, R"({"command":"items"})"},
        {{"items", "door"}, R"({"command":"items","text":"door"})"},
        {{"hold"}, R"({"command":"hold"})"},
        {{"resume"}, R"({"command":"resume"})"},
        {{"go-live"}, R"({"command":"go-live"})"},
        {{"standby"}, R"({"command":"standby"})"},
        {{"standby", "--code", "4711"}, R"({"command":"standby","code":"4711"})"},
    };
    for (const auto& [args, json] : cases) {
        const auto run = runClient(args, [](int) { return R"({"ok":true,"message":"fine"})"; });
        EXPECT_EQ(run.sent, std::vector<std::string>{json + "\n"}) << args[0];
        EXPECT_EQ(run.code, 0);
    }
    // Each of these is rejected before contact with the server. "3x" must not pass as 3, and a
    // code after "standby" needs its --code.
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {}, {"play-button"}, {"play-button", "3x"}, {"play", "not-an-id"}, {"standby", "4711"}, {"hold", "x"}}) {
        const auto run = runClient(bad, [](int) { return R"({"ok":true,"message":"fine"})"; });
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.sent.empty());
        EXPECT_NE(run.err.find("Usage: orvane-ctl"), std::string::npos);
    }
}

TEST(ControlClientRules, RefusalsGoToStandardErrorAndListsPrintOneLineEach)
{
    const auto refused =
        runClient({"go-live"}, [](int) { return R"({"ok":false,"message":"Couldn't Go Live: no."})"; });
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "Couldn't Go Live: no.\n");
    EXPECT_EQ(refused.out, "");

    // An empty answer differs from no server: the request may already have been carried out, so
    // sending it again could run the command twice.
    const auto silent = runClient({"go-live"}, [](int) { return std::string(); });
    EXPECT_EQ(silent.code, 1);
    EXPECT_EQ(silent.sent.size(), 1u) << "a server that took the request is not asked again";

    const auto list = runClient({"items"}, [](int) {
        return R"({"ok":true,"message":"","items":[{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","title":"Doors","isSequence":false},{"id":"1F8FAD5B-D9CB-469F-A165-70867728950E","title":"Set","isSequence":true}]})";
    });
    // Tabs separate the columns, because titles may contain spaces. The middle one turns
    // isSequence into a word.
    EXPECT_EQ(list.out,
              "0F8FAD5B-D9CB-469F-A165-70867728950E\tAnnouncement\tDoors\n"
              "1F8FAD5B-D9CB-469F-A165-70867728950E\tSequence\tSet\n");
}

} // namespace
} // namespace orvane
