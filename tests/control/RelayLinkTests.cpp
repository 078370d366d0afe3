// The relay link on a fake clock, over a scripted socket: back-off, stop, generations, and
// phone connections carried in envelopes.

#include "HubTestSupport.h"

#include "CairnWire/Relay.h"
#include "Orvane/control/RelayLink.h"

#include <gtest/gtest.h>

namespace orvane::control::test {
namespace {

using namespace std::chrono_literals;
using cairnwire::Relay::EnvelopeType;

// What one scripted socket saw; kept after the link lets the socket go.
struct SocketRecord {
    // The callbacks the link passes to open(). Tests call them to play the network's part: opened,
    // failed or binary data.
    RelaySocket::Events events;
    std::vector<std::string> texts;
    std::vector<cairnwire::Relay::Envelope> sent;
    int pings = 0;
    // Two levels: the outer optional tells whether cancel() was called, the inner one holds the
    // code it was given, which may be absent.
    std::optional<std::optional<int>> cancelled;
    // When set, sendText() still records the text but reports this error, so a test can make the
    // hello fail.
    std::optional<std::string> textError;
};

// Opens no connection. It writes into a record it shares with the fixture, because the link owns
// the socket and may destroy it while a test still wants to read what it saw.
class ScriptedSocket final : public RelaySocket {
public:
    explicit ScriptedSocket(std::shared_ptr<SocketRecord> record) : record_(std::move(record)) { }
    void open(const QUrl&, Events events) override { record_->events = std::move(events); }
    std::optional<std::string> sendText(const QString& text) override
    {
        record_->texts.push_back(text.toStdString());
        return record_->textError;
    }
    void sendBinary(const QByteArray& m) override
    {
        // Parsing here makes a malformed envelope fail the test at the moment it is sent. The
        // assertion leaves the function before the empty result could be dereferenced.
        auto e = cairnwire::Relay::parseEnvelope(
            {reinterpret_cast<const std::uint8_t*>(m.constData()), std::size_t(m.size())});
        ASSERT_TRUE(e);
        record_->sent.push_back(*e);
    }
    void ping() override { record_->pings += 1; }
    void cancel(std::optional<int> code) override { record_->cancelled = code; }

private:
    std::shared_ptr<SocketRecord> record_;
};

class RelayLinkTest : public ::testing::Test {
protected:
    FakeClock clock{TimePoint{} + 1'000'000s};
    FakeExecutor executor{clock};
    FakeActions actions;
    FakeStore store;
    // Members are built in declaration order and destroyed in reverse, so the clock, actions and
    // store must stay above the hub, and the hub, secret and executor above the link.
    RemoteHub hub{cairnwire::PrivateKey::generate(), &actions, &store, clock};
    std::vector<std::shared_ptr<SocketRecord>> sockets;
    const Bytes secret = Bytes(32, 9);
    // The factory adds one record per call, so sockets.size() counts connection attempts and
    // sockets.back() belongs to the newest one.
    RelayLink link{QUrl("wss://relay.example/ovn-relay"), hub, secret, executor, [this] {
                       sockets.push_back(std::make_shared<SocketRecord>());
                       return std::make_unique<ScriptedSocket>(sockets.back());
                   }};

