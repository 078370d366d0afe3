// Opening and dispatching one live-audio box at the size limit (3840 bytes of samples) on an
// established phone connection whose talk is open: the per-frame cost of live talk.

#include "CairnWire/SecureSession.h"
#include "CairnWire/WireFrame.h"
#include "Orvane/control/RemoteHub.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace orvane;
using namespace orvane::control;
using cairnwire::Bytes;
using cairnwire::RemoteMessage;
using cairnwire::WireFrame;

// Three benchmarks time what an incoming frame costs: a live-audio box through a whole hub
// connection, the same kind of box through the wire decoder and session alone, and a box frame
// padded with extra keys. The first acts as the phone itself: it sends a hello, builds its session
// from the welcome, sends a sealed talk start and calls the state handler the stub kept, after
// which sealed audio reaches the stub's byte counter. Audio boxes are sealed in batches while the
// timer is paused, and used in sealing order.
class QuietActions final : public RemoteActions, public PairedRemoteStore {
public:
    Bytes phoneKey;
    // Counts bytes, not boxes. Still zero after the loop means that no audio got through the hub.
    std::size_t received = 0;
    LiveStateHandler onState;
    bool isMacLive() const override { return true; }
    std::vector<cairnwire::BoardButton> boardButtons() override { return {}; }
    cairnwire::RemoteStatus remoteStatus() override { return {}; }
    Refusal playButton(std::int64_t) override { return {}; }
    Refusal playEmergencyButton(std::int64_t, const std::string&) override { return {}; }
    void stopAll() override { }
    void setHold(bool) override { }
    bool go() override { return true; }
    bool nextStep() override { return true; }
    SetLiveOutcome setLive(bool, const std::optional<std::string>&, const std::string&) override
    {
        return SetLiveOutcome::ok();
    }
    Refusal playTalkClip(std::span<const std::uint8_t>) override { return {}; }
    Refusal startPhoneTalk(LiveStateHandler s) override
    {
        // Only kept here: the talk stays unanswered until the benchmark calls the handler itself.
        onState = std::move(s);
        return {};
    }
    void receivePhoneAudio(std::span<const std::uint8_t> pcm) override { received += pcm.size(); }
    void probePhoneAudio(std::span<const std::uint8_t>) override { }
    void endPhoneTalk(bool, const std::optional<std::string>&) override { }
    void log(const std::string&) override { }
    std::optional<PairedRemoteRef> findPairedRemote(std::span<const std::uint8_t> key) override
    {
        // The comparison covers the length as well, so a key that merely begins like the phone's
        // is not found.
        if (std::ranges::equal(key, phoneKey))
            return PairedRemoteRef{QUuid::createUuid(), "Bench"};
        return std::nullopt;
    }
    QUuid addPairedRemote(const std::string&, std::span<const std::uint8_t>) override { return {}; }
    void markRemoteSeen(const QUuid&) override { }
};

