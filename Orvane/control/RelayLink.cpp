/*
 * Keeps one socket to the relay and maps each announced peer id to a hub connection. connect()
 * opens a socket, opened() sends the hello, and envelopes then create, feed or remove connections;
 * outgoing frames take the way back through sendFrame(). A failure drops the socket and all
 * connections and schedules the next connect(), while stop() also calls off that retry. Callbacks
 * may arrive late, so socket events and the retry carry the generation they belong to, and delayed
 * actions check that the link still exists.
 */
#include "Orvane/control/RelayLink.h"

#include "CairnWire/Relay.h"
#include "CairnWire/WireFrame.h"
#include "Orvane/control/RemoteHub.h"

#include <algorithm>

namespace orvane::control {

namespace {
std::span<const std::uint8_t> bytesOf(const QByteArray& message)
{
    return {reinterpret_cast<const std::uint8_t*>(message.constData()), std::size_t(message.size())};
}
QByteArray arrayOf(std::span<const std::uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}
} // namespace

RelayLink::RelayLink(QUrl url, RemoteHub& hub, cairnwire::Bytes secret, MainExecutor& executor,
                     RelaySocketFactory factory, QObject* parent)
    : QObject(parent),
      url_(std::move(url)),
      hub_(hub),
      secret_(std::move(secret)),
      executor_(executor),
      factory_(std::move(factory))
{
}

RelayLink::~RelayLink()
{
    stop();
    alive_.reset();
}

// The shift stops at 5, so long failure runs can't overflow it, and the result is capped at 30 s:
// 1 failure gives 2 s, 4 give 16 s, and 5 give 32 s cut to 30 s.
Milliseconds RelayLink::backOff(int failures)
{
    const int exponent = std::min(failures, 5);
    return Milliseconds(std::min(1 << exponent, 30) * 1000);
}

void RelayLink::setState(State state)
{
    if (state_ == state)
        return;
    state_ = std::move(state);
    emit stateChanged();
}

void RelayLink::connect()
{
    // Raised before the old socket is cancelled, so an event of that socket fails the current()
    // check from here on.
    const long long g = ++generation_;
    setState({State::Kind::connecting, {}});
    if (socket_)
        socket_->cancel(std::nullopt); // an older socket is let go; its events are ignored
    socket_ = factory_();
    RelaySocket* socket = socket_.get();
    RelaySocket::Events events;
    events.opened = [this, g] {
        if (current(g))
            opened(g);
    };
    events.failed = [this, g](const std::string& reason) {
        if (current(g))
            fail(reason);
    };
    events.binary = [this, g](const QByteArray& message) {
        if (current(g))
            receiveEnvelope(message);
    };
    socket->open(url_, std::move(events));
}

void RelayLink::opened(long long g)
{
    const std::string hello = cairnwire::Relay::helloMessage("mac", secret_);
    if (auto error = socket_->sendText(QString::fromStdString(hello))) {
        fail(*error);
        return;
    }
    if (!current(g))
        return;
    setState({State::Kind::connected, {}});
    // The failure count starts over only once the hello was written; a socket that opens but can't
    // send it keeps lengthening the delay.
    retry_ = 0;
    if (pinger_)
        executor_.cancel(*pinger_);
    std::weak_ptr<int> alive = alive_;
    pinger_ = executor_.repeating(kPingInterval, [this, alive] {
        if (alive.lock() && socket_)
            socket_->ping();
    });
}

void RelayLink::stopTimers()
{
    if (pinger_)
        executor_.cancel(*pinger_);
    pinger_.reset();
}

void RelayLink::fail(const std::string& reason)
{
    stopTimers();
    if (socket_) {
        socket_->cancel(std::nullopt);
        socket_.reset();
    }
    dropConnections();
    setState({State::Kind::failed, reason});
    retry_ += 1;
    if (reconnect_)
        executor_.cancel(*reconnect_);
    std::weak_ptr<int> alive = alive_;
    // A connect() or stop() made during the wait raises the generation, and this retry then does
    // nothing.
    const long long g = generation_;
    reconnect_ = executor_.postDelayed(backOff(retry_), [this, alive, g] {
        if (!alive.lock() || g != generation_)
            return;
        reconnect_.reset();
        connect();
    });
}

void RelayLink::stop()
{
    // Raised first, so events of the socket being closed and a retry already due are ignored.
    ++generation_;
    if (reconnect_)
        executor_.cancel(*reconnect_);
    reconnect_.reset();
    stopTimers();
    if (socket_) {
        socket_->cancel(1001); // going away
        socket_.reset();
    }
    dropConnections();
    setState({State::Kind::off, {}});
}

void RelayLink::retire(const std::shared_ptr<RemoteConnection>& connection)
{
    // Both actions become empty before the hub is told, so nothing done during the disconnect
    // sends to a peer that is gone or changes conns_ through closePeer().
    connection->close = [] {};
    connection->send = [](const cairnwire::WireFrame&) {};
    hub_.disconnect(connection);
}

void RelayLink::dropConnections()
{
    // Taken out of the member first, so the loop doesn't run over a map that a handler could
    // change. The clear() is needed because a moved-from map has no guaranteed content.
    auto conns = std::move(conns_);
    conns_.clear();
    for (auto& [peer, connection] : conns)
        retire(connection);
    hub_.pruneClosed();
}

void RelayLink::receiveEnvelope(const QByteArray& message)
{
    auto envelope = cairnwire::Relay::parseEnvelope(bytesOf(message));
    if (!envelope)
        return;
    const PeerId peer = envelope->peerId;
    switch (envelope->type) {
    case cairnwire::Relay::EnvelopeType::joined: {
        // A repeated peer id retires the connection it named before.
        if (auto old = conns_.find(peer); old != conns_.end()) {
            auto previous = old->second;
            conns_.erase(old);
            retire(previous);
            hub_.pruneClosed();
        }
        auto connection = hub_.makeConnection();
        connection->transport = "relay";
        conns_[peer] = connection;
        std::weak_ptr<int> alive = alive_;
        // Held weakly because the close action is stored in the connection itself; a shared
        // pointer there would keep it alive forever.
        std::weak_ptr<RemoteConnection> weak = connection;
        connection->send = [this, alive, peer](const cairnwire::WireFrame& frame) {
            if (alive.lock())
                sendFrame(peer, frame);
        };
        connection->close = [this, alive, peer, weak] {
            auto c = weak.lock();
            if (alive.lock() && c)
                closePeer(peer, c);
        };
        break;
    }
    case cairnwire::Relay::EnvelopeType::data: {
        auto it = conns_.find(peer);
        if (it == conns_.end())
            return;
        // A shared copy, since receive() can close the connection and erase this map entry while
        // the payload is still being handled.
        auto connection = it->second;
        connection->receive(envelope->payload);
        break;
    }
    case cairnwire::Relay::EnvelopeType::left: {
        auto it = conns_.find(peer);
        if (it == conns_.end())
            return;
        auto connection = it->second;
        conns_.erase(it);
        retire(connection);
        hub_.pruneClosed();
        break;
    }
    }
}

void RelayLink::sendFrame(const PeerId& peer, const cairnwire::WireFrame& frame)
{
    // A frame that can't be encoded, or that comes when there is no socket, is dropped without
    // notice to the caller.
    auto bytes = frame.encoded();
    if (!bytes || !socket_)
        return;
    auto envelope = cairnwire::Relay::envelope(cairnwire::Relay::EnvelopeType::data, peer, *bytes);
    if (envelope)
        socket_->sendBinary(arrayOf(*envelope));
}

void RelayLink::closePeer(const PeerId& peer, const std::shared_ptr<RemoteConnection>& connection)
{
    if (socket_) {
        if (auto envelope = cairnwire::Relay::envelope(cairnwire::Relay::EnvelopeType::left, peer, {}))
            socket_->sendBinary(arrayOf(*envelope));
    }
    // Only this connection's entry goes: a newer one under the same id stays.
    if (auto it = conns_.find(peer); it != conns_.end() && it->second == connection)
        conns_.erase(it);
    // Makes a second close harmless. When called through the close action, peer refers into the
    // very function replaced here, so it must not be read below this line.
    connection->close = [] {};
    hub_.disconnect(connection);
    hub_.pruneClosed();
}

} // namespace orvane::control