    // Needs an earlier connect(): back() on an empty vector is undefined.
    SocketRecord& last() { return *sockets.back(); }
    void openLast() { last().events.opened(); }
    void failLast(const std::string& why = "reset") { last().events.failed(why); }
    // Wraps the payload as the relay would and hands it straight to the newest socket's binary
    // callback, so the link has dealt with it when this returns.
    void deliver(EnvelopeType type, const Bytes& peer, const Bytes& payload = {})
    {
        auto bytes = cairnwire::Relay::envelope(type, peer, payload).value();
        last().events.binary(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    }
};

TEST_F(RelayLinkTest, HelloOpensTheRoomAndPingsKeepItAlive)
{
    EXPECT_EQ(link.state().kind, RelayLink::State::Kind::off);
    link.connect();
    EXPECT_EQ(link.state().kind, RelayLink::State::Kind::connecting);
    openLast();
    EXPECT_EQ(last().texts, std::vector<std::string>{cairnwire::Relay::helloMessage("mac", secret)});
    EXPECT_EQ(link.state().kind, RelayLink::State::Kind::connected);
    // Two pings in 50 s fit an even interval of 20 or 25 s. One of 15 s would give three, and one
    // of 30 s only one.
    executor.advance(50s);
    EXPECT_EQ(last().pings, 2);
}

TEST_F(RelayLinkTest, FailuresBackOffAndAHelloResetsTheCount)
{
    link.connect();
    // The delay doubles from 2 s and is capped: after 16 would come 32, which becomes 30 and stays
    // there. No socket in this loop is opened, so the failure count keeps growing.
    for (int seconds : {2, 4, 8, 16, 30, 30}) {
        SCOPED_TRACE(seconds);
        failLast("Connection refused");
        EXPECT_EQ(link.state(), (RelayLink::State{RelayLink::State::Kind::failed, "Connection refused"}));
        const auto count = sockets.size();
        // Stopping one millisecond short and then adding it pins the delay from both sides: no new
        // socket at 1999 ms, one at 2000 ms.
        executor.advance(Milliseconds(seconds * 1000 - 1));
        EXPECT_EQ(sockets.size(), count);
        executor.advance(1ms);
        EXPECT_EQ(sockets.size(), count + 1);
    }
    // This hello is written without error, so the next failure waits 2 s again instead of 30.
    openLast();
    failLast();
    executor.advance(2s);
    EXPECT_EQ(link.state().kind, RelayLink::State::Kind::connecting);

    // A hello that cannot be written is a failure too.
    last().textError = "Broken pipe";
    // The opened event makes the link write its hello. The write error alone moves it to failed,
    // with no failed event from the socket.
    openLast();
    EXPECT_EQ(link.state(), (RelayLink::State{RelayLink::State::Kind::failed, "Broken pipe"}));
}

TEST_F(RelayLinkTest, StopCancelsAPendingReconnect)
{
    link.connect();
    failLast();
    link.stop();
    // 60 s outlasts the longest delay of 30 s, so a reconnect that survived stop() would have
    // added a second socket by now.
    executor.advance(60s);
    EXPECT_EQ(sockets.size(), 1u);
    EXPECT_EQ(link.state().kind, RelayLink::State::Kind::off);
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST_F(RelayLinkTest, AnOlderSocketsLateEventsChangeNothing)
{
    link.connect();
    auto first = sockets.back();
    link.connect();
    EXPECT_TRUE(first->cancelled.has_value());
    // If these were still heard, the failure would change the state and the opening would write a
    // hello into the first socket's texts.
    first->events.failed("late error");
    first->events.opened();
    EXPECT_EQ(link.state().kind, RelayLink::State::Kind::connecting);
    EXPECT_TRUE(first->texts.empty());

    // After a stop, even the current socket's events are ignored.
    auto second = sockets.back();
    link.stop();
    EXPECT_EQ(second->cancelled, std::optional<std::optional<int>>(1001));
    second->events.failed("after stop");
    EXPECT_EQ(link.state().kind, RelayLink::State::Kind::off);
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST_F(RelayLinkTest, PhonesJoinTalkAndLeaveThroughEnvelopes)
{
    link.connect();
    openLast();
    Phone phone;
    store.rows.push_back({QUuid::createUuid(), phone.name, phone.key.publicKey()});
    const Bytes peer(16, 0xA1);
    // A join creates the hub connection at once, before any handshake. The hello then arrives as
    // data for the same peer id.
    deliver(EnvelopeType::joined, peer);
    ASSERT_EQ(hub.connections().size(), 1u);
    EXPECT_EQ(hub.connections()[0]->transport, "relay");
    deliver(EnvelopeType::data, peer, phone.hello());
    EXPECT_TRUE(hub.connections()[0]->isEstablished());
    ASSERT_EQ(last().sent.size(), 3u); // welcome, board, status
    for (const auto& e : last().sent) {
        EXPECT_EQ(e.type, EnvelopeType::data);
        EXPECT_EQ(e.peerId, peer);
    }
    deliver(EnvelopeType::data, Bytes(16, 0xB2), phone.hello()); // unknown peer: dropped
    deliver(EnvelopeType::left, peer);
    // This also covers the unknown peer above: had its data created a connection, the list would
    // not be empty here.
    EXPECT_TRUE(hub.connections().empty());
    EXPECT_EQ(last().sent.size(), 3u) << "nothing goes back for a phone that left";
}

TEST_F(RelayLinkTest, AHubCloseSendsLeft)
{
    link.connect();
    openLast();
    const Bytes peer(16, 0xC3);
    deliver(EnvelopeType::joined, peer);
    // A fresh Phone has a key that is not in the store, so the hub closes the connection by
    // itself.
    deliver(EnvelopeType::data, peer, Phone{}.hello()); // not paired: rejected and closed
    ASSERT_FALSE(last().sent.empty());
    // The left envelope must come last, after the rejection, or the phone would be gone before it
    // could be told why.
    EXPECT_EQ(last().sent.back(), (cairnwire::Relay::Envelope{EnvelopeType::left, peer, {}}));
    EXPECT_TRUE(hub.connections().empty());
    EXPECT_EQ(link.peerCount(), 0u);
}

TEST_F(RelayLinkTest, AFailureRemovesEveryPhoneBeforeItShows)
{
    link.connect();
    openLast();
    deliver(EnvelopeType::joined, Bytes(16, 1));
    deliver(EnvelopeType::joined, Bytes(16, 2));
    // A start value that two phones cannot produce, so a final 0 proves that the handler ran in
    // the failed state.
    std::size_t connectionsWhenFailed = 99;
    // Reads the hub from inside the signal, because the order is the point: a listener told of the
    // failure must no longer find the phones.
    QObject::connect(&link, &RelayLink::stateChanged, [&] {
        if (link.state().kind == RelayLink::State::Kind::failed)
            connectionsWhenFailed = hub.connections().size();
    });
    failLast();
    EXPECT_EQ(connectionsWhenFailed, 0u);
    // A failed socket cannot carry envelopes, so this removal sends no left, unlike a close that
    // starts in the hub.
    EXPECT_TRUE(std::ranges::none_of(last().sent, [](const auto& e) { return e.type == EnvelopeType::left; }));
}

TEST_F(RelayLinkTest, ARepeatedJoinRetiresTheOldConnection)
{
    link.connect();
    openLast();
    Phone phone;
    store.rows.push_back({QUuid::createUuid(), phone.name, phone.key.publicKey()});
    const Bytes peer(16, 0xD4);
    deliver(EnvelopeType::joined, peer);
    auto old = hub.connections().at(0);
    deliver(EnvelopeType::data, peer, phone.hello());
    // Makes the connection the live owner by hand, so that retiring it has a talk to end.
    old->isLive = true;
    hub.setLiveOwner(old);
    // The same peer id joins again without having left. The old connection is retired, its talk
    // ended, and a new one takes its place, so the count stays at one.
    deliver(EnvelopeType::joined, peer);
    EXPECT_EQ(actions.endedTalks, (std::vector<std::optional<std::string>>{"Phone disconnected"}));
    ASSERT_EQ(hub.connections().size(), 1u);
    EXPECT_NE(hub.connections()[0], old);
    // The retired connection's close no longer touches the new entry.
    old->close();
    EXPECT_EQ(link.peerCount(), 1u);
    EXPECT_EQ(hub.connections().size(), 1u);
}

} // namespace
} // namespace orvane::control::test
