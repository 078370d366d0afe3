/*
 * Checks how paired Bluetooth audio devices are listed, connected and matched to an output of the
 * sound system. The listing and connecting tests set up a simulated Bluetooth stack first, with
 * its paired devices and scripted connection results, and then call PairedSpeaker on it. The
 * matching test needs no Bluetooth at all: it gives normalizeBluetoothAddress an address, a name
 * and a list of audio devices, and looks at the uid that comes back.
 */
#include "Orvane/devices/PairedSpeaker.h"
#include "Orvane/platform/sim/SimulatedBluetoothDevices.h"
#include "devices/DeviceFixtures.h"
#include "platform/PulseTestServer.h"

#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The defaults describe an audio device that is not connected, so a case spells out only what
// differs.
BluetoothDeviceInfo info(std::optional<std::string> address, std::optional<std::string> name,
                         std::uint32_t major = BluetoothDevices::majorClassAudio, bool connected = false)
{
    return {std::move(address), std::move(name), major, connected};
}

TEST(PairedSpeaker, ListsPairedAudioDevicesByNameAsPeopleExpect)
{
    SimulatedBluetoothDevices bt;
    bt.setPaired(std::vector<BluetoothDeviceInfo>{
        info("AA-00-00-00-00-01", "Box 10"),
        info("aa-00-00-00-00-02", "Keyboard", 5),         // peripheral: not a speaker
        info("AA-00-00-00-00-03", std::nullopt, 4, true), // no name: listed under its address
        info("aa-00-00-00-00-04", "Box 2"),
        info(std::nullopt, "No address"), // skipped
        info("aa-00-00-00-00-05", "bar"),
        info("aa-00-00-00-00-06", "apple"),
        info("aa-00-00-00-00-07", "Bar"),
    });
    // Addresses come out in lower case whatever the input had. Names sort without regard to case
    // and with digits read as numbers, so Box 2 stands before Box 10, and the nameless device
    // sorts by the address shown in place of its name.
    const std::vector<PairedSpeaker> expected{
        {"AA-00-00-00-00-03", "aa-00-00-00-00-03", true},
        {"apple", "aa-00-00-00-00-06", false},
        {"bar", "aa-00-00-00-00-05", false},
        {"Bar", "aa-00-00-00-00-07", false},
        {"Box 2", "aa-00-00-00-00-04", false},
        {"Box 10", "aa-00-00-00-00-01", false},
    };
    EXPECT_EQ(PairedSpeaker::paired(bt), expected);

    // Having no list at all gives the same empty result as having no speakers.
    bt.setPaired(std::nullopt);
    EXPECT_TRUE(PairedSpeaker::paired(bt).empty());
}

TEST(PairedSpeaker, ComparesAndHashesOverAllFields)
{
    const PairedSpeaker a{"Box", "aa-bb-cc-dd-ee-ff", false};
    PairedSpeaker b = a;
    // Equal values must hash alike. The reverse is not checked for b after its change, because
    // unequal values may still share a hash.
    EXPECT_EQ(std::hash<PairedSpeaker>()(a), std::hash<PairedSpeaker>()(b));
    b.connected = true;
    EXPECT_NE(a, b);
}

TEST(PairedSpeaker, ConnectAnswersWhetherTheSpeakerIsConnectedAfterwards)
{
    SimulatedBluetoothDevices bt;
    bt.setPaired(std::vector<BluetoothDeviceInfo>{
        info("AA-00-00-00-00-01", "On", 4, true), info("AA-00-00-00-00-02", "Opens"),
        info("AA-00-00-00-00-03", "Refuses"), info("AA-00-00-00-00-04", "Opens but drops")});
    bt.scriptConnection("aa-00-00-00-00-03", 0x0B);
    // Result 0 with false is an attempt that reports success and leaves the speaker unconnected.
    // connect has to answer from the state afterwards, not from the result of opening.
    bt.scriptConnection("aa-00-00-00-00-04", 0, false);

    EXPECT_TRUE(PairedSpeaker::connect(bt, "aa-00-00-00-00-01"));
    // This has to be checked before the next connect, which adds the first attempt.
    EXPECT_TRUE(bt.connectionAttempts().empty()) << "an already connected speaker opens nothing";
    EXPECT_TRUE(PairedSpeaker::connect(bt, "aa-00-00-00-00-02"));
    EXPECT_FALSE(PairedSpeaker::connect(bt, "aa-00-00-00-00-03"));
    EXPECT_FALSE(PairedSpeaker::connect(bt, "aa-00-00-00-00-04"));
    EXPECT_FALSE(PairedSpeaker::connect(bt, "aa-00-00-00-00-99"));
    // The three attempts belong to 02, 03 and 04. The connected 01 and the unpaired 99 open
    // nothing.
    EXPECT_EQ(bt.connectionAttempts().size(), 3u);
}