void BM_OpenAndDispatchLiveAudioBox(benchmark::State& state)
{
    FakeClock clock;
    QuietActions actions;
    auto phoneKey = cairnwire::PrivateKey::generate();
    auto phoneEphemeral = cairnwire::PrivateKey::generate();
    // Has to be set before the hello, because findPairedRemote recognises the phone by this key
    // alone.
    actions.phoneKey = phoneKey.publicKey();
    // The one stub fills both roles, the actions and the store of paired phones.
    RemoteHub hub(cairnwire::PrivateKey::generate(), &actions, &actions, clock);
    auto connection = hub.makeConnection();
    std::vector<WireFrame> sent;
    connection->send = [&](const WireFrame& f) { sent.push_back(f); };
    connection->receive(
        WireFrame{WireFrame::Hello{phoneKey.publicKey(), phoneEphemeral.publicKey()}}.encoded().value());
    // The phone's session needs the hub's ephemeral key, so the welcome must already be the first
    // frame in sent when this runs. An empty list or another kind of frame throws here.
    auto phone =
        cairnwire::SecureSession::create(cairnwire::SecureSession::Role::phone, phoneKey, hub.identity().publicKey(),
                                         phoneEphemeral, std::get<WireFrame::Welcome>(sent.at(0).value).ephemeral)
            .value();
    connection->receive(
        phone->seal(RemoteMessage{RemoteMessage::LiveStart{QUuid::createUuid()}}).value().encoded().value());
    // Gives the answer that startPhoneTalk left open. The handler exists only once the hub has
    // passed on the LiveStart above.
    actions.onState(true, std::nullopt);
    // Replaces the handler that collects frames, so that replies during the loop do not pile up in
    // sent and add to the time.
    connection->send = [](const WireFrame&) {};

    const Bytes pcm(RemoteConnection::kMaxLiveAudioBytes, 0x11);
    std::uint32_t seq = 0;
    std::vector<Bytes> boxes;
    std::size_t next = 0;
    for (auto _ : state) {
        // Both sides are 0 at first, so the first pass fills the batch. After box 511 next reaches
        // 512 and a new batch is sealed, its numbers going on from 513.
        if (next == boxes.size()) {
            state.PauseTiming();
            boxes.clear();
            for (int i = 0; i < 512; ++i)
                boxes.push_back(
                    phone->seal(RemoteMessage{RemoteMessage::LiveAudio{++seq, pcm}}).value().encoded().value());
            next = 0;
            state.ResumeTiming();
        }
        connection->receive(boxes[next++]);
    }
    if (!connection->isEstablished() || actions.received == 0)
        state.SkipWithError("the boxes were not accepted");
    // Counts the 3840 sample bytes of each box, not its larger encoded size.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pcm.size()));
}
BENCHMARK(BM_OpenAndDispatchLiveAudioBox);

// The protocol library's share of the above: decoding the frame and opening the box.
void BM_DecodeAndOpenLiveAudioBox(benchmark::State& state)
{
    std::array<std::uint8_t, 32> a{}, b{};
    a.fill(1);
    b.fill(2);
    // The two sessions take the same keys in swapped order, so what the phone seals the mac can
    // open. No handshake or hub is involved.
    auto phone = cairnwire::SecureSession::fromKeys(a, b);
    auto mac = cairnwire::SecureSession::fromKeys(b, a);
    const Bytes pcm(RemoteConnection::kMaxLiveAudioBytes, 0x11);
    std::uint32_t seq = 0;
    std::vector<Bytes> boxes;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == boxes.size()) {
            state.PauseTiming();
            boxes.clear();
            for (int i = 0; i < 512; ++i)
                boxes.push_back(
                    phone->seal(RemoteMessage{RemoteMessage::LiveAudio{++seq, pcm}}).value().encoded().value());
            next = 0;
            state.ResumeTiming();
        }
        auto frame = WireFrame::decode(boxes[next++]);
        auto message = mac->open(std::get<WireFrame::Box>(frame->value).sealed);
        benchmark::DoNotOptimize(message);
    }
}
BENCHMARK(BM_DecodeAndOpenLiveAudioBox);

// A frame any client may send before it is paired: a box with 100 000 extra keys (about 1.2 MB,
// well inside the listener's limit). Each key costs a lookup, not a scan of those before it.
void BM_DecodeFrameWithManyKeys(benchmark::State& state)
{
    std::string text = R"({"box":{"_0":"AAAA")";
    // The keys k0 to k99999 are all different and sit inside the inner object, beside _0.
    for (int i = 0; i < 100000; ++i)
        text += ",\"k" + std::to_string(i) + "\":0";
    text += "}}";
    const Bytes frame(text.begin(), text.end());
    for (auto _ : state) {
        auto decoded = WireFrame::decode(frame);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame.size()));
}
BENCHMARK(BM_DecodeFrameWithManyKeys)->Unit(benchmark::kMillisecond);

} // namespace
