// The audition player on simulated devices and streams and the fake clock: toggles, the
// refusal when the system output is the PA (or one of its zone boxes), list pacing with the
// 1.2 s pause, temporary files, and the layout of a request's preview buffer.

#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/devices/PAOutputState.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "engine/EngineFixture.h"

#include <fstream>

#include <QTemporaryDir>

namespace orvane::test {
namespace {

// Stands in for the PA with fixed answers; only members can be changed by a test. The pinned UID
// matches the usb-pa device that the fixture plugs in.
struct FakePA final : PAOutputState {
    std::optional<std::string> pinnedDeviceUID() const override { return "usb-pa"; }
    std::optional<std::string> pinnedDeviceName() const override { return "USB PA"; }
    bool isRunning() const override { return true; }
    bool deviceMissing() const override { return false; }
    std::vector<std::string> memberUIDs() const override { return members; }
    std::vector<std::string> members;
};

// Plugs in four devices, makes the speakers the system output and builds one player over them.
// Time moves only through advance(), so pauses and endings are tested without waiting.
class AuditionTest : public ::testing::Test {
protected:
    AuditionTest()
    {
        speakers = hardware.plug(outputDevice("speakers", audioTransport::builtIn));
        pa = hardware.plug(outputDevice("usb-pa", audioTransport::usb));
        box = hardware.plug(outputDevice("box", audioTransport::usb));
        zones = hardware.plug(outputDevice(std::string(AudioDevice::zonesAggregateUID), audioTransport::aggregate));
        // With the speakers as system output a preview is allowed, so a test that wants a refusal
        // has to switch the output itself.
        hardware.setDefaultExternally(DefaultDeviceRole::output, speakers);
        paState.members = {"box"};
        // The player gets a factory that makes a simulated stream and finds a device present while
        // the hardware knows its UID. Since the factory makes no other type, a test may cast
        // player()->stream() to SimulatedOutputStream. The last argument puts the preview files
        // into dir, where filesInTemp() counts them.
        player = std::make_unique<AuditionPlayer>(
            hardware, executor,
            [this] {
                return std::make_unique<SimulatedOutputStream>(
                    executor, [this](const std::string& uid) { return hardware.idOf(uid) != kAudioNoDevice; });
            },
            &paState, std::filesystem::path(dir.path().toStdString()));
    }

    static SimulatedDevice outputDevice(std::string uid, std::uint32_t transport)
    {
        SimulatedDevice d;
        d.uid = uid;
        d.name = uid;
        d.outputChannels = 2;
        d.transportType = transport;
        return d;
    }

    // Every call draws a new id, and toggling goes by id. To stop an item a test must keep it and
    // pass it again; a second item with the same title would count as another one.
    static AuditionPlayer::Item item(std::string title, double seconds = 0.5)
    {
        return {QUuid::createUuid(), std::move(title), tone(440, 0.3f, seconds)};
    }

    // Besides counting, this fails the test for a file that is not a .caf preview. A test that
    // puts files of its own into dir has to look at tempFiles() instead.
    std::size_t filesInTemp() const
    {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path().toStdString())) {
            EXPECT_TRUE(entry.path().filename().string().starts_with("ld-preview-"));
            EXPECT_EQ(entry.path().extension(), ".caf");
            ++n;
        }
        return n;
    }

    void advance(int ms) { executor.advance(Milliseconds(ms)); }

    // The order of these members matters. They are destroyed from the bottom up, so the player
    // goes first, while the PA state, hardware, executor, clock and folder it was given still
    // exist.
    QTemporaryDir dir;
    FakeClock clock{TimePoint{} + std::chrono::hours(1000)};
    FakeExecutor executor{clock};
    SimulatedAudioHardware hardware;
    AudioObjectID speakers = 0, pa = 0, box = 0, zones = 0;
    FakePA paState;
    std::unique_ptr<AuditionPlayer> player;
};

TEST_F(AuditionTest, TogglesStartAndStop)
{
    const auto a = item("A");
    const auto b = item("B");
    ASSERT_TRUE(player->toggleItem(a, "usb-pa"));
    EXPECT_EQ(player->playingID(), a.id);
    // A single item is not a list, so there is no position to show.
    EXPECT_EQ(player->sequence(), std::nullopt);
    EXPECT_EQ(filesInTemp(), 1u);
    advance(200);
    // It plays on the system output.
    auto* stream = static_cast<const SimulatedOutputStream*>(player->player()->stream());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->deviceUID(), "speakers");
    // 4800 samples are 0.1 s at 48 kHz, well inside the 200 ms played, and hold 44 whole cycles of
    // 440 Hz.
    EXPECT_NEAR(amplitudeAt(std::span<const float>(stream->recorded()[1]).subspan(0, 4800), 440), 0.3, 0.01);

    // Another id: the first stops and its file goes.
    ASSERT_TRUE(player->toggleItem(b, "usb-pa"));
    EXPECT_EQ(player->playingID(), b.id);
    // Still one file: the first item's was deleted and the second's written.
    EXPECT_EQ(filesInTemp(), 1u);
    EXPECT_NE(player->tempFiles().front().filename().string().find("ld-preview-"), std::string::npos);

    // The same id: stops, starts nothing, checks nothing.
    hardware.clearCalls();
    ASSERT_TRUE(player->toggleItem(b, "usb-pa"));
    EXPECT_EQ(player->playingID(), std::nullopt);
    EXPECT_EQ(player->player(), nullptr);
    EXPECT_EQ(filesInTemp(), 0u);
    // The system output was not asked for, so stopping works whatever the output is by then.
    EXPECT_EQ(hardware.count(HardwareCall::defaultDevice), 0u);

    // A single item plays out and the preview ends by itself.
    ASSERT_TRUE(player->toggleItem(a, std::nullopt));
    // 700 ms covers the 0.5 s item and leaves time for the output to run dry.
    advance(700);
    EXPECT_EQ(player->playingID(), std::nullopt);
    EXPECT_EQ(filesInTemp(), 0u);
}