TEST(PairedSpeaker, ConnectInBackgroundAnswersOnTheCallersThread)
{
    // The answer is delivered through this thread's event loop, which needs an application object.
    test::coreApplication();
    SimulatedBluetoothDevices bt;
    bt.setPaired(std::vector<BluetoothDeviceInfo>{info("AA-00-00-00-00-02", "Opens")});
    QObject context;
    std::optional<bool> answer;
    Qt::HANDLE answeredOn = nullptr;
    PairedSpeaker::connectInBackground(bt, "aa-00-00-00-00-02", &context, [&](bool connected) {
        // Neither variable has a lock. The wait below reads answer on the test's thread, so the
        // callback must run there too, which the last check confirms.
        answer = connected;
        answeredOn = QThread::currentThreadId();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(answeredOn, QThread::currentThreadId());
}

AudioDevice output(std::string uid, std::string name, std::int64_t outputs = 2,
                   AudioDevice::Connection connection = AudioDevice::Connection::bluetooth)
{
    AudioDevice d = test::record(std::move(uid), outputs, false, connection);
    d.name = std::move(name);
    return d;
}

TEST(NormalizeBluetoothAddress, FindsTheSpeakersOutput)
{
    using C = AudioDevice::Connection;
    struct Case {
        const char* what;
        std::string address;
        std::string name;
        std::vector<AudioDevice> devices;
        std::optional<std::string> expectedUID;
    };
    // The address may stand anywhere in a uid, in either case and with colons, hyphens or
    // underscores, but all six pairs must be there. The whole list is searched by address first,
    // so a later device with the address beats an earlier one with the right name. Only then does
    // the name count, and it must match exactly, on a Bluetooth device. Both passes pass over
    // devices with 0 outputs.
    const std::vector<Case> cases{
        {"uid with upper-case colons",
         "aa-bb-cc-dd-ee-0f",
         "Box",
         {output("other", "Other"), output("AA:BB:CC:DD:EE:0F:output", "Speaker")},
         "AA:BB:CC:DD:EE:0F:output"},
        {"uid with hyphens", "aa-bb-cc-dd-ee-0f", "Box", {output("aa-bb-cc-dd-ee-0f", "Speaker")}, "aa-bb-cc-dd-ee-0f"},
        {"sound server sink with underscores",
         "aa-bb-cc-dd-ee-0f",
         "Box",
         {output("bluez_sink.AA_BB_CC_DD_EE_0F.a2dp_sink", "Box (A2DP)")},
         "bluez_sink.AA_BB_CC_DD_EE_0F.a2dp_sink"},
        {"address given with colons",
         "AA:BB:CC:DD:EE:0F",
         "Box",
         {output("bluez_output.AA_BB_CC_DD_EE_0F.1", "Box")},
         "bluez_output.AA_BB_CC_DD_EE_0F.1"},
        {"another address",
         "aa-bb-cc-dd-ee-0f",
         "Box",
         {output("bluez_sink.11_22_33_44_55_66.a2dp_sink", "Other")},
         std::nullopt},
        {"address match without outputs is skipped",
         "aa-bb-cc-dd-ee-0f",
         "Box",
         {output("aa:bb:cc:dd:ee:0f-in", "Box", 0), output("by-name", "Box")},
         "by-name"},
        {"by name, Bluetooth only",
         "aa-bb-cc-dd-ee-0f",
         "Box",
         {output("usb", "Box", 2, C::usb), output("bt", "Box")},
         "bt"},
        {"name differing in case", "aa-bb-cc-dd-ee-0f", "Box", {output("bt", "box")}, std::nullopt},
        {"by name without outputs", "aa-bb-cc-dd-ee-0f", "Box", {output("bt", "Box", 0)}, std::nullopt},
        {"address pass before name pass",
         "aa-bb-cc-dd-ee-0f",
         "Box",
         {output("bt", "Box"), output("x-aa-bb-cc-dd-ee-0f", "Speaker")},
         "x-aa-bb-cc-dd-ee-0f"},
        {"five pairs are no address", "aa-bb-cc-dd-ee-0f", "Box", {output("aa:bb:cc:dd:ee", "Speaker")}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = normalizeBluetoothAddress(c.address, c.devices, c.name);
        // Reducing the result to its uid lets a miss compare equal to an expected nullopt.
        EXPECT_EQ(found ? std::optional(found->uid) : std::nullopt, c.expectedUID) << c.what;
    }
}

} // namespace
} // namespace orvane
