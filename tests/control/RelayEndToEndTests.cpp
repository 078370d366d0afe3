// The relay link against a small relay of the test's own on 127.0.0.1 (rooms by secret, peer
// ids, envelopes), with the phone-role client on the far side.

#include "PhoneClient.h"

#include "CairnWire/Relay.h"
#include "Orvane/control/RelayLink.h"

#include <QWebSocketServer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace orvane::control::test {
namespace {

using namespace std::chrono_literals;
using cairnwire::Relay::EnvelopeType;

// Copies the bytes, so the result doesn't depend on `b` staying alive.
QByteArray arrayOf(const Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}
Bytes bytesOf(const QByteArray& a)
{
    return Bytes(a.begin(), a.end());
}

// Rooms named by the hello's secret; one computer and any number of phones per room.
class TestRelay {
public:
    TestRelay()
    {
        // Port 0 lets the system pick a free port. The fixture reads it back through port() to
        // build the link's address, so listening has to start here in the constructor.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
            // Takes all waiting connections, since more than one may be pending when the signal is
            // handled.
            while (auto* socket = server_.nextPendingConnection())
                accept(socket);
        });
    }
    std::uint16_t port() const { return server_.serverPort(); }
    std::size_t macs() const { return macs_.size(); }
    std::vector<cairnwire::Relay::Envelope> fromMac;

private:
    struct Phone {
        std::string room;
        Bytes id;
    };
    void accept(QWebSocket* socket)
    {
        QObject::connect(socket, &QWebSocket::textMessageReceived, [this, socket](const QString& text) {
            // Parsing with exceptions turned off gives a discarded value for bad text; that isn't
            // an object, so the hello is ignored.
            auto hello = nlohmann::json::parse(text.toStdString(), nullptr, false);
            if (!hello.is_object())
                return;
            const std::string room = hello.value("room", "");
            if (hello.value("role", "") == "mac") {
                macs_[room] = socket;
            } else {
                // Ids are sixteen bytes from a running counter: the first phone gets 1 to 16, the
                // second 17 to 32. The bytes wrap at 256, so a seventeenth phone would repeat the
                // first one's id.
                Bytes id(16);
                for (auto& b : id)
                    b = std::uint8_t(nextId_++);
                phones_[socket] = {room, id};
                toMac(room, EnvelopeType::joined, id, {});
            }
        });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, [this, socket](const QByteArray& message) {
            // A socket registered as a phone sends bare frames, which are wrapped with its id for
            // the computer. Data from any other socket is taken to be an envelope from the
            // computer.
            if (auto it = phones_.find(socket); it != phones_.end()) {
                toMac(it->second.room, EnvelopeType::data, it->second.id, bytesOf(message));
                return;
            }
            auto e = cairnwire::Relay::parseEnvelope(bytesOf(message));
            if (!e)
                return;
            // Recorded before the phone is looked up, so envelopes for a phone that has already
            // gone count as well.
            fromMac.push_back(*e);
            // The search finishes before anything is sent. Closing a phone may run the
            // disconnected handler at once, which erases its entry from `phones_` and would break
            // a loop still walking the map.
            QWebSocket* target = nullptr;
            for (auto& [phoneSocket, phone] : phones_)
                if (phone.id == e->peerId)
                    target = phoneSocket;
            if (!target)
                return;
            if (e->type == EnvelopeType::data)
                target->sendBinaryMessage(arrayOf(e->payload));
            else if (e->type == EnvelopeType::left)
                target->close(); // may end the phone at once
        });
        QObject::connect(socket, &QWebSocket::disconnected, [this, socket] {
            if (auto it = phones_.find(socket); it != phones_.end()) {
                // The computer is told before the entry is erased, because the room and id are
                // read from it.
                toMac(it->second.room, EnvelopeType::left, it->second.id, {});
                phones_.erase(it);
            }
            // Deletion waits for the event loop, as the socket is still in the middle of sending
            // its own signal.
            socket->deleteLater();
        });
    }
    void toMac(const std::string& room, EnvelopeType type, const Bytes& id, const Bytes& payload)
    {
        // With no computer in the room the envelope is dropped, which is why openRoom waits for
        // the computer's hello before a phone may join.
        if (auto it = macs_.find(room); it != macs_.end())
            it->second->sendBinaryMessage(arrayOf(cairnwire::Relay::envelope(type, id, payload).value()));
    }

    QWebSocketServer server_{QStringLiteral("relay"), QWebSocketServer::NonSecureMode};
    std::map<std::string, QWebSocket*> macs_;
    std::map<QWebSocket*, Phone> phones_;
    int nextId_ = 1;
};