TEST_F(AuditionTest, RefusedWhenTheSystemOutputIsThePA)
{
    struct Case {
        const char* what;
        // Points at one of the fixture's ids, which the constructor has filled in by the time the
        // table is built.
        AudioObjectID* output;
        std::optional<std::string> paUID;
        bool refused;
    };
    // The same output can go either way: with usb-pa as system output the preview is refused when
    // usb-pa is the chosen PA and allowed when none is chosen. A zone box and the zones' aggregate
    // count as the PA too.
    const Case cases[] = {
        {"the PA device", &pa, "usb-pa", true},
        {"the PA device, no PA chosen", &pa, std::nullopt, false},
        {"a zone box", &box, "usb-pa", true},
        {"the zones' aggregate", &zones, "usb-pa", true},
        {"the built-in speakers", &speakers, "usb-pa", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The round before may have left the PA as system output, which would refuse the first
        // item.
        hardware.setDefaultExternally(DefaultDeviceRole::output, speakers);
        const auto first = item("First");
        ASSERT_TRUE(player->toggleItem(first, "usb-pa"));
        // The output changes while the first item plays, so the refusal has to come from a check
        // made at the next toggle and not from one made at the start.
        hardware.setDefaultExternally(DefaultDeviceRole::output, *c.output);
        const auto result = player->toggleItem(item("Second"), c.paUID);
        EXPECT_EQ(result.has_value(), !c.refused);
        if (c.refused) {
            EXPECT_EQ(result.error().code, AuditionPlayer::AuditionError::Code::systemOutputIsPA);
            EXPECT_EQ(result.error().description(), AuditionPlayer::kSystemOutputIsPAText);
            // The one that played is stopped all the same.
            EXPECT_EQ(player->playingID(), std::nullopt);
            EXPECT_EQ(filesInTemp(), 0u);
        }
        // An accepted second item is still playing here; stopping it lets the next round begin
        // idle.
        player->stop();
    }
    // Every entry point refuses.
    hardware.setDefaultExternally(DefaultDeviceRole::output, pa);
    EXPECT_FALSE(player->playItems({item("A"), item("B")}, "usb-pa"));
    const auto file = std::filesystem::path(dir.path().toStdString()) / "x.wav";
    EXPECT_FALSE(player->toggleFile(file, QUuid::createUuid(), "usb-pa"));
}

TEST_F(AuditionTest, ListsPlayInTurnWithAPause)
{
    std::vector<std::pair<TimePoint, int>> positions;
    QObject::connect(player.get(), &AuditionPlayer::sequenceChanged, [&] {
        // A change that leaves no sequence is not recorded, so the list holds only the starts of
        // items.
        if (player->sequence())
            positions.emplace_back(clock.now(), player->sequence()->position);
    });
    const std::vector<AuditionPlayer::Item> items = {item("One"), item("Two"), item("Three")};
    ASSERT_TRUE(player->playItems(items, "usb-pa"));
    // Positions count from 1: the first of three is {1, 3}.
    EXPECT_EQ(player->sequence(), (AuditionPlayer::SequencePosition{1, 3, "One"}));

    // During the pause the finished item still plays, as far as its button goes.
    advance(1000);
    // At 1000 ms the 0.5 s of sound is over, but the pause lasts until about 1700 ms, so the first
    // item still counts as playing.
    EXPECT_EQ(player->playingID(), items[0].id);
    EXPECT_EQ(player->sequence()->position, 1);
    // The starts fall near 0, 1.7 and 3.4 s and the last item ends near 3.9 s, so 5 s in all is
    // past the end of the list.
    advance(4000);
    ASSERT_EQ(positions.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(positions[std::size_t(i)].second, i + 1);
    for (std::size_t i = 1; i < 3; ++i) {
        // 500 ms + 1200 ms gives the lower bound of 1700; the upper one allows 100 ms more.
        const auto apart = std::chrono::duration_cast<Milliseconds>(positions[i].first - positions[i - 1].first);
        // 0.5 s of sound, then 1.2 s of silence (plus the output's own tail and pull period).
        EXPECT_GE(apart.count(), 1700);
        EXPECT_LE(apart.count(), 1800);
    }
    EXPECT_EQ(player->playingID(), std::nullopt);
    EXPECT_EQ(player->sequence(), std::nullopt);
    EXPECT_EQ(filesInTemp(), 0u);

    // A stop in the pause wins: nothing further plays.
    ASSERT_TRUE(player->playItems(items, std::nullopt));
    // Again a point inside the first pause, when the second item is still waiting for its turn.
    advance(1000);
    ASSERT_TRUE(player->toggleItem(items[0], std::nullopt)); // its button stops the list
    // The second item was due at about 1.7 s. Going on to 4 s shows that its start was dropped and
    // not just delayed.
    advance(3000);
    EXPECT_EQ(player->playingID(), std::nullopt);
    EXPECT_EQ(player->player(), nullptr);
}

TEST_F(AuditionTest, FilesThatCannotBeReadLeaveThePlayerIdle)
{
    const auto file = std::filesystem::path(dir.path().toStdString()) / "broken.wav";
    {
        // The inner block closes the stream, so the text is in the file before the player opens
        // it.
        std::ofstream out(file);
        out << "not audio";
    }
    // Something must be playing first. The idle player after the failure then shows that the old
    // preview is stopped even when the new file cannot be opened.
    ASSERT_TRUE(player->toggleItem(item("A"), std::nullopt));
    const auto result = player->toggleFile(file, QUuid::createUuid(), std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, AuditionPlayer::AuditionError::Code::openFailed);
    EXPECT_EQ(player->playingID(), std::nullopt);

    // A file that reads plays under its id, with no temporary file.
    const auto good = std::filesystem::path(dir.path().toStdString()) / "good.caf";
    ASSERT_TRUE(AudioFileWriter::write(*tone(440, 0.3f, 0.2), good, AudioFileWriter::FileType::cafFloat32));
    const auto id = QUuid::createUuid();
    ASSERT_TRUE(player->toggleFile(good, id, "usb-pa"));
    EXPECT_EQ(player->playingID(), id);
    EXPECT_TRUE(player->tempFiles().empty());
}

TEST(AuditionPreviewTest, ChimeGapAndAnnouncementLayout)
{
    // The right channel is the left one negated, so swapped channels, or one copied over the
    // other, show up as a wrong sign.
    auto stereo = [](std::uint32_t frames, float value) {
        return std::make_shared<AudioBuffer>(
            48000,
            std::vector<std::vector<float>>{std::vector<float>(frames, value), std::vector<float>(frames, -value)});
    };
    // One channel only; the preview has to put it on both sides.
    auto mono = [](std::uint32_t frames, float value) {
        return std::make_shared<AudioBuffer>(48000, std::vector<std::vector<float>>{std::vector<float>(frames, value)});
    };
    struct Case {
        const char* what;
        std::shared_ptr<const AudioBuffer> chime;
        std::int64_t gapMilliseconds;
        std::uint32_t length;
        std::uint32_t audioStart;
        float chimeRight; // the chime's value on the right channel
    };
    // At 48 kHz a 750 ms gap is 36000 frames. Chime 24000 + gap 36000 = 60000, where the
    // announcement starts, and 60000 + 96000 = 156000 in all. Without a chime the gap falls away
    // too: start 0, length 96000.
    const Case cases[] = {
        {"stereo chime and gap", stereo(24000, 0.5f), 750, 156000, 60000, -0.5f},
        {"mono chime in both channels", mono(24000, 0.5f), 750, 156000, 60000, 0.5f},
        {"no chime: no gap", nullptr, 750, 96000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayRequest r;
        r.buffer = stereo(96000, 0.25f);
        r.chime = c.chime;
        r.gapMilliseconds = c.gapMilliseconds;
        const auto joined = AuditionPlayer::previewBuffer(r);
        ASSERT_NE(joined, nullptr);
        ASSERT_EQ(joined->frameLength(), c.length);
        // Exact equality works because 0.25 and 0.5 have exact float values, and the samples must
        // be copied without scaling.
        EXPECT_EQ(joined->channel(0)[c.audioStart], 0.25f);
        EXPECT_EQ(joined->channel(1)[c.audioStart], -0.25f);
        if (c.chime) {
            EXPECT_EQ(joined->channel(0)[0], 0.5f);
            // Frame 23999 is the last of the chime, 24000 the first of the gap and audioStart - 1
            // the last of it, so a shift by one frame at either border fails.
            EXPECT_EQ(joined->channel(1)[23999], c.chimeRight);
            EXPECT_EQ(joined->channel(0)[24000], 0.0f); // the gap
            EXPECT_EQ(joined->channel(1)[c.audioStart - 1], 0.0f);
        }
    }
    // A request without a buffer gives null and not an empty buffer, so a caller has to check.
    EXPECT_EQ(AuditionPlayer::previewBuffer(PlayRequest{}), nullptr);
}

} // namespace
} // namespace orvane::test
