#pragma once
// Shared pieces of the control tests: the Qt application object, a recording application
// model, and waiting on the event loop for something the system delivers.

#include "Orvane/control/ControlModel.h"
#include "Orvane/control/HotKeyCombo.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/SequenceStep.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <filesystem>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvane::testing {

// A key no desktop takes for itself, for the hot-key tests.
inline const HotKeyCombo kF13{105, 0, "F13"};

// Makes the application object only when none exists yet, and never deletes the one it makes.
inline QCoreApplication& coreApplication()
{
    // QCoreApplication keeps references to argc and argv, so these must live as long as it does;
    // locals without static would dangle after the first call.
    static int argc = 1;
    static char name[] = "orvane_control_tests";
    static char* argv[] = {name, nullptr};
    // Stays null when an object already existed at the first call; the return line then asks
    // instance() instead.
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

// A fresh folder, removed with everything in it.
struct TempFolder {
    QTemporaryDir dir;
    std::filesystem::path path() const { return dir.path().toStdString(); }
};

// Runs the event loop until the condition holds or the bound passes; returns the condition.
inline bool spinUntil(const std::function<bool()>& condition, int boundMs = 5000)
{
    coreApplication();
    QDeadlineTimer deadline(boundMs);
    // The condition is tested before the deadline, so one that already holds returns without
    // running any events. The 20 caps the milliseconds spent in one pass, so the condition is
    // looked at again even while events keep coming.
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition that came true in the last pass counts even though the time
    // is up. It may run many times and must bear repeating.
    return condition();
}

inline const TimePoint kTestNow = TimePoint(std::chrono::seconds(1765800000));

// A real library store in a temporary folder, with items added and saved.
class TestLibrary {
public:
    // A failed open does not throw: store stays null and openError holds the message, so a test
    // checks store before adding items.
    TestLibrary()
    {
        coreApplication();
        auto opened = LibraryStore::open(folder.path() / "Library", false, clock);
        if (opened)
            store = std::move(*opened);
        else
            openError = opened.error().message;
    }
    // Needs an opened store. The creation time comes from the fake clock, so it is kTestNow until
    // a test moves the clock.
    Live<Announcement> announcement(std::string title)
    {
        Announcement a;
        a.id = QUuid::createUuid();
        a.title = std::move(title);
        a.createdAt = clock.now();
        auto live = store->context().insert(std::move(a));
        store->save();
        return live;
    }
    Live<PlaySequence> sequence(std::string title)
    {
        auto live = store->context().insert(
            PlaySequence::make(QUuid::createUuid(), std::move(title), "", std::nullopt, {}, std::nullopt, clock.now()));
        store->save();
        return live;
    }

    // The order of these members matters: folder and clock exist before the constructor opens the
    // store, and the store is destroyed before either of them.
    TempFolder folder;
    FakeClock clock{kTestNow};
    std::unique_ptr<LibraryStore> store;
    std::string openError;
};

// Records every call as a line and answers from scripted results.
class RecordingModel : public ControlModel {
public:
    std::vector<std::string> calls;
    std::vector<std::string> log;
    std::vector<std::string> toasts;
    std::map<std::string, TriggerResult> answers; // by call line; else {true, "ok: " + line}
    bool held = false;
    bool goAnswer = false;
    bool nextAnswer = false;
    bool micEnabled = true;
    // Not owned; must be set before anything calls libraryStore(), which dereferences it.
    LibraryStore* store = nullptr;

    // The line is recorded before the lookup, so a scripted refusal is seen in calls as well. With
    // answers["press 4 Hotkey"] set, slot 4 from that source gets the scripted result and slot 3
    // gets "ok: press 3 Hotkey".
    TriggerResult answer(const std::string& line)
    {
        calls.push_back(line);
        const auto it = answers.find(line);
        return it != answers.end() ? it->second : TriggerResult{true, "ok: " + line};
    }
    static std::string src(TriggerSource s) { return std::string(sourceText(s)); }

    TriggerResult pressQuickBoardButton(int slot, TriggerSource s) override
    {
        return answer("press " + std::to_string(slot) + " " + src(s));
    }
    TriggerResult playQuickBoardButton(int slot, TriggerSource s) override
    {
        return answer("playButton " + std::to_string(slot) + " " + src(s));
    }
    // Without a slot the number and its space drop out: "playItem Title source" against "playItem
    // Title 4 source".
    TriggerResult playItemFromTrigger(const LibraryItem& item, std::optional<int> slot, TriggerSource s) override
    {
        return answer("playItem " + item.title() + (slot ? " " + std::to_string(*slot) : "") + " " + src(s));
    }
    TriggerResult stopAllFromTrigger(TriggerSource s) override { return answer("stopAll " + src(s)); }
    TriggerResult setScheduleHeldFromTrigger(bool h, TriggerSource s) override
    {
        // held follows the request even when the scripted answer is a failure.
        auto r = answer(std::string(h ? "hold " : "resume ") + src(s));
        held = h;
        return r;
    }
    TriggerResult goLiveFromTrigger(TriggerSource s) override { return answer("goLive " + src(s)); }
    TriggerResult goToStandbyFromTrigger(const std::optional<std::string>& code, TriggerSource s) override
    {
        // A missing code is written as "-", so it differs from an empty one, which leaves two
        // spaces in a row.
        return answer("standby " + code.value_or("-") + " " + src(s));
    }
    // This and the engine and microphone calls below go straight into calls; entries in answers
    // have no effect on them.
    void stopEngineAndAudition() override { calls.push_back("engineStop"); }
    bool engineGo() override
    {
        calls.push_back("go");
        return goAnswer;
    }
    bool engineNextStep() override
    {
        calls.push_back("next");
        return nextAnswer;
    }
    void pushToTalk(bool down) override { calls.push_back(down ? "talk down" : "talk up"); }
    bool microphoneEnabled() const override { return micEnabled; }
    void endMicrophoneTalk() override { calls.push_back("endTalk"); }
    bool scheduleIsHeld() const override { return held; }
    void addLog(const std::string& line) override { log.push_back(line); }
    void showToast(const std::string& text) override { toasts.push_back(text); }
    LibraryStore& libraryStore() override { return *store; }
};

} // namespace orvane::testing