class RelayEndToEnd : public ::testing::Test {
protected:
    QCoreApplication& app = coreApplication(); // before any socket
    FakeClock clock{TimePoint{} + 1'000'000s};
    FakeExecutor executor{clock};
    FakeActions actions;
    FakeStore store;
    RemoteHub hub{cairnwire::PrivateKey::generate(), &actions, &store, clock};
    TestRelay relay;
    const Bytes secret = cairnwire::Relay::newRoomSecret();
    // Built from the relay's port, the hub, the secret and the executor, so it must stay declared
    // after them.
    RelayLink link{QUrl(QStringLiteral("ws://127.0.0.1:%1/ovn-relay").arg(relay.port())), hub, secret, executor};

    QUrl relayURL() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ovn-relay").arg(relay.port())); }
    bool openRoom()
    {
        link.connect();
        // Waits for both ends: the link can call itself connected before the relay has handled its
        // hello, and a phone joining in that gap would never be announced.
        const bool up =
            waitUntil([&] { return link.state().kind == RelayLink::State::Kind::connected && relay.macs() == 1; });
        if (!up)
            ADD_FAILURE() << "relay link: " << int(link.state().kind) << " " << link.state().reason;
        return up;
    }
    bool joinRoom(PhoneClient& client)
    {
        if (!client.open(relayURL()))
            return false;
        // The hello is text and goes out first, so the relay knows this socket as a phone before
        // any binary frame arrives.
        client.sendText(QString::fromStdString(cairnwire::Relay::helloMessage("phone", secret)));
        return true;
    }
};

TEST_F(RelayEndToEnd, CarriesASessionAndEndsIt)
{
    ASSERT_TRUE(openRoom());
    Phone phone;
    // The stored row makes this phone known to the hub, so its handshake succeeds. The stranger in
    // the next test has no row and is rejected.
    store.rows.push_back({QUuid::createUuid(), phone.name, phone.key.publicKey()});
    // Held by pointer so the test can destroy the client midway, which drops its socket as a
    // leaving phone would.
    auto owned = std::make_unique<PhoneClient>(phone);
    PhoneClient& client = *owned;
    ASSERT_TRUE(joinRoom(client));
    ASSERT_TRUE(client.handshake(hub.identity().publicKey()));
    ASSERT_EQ(hub.connections().size(), 1u);
    EXPECT_EQ(hub.connections()[0]->transport, "relay");
    auto answer = client.request(RemoteMessage{RemoteMessage::Play{2, kRequest}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (RemoteMessage{RemoteMessage::Result{kRequest, true, std::nullopt}}));

    // The phone leaves: the relay says so and the connection goes, with nothing sent back.
    const auto sent = relay.fromMac.size();
    owned.reset();
    EXPECT_TRUE(waitUntil([&] { return hub.connections().empty(); }));
    EXPECT_EQ(relay.fromMac.size(), sent);
}

TEST_F(RelayEndToEnd, AHubCloseSendsLeftAndTheRelayEndsThePhone)
{
    ASSERT_TRUE(openRoom());
    Phone stranger;
    PhoneClient client(stranger);
    ASSERT_TRUE(joinRoom(client));
    // The hub answers the unknown phone with a rejection and then closes. The close travels as a
    // `left` envelope with no payload, on which the relay ends the phone's socket.
    client.send(stranger.hello());
    ASSERT_TRUE(client.waitForFrames(1));
    EXPECT_TRUE(std::holds_alternative<WireFrame::Rejected>(client.frames[0].value));
    EXPECT_TRUE(client.waitForClose());
    ASSERT_FALSE(relay.fromMac.empty());
    EXPECT_EQ(relay.fromMac.back().type, EnvelopeType::left);
    EXPECT_TRUE(relay.fromMac.back().payload.empty());
    EXPECT_TRUE(hub.connections().empty());
}

TEST_F(RelayEndToEnd, ALostRelayFailsAndReconnectsAfterTheDelay)
{
    ASSERT_TRUE(openRoom());
    link.stop();
    EXPECT_EQ(link.state().kind, RelayLink::State::Kind::off);
    RelayLink unreachable{QUrl(QStringLiteral("ws://127.0.0.1:1/ovn-relay")), hub, secret, executor};
    unreachable.connect();
    ASSERT_TRUE(waitUntil([&] { return unreachable.state().kind == RelayLink::State::Kind::failed; }));
    EXPECT_FALSE(unreachable.state().reason.empty());
    // Moves the fake time past the retry delay, so nothing really waits. The event loop hasn't run
    // since, so the new attempt is still seen as connecting.
    executor.advance(2s);
    EXPECT_EQ(unreachable.state().kind, RelayLink::State::Kind::connecting);
}

} // namespace
} // namespace orvane::control::test
