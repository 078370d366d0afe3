// MIDI control: the parse of MIDI 1.0 words, the stored settings, learning, the device
// filter, and the thirteen actions carried out through the trigger commands, over the
// simulated MIDI backend; and a note-on through the ALSA sequencer where this machine has one.

#include "ControlTestSupport.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/control/MIDIControl.h"
#include "Orvane/platform/linux/AlsaMidiBackend.h"
#include "Orvane/platform/sim/SimulatedMidiBackend.h"

#include <QThread>

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <thread>

namespace orvane {
namespace {

using Kind = MIDIMessage::Kind;

// Packs one 32-bit packet word: message type in the top four bits, then group, status byte and two
// data bytes. word(2, 0, 0x90, 60, 1) gives 0x20903C01. Nothing is masked, so a type or group
// above 15 or a byte above 255 would spill into the field above it.
constexpr std::uint32_t word(unsigned type, unsigned group, unsigned status, unsigned d1, unsigned d2)
{
    return (type << 28) | (group << 24) | (status << 16) | (d1 << 8) | d2;
}

// An empty `message` means the parser must drop the word. `name` becomes part of the gtest name,
// so it has to be unique in the list and made of letters, digits or underscores.
struct ParseCase {
    const char* name;
    std::uint32_t word;
    std::optional<MIDIMessage> message;
};

class MIDIParse : public ::testing::TestWithParam<ParseCase> { };

TEST_P(MIDIParse, KeepsNoteOnsAndProgramChangesOnly)
{
    EXPECT_EQ(MIDIInput::parseWord(GetParam().word), GetParam().message);
}

// The channel is the low four bits of the status plus one: 0x9F gives 16 and 0xC9 gives 10. A
// note-on with velocity 0 is dropped because MIDI 1.0 treats it as a note-off. Data bytes keep
// seven bits, so 0xFF becomes 127. The group doesn't matter, but a message type other than 2
// yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Words, MIDIParse,
    ::testing::Values(ParseCase{"NoteOnVelocity1", word(2, 0, 0x90, 60, 1), MIDIMessage{Kind::note, 1, 60}},
                      ParseCase{"NoteOnVelocity0", word(2, 0, 0x90, 60, 0), std::nullopt},
                      ParseCase{"NoteOnChannel16", word(2, 0, 0x9F, 36, 127), MIDIMessage{Kind::note, 16, 36}},
                      ParseCase{"NoteOff", word(2, 0, 0x80, 60, 64), std::nullopt},
                      ParseCase{"PolyPressure", word(2, 0, 0xA0, 60, 64), std::nullopt},
                      ParseCase{"ControlChange", word(2, 0, 0xB0, 7, 100), std::nullopt},
                      ParseCase{"ProgramChange", word(2, 0, 0xC9, 4, 0), MIDIMessage{Kind::program, 10, 4}},
                      ParseCase{"ChannelPressure", word(2, 0, 0xD0, 60, 0), std::nullopt},
                      ParseCase{"PitchBend", word(2, 0, 0xE0, 0, 64), std::nullopt},
                      ParseCase{"AnyGroup", word(2, 0xB, 0x91, 5, 9), MIDIMessage{Kind::note, 2, 5}},
                      ParseCase{"StatusBitClear", word(2, 0, 0x10, 60, 64), std::nullopt},
                      ParseCase{"SystemType", word(1, 0, 0xF8, 0, 0), std::nullopt},
                      ParseCase{"Midi2Type", word(4, 0, 0x90, 60, 0), std::nullopt},
                      ParseCase{"DataTopBitsMasked", word(2, 0, 0xC0, 0xFF, 0), MIDIMessage{Kind::program, 1, 127}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MIDIParseList, VisitsEveryWordOfEveryPacketInOrder)
{
    // The wanted note-on sits between two words that must be dropped, and an empty packet comes
    // before the program change. A parser that read just the first word of a packet, or stopped at
    // an empty one, would fail here.
    const MidiEventList list{MidiPacket{{word(4, 0, 0x90, 1, 1), word(2, 0, 0x90, 40, 90), word(1, 0, 0xF8, 0, 0)}},
                             MidiPacket{}, MidiPacket{{word(2, 3, 0xC2, 7, 0)}}};
    EXPECT_EQ(MIDIInput::parse(list), (std::vector<MIDIMessage>{{Kind::note, 1, 40}, {Kind::program, 3, 7}}));
}

TEST(MIDIModel, LabelsTitlesAndSlots)
{
    EXPECT_EQ((MIDIMessage{Kind::note, 10, 36}.label()), "Note 36, channel 10");
    EXPECT_EQ((MIDIMessage{Kind::program, 1, 4}.label()), "Program 4, channel 1");
    std::vector<std::string> titles;
    // Each action's stored name must lead back to the same action, since saved bindings hold that
    // name and not a number.
    for (MIDIAction a : kAllMIDIActions) {
        titles.push_back(title(a) + "|" + std::string(rawValue(a)));
        EXPECT_EQ(midiActionFromRaw(rawValue(a)), a);
    }
    EXPECT_EQ(titles.front(), "Quick Board 1|button1");
    EXPECT_EQ(titles[8], "Quick Board 9|button9");
    // Compares from the tenth entry to the end, so an action added to the list or moved within it
    // fails here. The order matters to buttonCase below, which finds button n at index n - 1.
    EXPECT_EQ(std::vector<std::string>(titles.begin() + 9, titles.end()),
              (std::vector<std::string>{"Stop All|stopAll", "Hold / Resume|hold", "GO|go", "Next Step|next"}));
    // Slots count from 1, like the button names, and an action that isn't a button has no slot.
    EXPECT_EQ(quickBoardSlot(MIDIAction::button7), 7);
    EXPECT_EQ(quickBoardSlot(MIDIAction::stopAll), std::nullopt);
    EXPECT_EQ(midiActionFromRaw("goLive"), std::nullopt);
}

// ---- settings -----------------------------------------------------------------------------

class MIDISettingsStore : public ::testing::Test {
protected:
    // Declared before `defaults`, whose path is built from it. Members are initialised in this
    // order and destroyed in reverse, so the folder also outlives the store that uses it.
    testing::TempFolder folder;
    Defaults defaults{folder.path() / "defaults.json"};
};

TEST_F(MIDISettingsStore, SavesItsJsonTextAndLoadsItBack)
{
    MIDISettings s;
    s.enabled = true;
    s.bind({Kind::note, 10, 36}, MIDIAction::button1);
    s.save(defaults);
    // Pins the exact text, including key names and their order. The value is a string that
    // contains JSON, not a nested object; the NotText case below shows that an object under this
    // key isn't read.
    EXPECT_EQ(
        defaults.stringValue("midiControllers"),
        R"({"enabled":true,"device":"","bindings":[{"message":{"kind":"note","channel":10,"number":36},"action":"button1"}]})");
    // The quotes need escaping in the JSON and the accented letters have to survive the trip
    // through the file. The program number 0 checks that zero is kept as a real value.
    s.device = "Pad \"Mini\" ünï";
    s.bind({Kind::program, 2, 0}, MIDIAction::next);
    s.save(defaults);
    // Loads through a second store opened on the same path, so the settings have to come from the
    // file and not from the first store's memory.
    EXPECT_EQ(MIDISettings::load(Defaults(folder.path() / "defaults.json")), s);
}

class MIDISettingsUnreadable : public MIDISettingsStore,
                               public ::testing::WithParamInterface<std::pair<const char*, Json>> { };

// Unreadable settings load as the plain defaults, and loading must not write. The stored value is
// compared afterwards to show that the text the program couldn't read is still there.
TEST_P(MIDISettingsUnreadable, LoadAsTheDefaultsAndStayStored)
{
    ASSERT_TRUE(defaults.set("midiControllers", GetParam().second));
    EXPECT_EQ(MIDISettings::load(defaults), MIDISettings{});
    EXPECT_EQ(defaults.value("midiControllers"), GetParam().second);
}

// Loading is all or nothing. In UnknownAction the first binding is valid and `enabled` is true,
// yet the second binding's action makes the whole text load as defaults. A missing key, an unknown
// kind and a channel of 1.5 do the same.
INSTANTIATE_TEST_SUITE_P(
    Stored, MIDISettingsUnreadable,
    ::testing::Values(
        std::pair<const char*, Json>{"NotJson", "{\"enabled\":tru"},
        std::pair<const char*, Json>{"NotText", Json{{"enabled", true}}},
        std::pair<const char*, Json>{"MissingDevice", R"({"enabled":true,"bindings":[]})"},
        std::pair<const char*, Json>{
            "UnknownAction",
            R"({"enabled":true,"device":"","bindings":[{"message":{"kind":"note","channel":1,"number":1},"action":"button1"},{"message":{"kind":"note","channel":1,"number":2},"action":"goLive"}]})"},
        std::pair<const char*, Json>{
            "UnknownKind",
            R"({"enabled":true,"device":"","bindings":[{"message":{"kind":"cc","channel":1,"number":1},"action":"go"}]})"},
        std::pair<const char*, Json>{
            "FractionalChannel",
            R"({"enabled":true,"device":"","bindings":[{"message":{"kind":"note","channel":1.5,"number":1},"action":"go"}]})"}),
    [](const auto& info) { return std::string(info.param.first); });

TEST(MIDISettingsBind, KeepsOneBindingPerMessageAndPerAction)
{
    const MIDIMessage a{Kind::note, 1, 1}, b{Kind::note, 1, 2}, c{Kind::program, 1, 1};
    MIDISettings s;
    s.bind(a, MIDIAction::button1);
    s.bind(b, MIDIAction::button2);
    s.bind(c, MIDIAction::stopAll);
    s.bind(a, MIDIAction::button2); // a moves to button 2; b loses button 2; a's old binding goes
    // A new binding goes to the end. Before the last bind the list is a, b, c; the entries for a
    // and for button 2 are removed, which leaves c, and then a is added after it. The comparison
    // is sensitive to that order.
    EXPECT_EQ(s.bindings, (std::vector<MIDIBinding>{{c, MIDIAction::stopAll}, {a, MIDIAction::button2}}));
    EXPECT_EQ(s.boundMessage(MIDIAction::button2), a);
    EXPECT_EQ(s.boundMessage(MIDIAction::button1), std::nullopt);
    s.clear(MIDIAction::stopAll);
    EXPECT_EQ(s.bindings, (std::vector<MIDIBinding>{{a, MIDIAction::button2}}));
}

// ---- the controller -----------------------------------------------------------------------

class MIDIControlTest : public ::testing::Test {
protected:
    // The queued hop from the MIDI thread needs an application object before its events can be
    // processed.
    void SetUp() override { testing::coreApplication(); }
    // Builds a controller the way the program would find it: the settings are saved first, because
    // the controller takes them from the store, and attach then starts the input if they say it is
    // on.
    std::unique_ptr<MIDIControl> make(bool enabled, std::vector<MIDIBinding> bindings = {}, std::string device = "")
    {
        MIDISettings s;
        s.enabled = enabled;
        s.bindings = std::move(bindings);
        s.device = std::move(device);
        s.save(defaults);
        auto control = std::make_unique<MIDIControl>(defaults, clock, backend);
        // The model is looked up through this function, so a test can clear `modelPresent` after
        // attach and the controller then finds none. It captures the fixture, which outlives the
        // controllers because they are locals of the test body.
        control->attach([this]() -> ControlModel* { return modelPresent ? &model : nullptr; });
        return control;
    }
    // Sends from a source on another thread, as the system's MIDI thread does, and lets the
    // queued hop run.
    void send(MidiEndpoint source, std::uint32_t w)
    {
        // The join makes sure the message is already queued when processEvents runs. Without it
        // the events could be processed too early and the checks that follow would see nothing.
        std::thread([&] { backend.send(source, {w}); }).join();
        QCoreApplication::processEvents();
    }
    // The raw stored text, for tests that need to see whether a save took place. With no text
    // stored it is empty.
    std::string stored() { return defaults.stringValue("midiControllers").value_or(""); }

    testing::TempFolder folder;
    Defaults defaults{folder.path() / "defaults.json"};
    // Time moves when a test advances it, so the time in `lastHeard` can be compared for equality
    // with clock.now().
    FakeClock clock{TimePoint(std::chrono::seconds(1765800000))};
    SimulatedMidiBackend backend;
    testing::RecordingModel model;
    bool modelPresent = true;
};

TEST_F(MIDIControlTest, AttachStartsOnlyWhenOnAndListsNamedSources)
{
    const auto pad = backend.addSource("Pad");
    // A source without a name is still connected, as endpoint 2 in the set below, but it doesn't
    // appear in the device list.
    backend.addSource(std::nullopt);
    const auto pad2 = backend.addSource("Pad");
    auto off = make(false);
    EXPECT_TRUE(backend.calls().empty()) << "the input is not started while off";
    // Destroying a controller whose input never started must leave no trace on the backend: the
    // call list checked below begins with the second controller's createClient.
    off.reset();

    auto on = make(true);
    EXPECT_TRUE(on->input().running());
    EXPECT_EQ(on->devices(), (std::vector<std::string>{"Pad", "Pad"}));
    // The client and port come first, then the sources in the order they were added. Each source
    // is disconnected before it is connected, and this exact sequence is part of what is checked.
    EXPECT_EQ(backend.calls(),
              (std::vector<std::string>{"createClient Orvane", "createInputPort Controllers", "disconnect 1",
                                        "connect 1", "disconnect 2", "connect 2", "disconnect 3", "connect 3"}));
    EXPECT_EQ(backend.connected(), (std::set<MidiEndpoint>{pad, 2, pad2}));
    EXPECT_EQ(on->property("devices").toStringList(), (QStringList{"Pad", "Pad"}));

    on->setEnabled(true); // already running: nothing is reconnected
    EXPECT_EQ(backend.calls().size(), 8u);

    on->setLearning(MIDIAction::go);
    // setProperty returns true just for a declared, writable property, so this checks the property
    // as well as the switch. Turning off disposes of the client, empties the device list, cancels
    // the learn in progress and saves the new setting.
    EXPECT_TRUE(on->setProperty("enabled", false));
    EXPECT_EQ(backend.calls().back(), "disposeClient");
    EXPECT_TRUE(on->devices().empty());
    EXPECT_EQ(on->learning(), std::nullopt);
    EXPECT_FALSE(MIDISettings::load(defaults).enabled);
}

TEST_F(MIDIControlTest, ADeviceAddedLaterIsConnectedAndListed)
{
    backend.addSource("Pad");
    auto control = make(true);
    const auto keys = backend.addSource("Keys");
    // The notice comes from another thread and the list is refreshed on this one, so the test has
    // to run the event loop until the second device shows up.
    std::thread([&] { backend.announce(); }).join();
    ASSERT_TRUE(testing::spinUntil([&] { return control->devices().size() == 2; }));
    EXPECT_EQ(control->devices(), (std::vector<std::string>{"Pad", "Keys"}));
    EXPECT_TRUE(backend.connected().contains(keys));
    std::thread([&] { backend.announce(7); }).join(); // another notification: ignored
    QCoreApplication::processEvents();
    EXPECT_EQ(backend.calls().back(), "connect 2");
}

TEST_F(MIDIControlTest, AFailedStartLeavesTheDevicesAsTheyWere)
{
    backend.addSource("Pad");
    backend.failPort = true;
    auto control = make(false);
    control->setEnabled(true);
    EXPECT_FALSE(control->input().running());
    EXPECT_TRUE(control->devices().empty());
    // The client was created before the port failed, so it has to be disposed of again. No source
    // is connected on the way.
    EXPECT_EQ(backend.calls(),
              (std::vector<std::string>{"createClient Orvane", "createInputPort Controllers", "disposeClient"}));
    backend.failPort = false;
    backend.failClient = true;
    // Turned off and on again so that the start is tried a second time, now failing at the client
    // instead of the port.
    control->setEnabled(false);
    control->setEnabled(true);
    EXPECT_FALSE(control->input().running());
    // A failed start doesn't undo the user's choice: the stored setting stays on although the
    // input isn't running.
    EXPECT_TRUE(MIDISettings::load(defaults).enabled);
}

// One press and what must come of it. `call` is the text the recording model keeps, `result` the
// sentence shown and logged. `prepare` sets up the model beforehand and may be null, which leaves
// the model's standard answers in place.
struct ActionCase {
    const char* name;
    MIDIAction action;
    std::function<void(testing::RecordingModel&)> prepare;
    std::string call;
    std::string result;
};

class MIDIActions : public MIDIControlTest, public ::testing::WithParamInterface<ActionCase> { };

TEST_P(MIDIActions, CarryOutTheBoundActionAndShowAndLogItsText)
{
    const auto& c = GetParam();
    const MIDIMessage msg{Kind::note, 10, 36};
    const auto pad = backend.addSource("Pad");
    auto control = make(true, {{msg, c.action}});
    if (c.prepare)
        c.prepare(model);
    // Moves the clock after the controller is made, so the time in `lastHeard` has to be the
    // moment the message arrived and not the moment of the start.
    clock.advance(std::chrono::seconds(3));
    send(pad, word(2, 0, 0x99, 36, 100));
    EXPECT_EQ(model.calls, std::vector<std::string>{c.call});
    // The same result goes to two places with different openings: the shown text starts with the
    // message's label, while the log line also names the source.
    EXPECT_EQ(control->lastResult(), "Note 36, channel 10: " + c.result);
    EXPECT_EQ(model.log, std::vector<std::string>{"MIDI Note 36, channel 10 from Pad: " + c.result});
    EXPECT_EQ(control->lastHeard(), (MIDIControl::Heard{msg, "Pad", clock.now()}));
}

// Takes n from 1 to 9. buttonCase(3) uses the action at index 2 and expects the call "press 3
// MIDI" with the result "ok: press 3 MIDI". The name is empty because the action's stored name is
// enough to tell these cases apart.
ActionCase buttonCase(int n)
{
    const std::string call = "press " + std::to_string(n) + " MIDI";
    return {"", kAllMIDIActions[static_cast<std::size_t>(n - 1)], nullptr, call, "ok: " + call};
}

// There are sixteen cases for thirteen actions, since hold, GO and next step each have two
// outcomes. The test name is the action's stored name plus the case's own, giving "hold" and
// "holdResume"; gtest needs these to be unique.
INSTANTIATE_TEST_SUITE_P(
    Thirteen, MIDIActions,
    ::testing::Values(buttonCase(1), buttonCase(2), buttonCase(3), buttonCase(4), buttonCase(5), buttonCase(6),
                      buttonCase(7), buttonCase(8),
                      ActionCase{"", MIDIAction::button9,
                                 [](auto& m) {
                                     // The answer is a refusal, marked false, and its sentence
                                     // must still be shown and logged unchanged.
                                     m.answers["press 9 MIDI"] = {
                                         false,
                                         "Siren plays the emergency tone, which a MIDI controller "
                                         "can't play."};
                                 },
                                 "press 9 MIDI", "Siren plays the emergency tone, which a MIDI controller can't play."},
                      ActionCase{"", MIDIAction::stopAll,
                                 [](auto& m) {
                                     m.answers["stopAll MIDI"] = {true, "Stopped everything."};
                                 },
                                 "stopAll MIDI", "Stopped everything."},
                      ActionCase{"", MIDIAction::hold,
                                 [](auto& m) {
                                     m.answers["hold MIDI"] = {true, "The schedule is on hold."};
                                 },
                                 "hold MIDI", "The schedule is on hold."},
                      ActionCase{"Resume", MIDIAction::hold,
                                 [](auto& m) {
                                     // The hold action depends on the model: when the schedule is
                                     // already held, the same press resumes it.
                                     m.held = true;
                                     m.answers["resume MIDI"] = {true, "The schedule is running again."};
                                 },
                                 "resume MIDI", "The schedule is running again."},
                      ActionCase{"", MIDIAction::go, [](auto& m) { m.goAnswer = true; }, "go", "GO."},
                      ActionCase{"NothingWaits", MIDIAction::go, nullptr, "go", "Nothing is waiting for GO."},
                      ActionCase{"", MIDIAction::next, [](auto& m) { m.nextAnswer = true; }, "next", "Next step."},
                      ActionCase{"NoSequence", MIDIAction::next, nullptr, "next", "No sequence is playing."}),
    [](const auto& info) { return std::string(rawValue(info.param.action)) + info.param.name; });

TEST_F(MIDIControlTest, HoldPressedTwiceHoldsThenResumes)
{
    const MIDIMessage msg{Kind::program, 1, 0};
    const auto pad = backend.addSource("Pad");
    auto control = make(true, {{msg, MIDIAction::hold}});
    // Both presses are the same message. The first leaves the schedule on hold, and that state
    // turns the second into a resume.
    send(pad, word(2, 0, 0xC0, 0, 0));
    send(pad, word(2, 0, 0xC0, 0, 0));
    EXPECT_EQ(model.calls, (std::vector<std::string>{"hold MIDI", "resume MIDI"}));
}

TEST_F(MIDIControlTest, LearningBindsTheNextMessageAndMovesItsOldBinding)
{
    const auto pad = backend.addSource("Pad");
    const MIDIMessage a{Kind::note, 1, 40};
    const MIDIMessage b{Kind::note, 1, 41};
    auto control = make(true, {{a, MIDIAction::button1}, {b, MIDIAction::stopAll}});
    control->setLearning(MIDIAction::stopAll);
    send(pad, word(2, 0, 0x90, 40, 64));
    // Both old bindings go. The message a leaves button 1, b loses Stop All, and one binding from
    // a to Stop All remains.
    EXPECT_EQ(control->settings().bindings, (std::vector<MIDIBinding>{{a, MIDIAction::stopAll}}));
    EXPECT_EQ(MIDISettings::load(defaults), control->settings()) << "saved at once";
    // A learn takes one message and then ends, so the next one is carried out as usual.
    EXPECT_EQ(control->learning(), std::nullopt);
    EXPECT_EQ(control->lastResult(), "Note 40, channel 1 now does Stop All.");
    EXPECT_TRUE(model.calls.empty()) << "a learned message is not carried out";
    EXPECT_TRUE(model.log.empty());
}

TEST_F(MIDIControlTest, WhileOffOnlyALearnHearsMessages)
{
    const auto pad = backend.addSource("Pad");
    auto control = make(false, {{MIDIMessage{Kind::note, 1, 40}, MIDIAction::go}});
    // Calls dispatch directly, because the input isn't running while the setting is off. The
    // message is bound to GO, yet it is neither noted as heard nor carried out.
    control->dispatch({Kind::note, 1, 40}, "Pad");
    EXPECT_EQ(control->lastHeard(), std::nullopt);
    EXPECT_TRUE(model.calls.empty());
    // A learn gets through even while off, so a controller can be set up before it is turned on.
    control->setLearning(MIDIAction::next);
    control->dispatch({Kind::note, 1, 41}, "Pad");
    EXPECT_EQ(control->settings().bindings.back(), (MIDIBinding{{Kind::note, 1, 41}, MIDIAction::next}));
    (void)pad;
}

TEST_F(MIDIControlTest, TheDeviceFilterPassesOnlyThatName)
{
    const auto pad = backend.addSource("Pad");
    const auto padTwin = backend.addSource("Pad");
    const auto keys = backend.addSource("Keys");
    const auto unnamed = backend.addSource(std::nullopt);
    auto control = make(true, {}, "Pad");
    // Messages from a filtered source leave no trace, not even in `lastHeard`. A source without a
    // name can't match a filter that names a device.
    send(keys, word(2, 0, 0x90, 1, 1));
    send(unnamed, word(2, 0, 0x90, 2, 1));
    EXPECT_EQ(control->lastHeard(), std::nullopt);
    send(pad, word(2, 0, 0x90, 3, 1));
    EXPECT_EQ(control->lastHeard()->message.number, 3);
    // The filter compares names, not endpoints, so a second device with the same name passes too.
    send(padTwin, word(2, 0, 0x90, 4, 1));
    EXPECT_EQ(control->lastHeard()->message.number, 4);

    MIDISettings all = control->settings();
    // An empty device name means no filter. The source without a name is now heard, and its device
    // is shown as empty text.
    all.device = "";
    control->setSettings(all);
    send(unnamed, word(2, 0, 0x90, 5, 1));
    EXPECT_EQ(control->lastHeard(), (MIDIControl::Heard{{Kind::note, 1, 5}, "", clock.now()}));
}

TEST_F(MIDIControlTest, AnUnboundMessageOrAGoneModelOnlyUpdatesLastHeard)
{
    const auto pad = backend.addSource("Pad");
    auto control = make(true, {{MIDIMessage{Kind::note, 1, 40}, MIDIAction::stopAll}});
    send(pad, word(2, 0, 0x90, 99, 1));
    EXPECT_EQ(control->lastHeard()->message.number, 99);
    EXPECT_EQ(control->lastResult(), std::nullopt);
    // From here the lookup given to attach finds no model. The next message is bound to Stop All,
    // but with nothing to act on it leaves neither a result nor a log line.
    modelPresent = false;
    send(pad, word(2, 0, 0x90, 40, 1));
    EXPECT_EQ(control->lastHeard()->message.number, 40);
    EXPECT_EQ(control->lastResult(), std::nullopt);
    EXPECT_TRUE(model.calls.empty());
    EXPECT_TRUE(model.log.empty());
}

TEST_F(MIDIControlTest, ChangesSaveOnlyWhenTheyChangeSomething)
{
    auto control = make(true, {{MIDIMessage{Kind::note, 1, 40}, MIDIAction::stopAll}});
    // Overwrites the stored settings behind the controller's back. Any save would replace the
    // marker, so finding it afterwards proves that none took place.
    ASSERT_TRUE(defaults.set("midiControllers", "marker"));
    MIDISettings same = control->settings();
    same.clear(MIDIAction::go); // no binding of GO: nothing changes
    control->setSettings(same);
    EXPECT_EQ(stored(), "marker");
    same.clear(MIDIAction::stopAll);
    control->setSettings(same);
    EXPECT_EQ(MIDISettings::load(defaults), same);
}

TEST_F(MIDIControlTest, MessagesQueuedForAGoneControllerAreDropped)
{
    const auto pad = backend.addSource("Pad");
    auto control = make(true, {{MIDIMessage{Kind::note, 1, 40}, MIDIAction::stopAll}});
    // The join leaves the message queued, and the events are deliberately not processed until the
    // controller is gone. The queued hop must then not reach the destroyed object or the model.
    std::thread([&] { backend.send(pad, {word(2, 0, 0x90, 40, 1)}); }).join();
    control.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.calls.empty());
    EXPECT_EQ(backend.calls().back(), "disposeClient");
}

// ---- ALSA ---------------------------------------------------------------------------------

TEST(AlsaMidi, ANoteOnFromAVirtualPortReachesLastHeard)
{
    if (!AlsaMidiBackend::available())
        GTEST_SKIP() << "no ALSA sequencer device (/dev/snd/seq) on this machine";
    testing::coreApplication();
    snd_seq_t* source = nullptr;
    ASSERT_GE(snd_seq_open(&source, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
    snd_seq_set_client_name(source, "Orvane test source");
    // The read and subscribe-read capabilities let another client subscribe to this port. It
    // exists before the controller starts, so the first listing can include it.
    const int port = snd_seq_create_simple_port(source, "Test Pad", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    ASSERT_GE(port, 0);

    testing::TempFolder folder;
    Defaults defaults(folder.path() / "d.json");
    MIDISettings on;
    on.enabled = true;
    on.save(defaults);
    SystemClock clock;
    AlsaMidiBackend backend;
    MIDIControl control(defaults, clock, backend);
    // No model is needed, since a message is noted as heard even when there is nothing to carry it
    // out.
    control.attach([]() -> ControlModel* { return nullptr; });
    ASSERT_TRUE(control.input().running());
    // The device goes by the name of its port, "Test Pad", and not by the client name set above.
    EXPECT_NE(std::find(control.devices().begin(), control.devices().end(), "Test Pad"), control.devices().end());

    snd_seq_event_t ev;
    // The event is an uninitialised local, so it has to be cleared before its fields are set. It
    // is then addressed to the port's subscribers and marked to skip the queue.
    snd_seq_ev_clear(&ev);
    snd_seq_ev_set_source(&ev, port);
    snd_seq_ev_set_subs(&ev);
    snd_seq_ev_set_direct(&ev);
    // ALSA counts channels from 0, so channel 9 here is heard as channel 10 below.
    snd_seq_ev_set_noteon(&ev, 9, 36, 100);
    // Sends past the client's output buffer, so no separate drain is needed.
    snd_seq_event_output_direct(source, &ev);
    ASSERT_TRUE(testing::spinUntil([&] { return control.lastHeard().has_value(); }));
    EXPECT_EQ(control.lastHeard()->message, (MIDIMessage{Kind::note, 10, 36}));
    EXPECT_EQ(control.lastHeard()->device, "Test Pad");
    snd_seq_close(source);
}

TEST(AlsaMidi, SequencerEventsBecomeMidi1Words)
{
    // Read by digits, 0x20992464 is type 2, group 0, status 0x99, note 0x24 (36) and velocity 0x64
    // (100).
    EXPECT_EQ(AlsaMidiBackend::wordFor(SND_SEQ_EVENT_NOTEON, 9, 36, 100), 0x20992464u);
    EXPECT_EQ(AlsaMidiBackend::wordFor(SND_SEQ_EVENT_PGMCHANGE, 0, 4, 0), 0x20C00400u);
    // Zero stands for an event that has no word of its own, such as system exclusive data.
    EXPECT_EQ(AlsaMidiBackend::wordFor(SND_SEQ_EVENT_SYSEX, 0, 0, 0), 0u);
    EXPECT_EQ(MIDIInput::parseWord(AlsaMidiBackend::wordFor(SND_SEQ_EVENT_NOTEOFF, 0, 36, 0)), std::nullopt);
}

} // namespace
} // namespace orvane
