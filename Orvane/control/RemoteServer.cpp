#include "Orvane/control/RemoteServer.h"

#include "Orvane/control/RemoteHub.h"
#include "Orvane/platform/ServiceAdvertiser.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>

namespace orvane::control {

namespace {

// One address, whether it came over IPv4 or as an IPv4-mapped IPv6 address.
QString peerKey(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

struct Held {
    QString peer;
    std::uint64_t order = 0;
};

// Which of `held` gives way before one more from `peer` joins, if any: at the per-address
// limit the oldest of that address, at the overall limit the oldest of the address holding
// the most (the oldest overall among equals).
std::optional<std::size_t> makingRoom(const std::vector<Held>& held, const QString& peer, std::size_t limit,
                                      std::size_t perAddress)
{
    std::map<QString, std::size_t> counts;
    for (const auto& h : held)
        ++counts[h.peer];
    std::optional<QString> from;
    if (counts[peer] >= perAddress) {
        from = peer;
    } else if (held.size() >= limit) {
        std::size_t most = 0;
        for (const auto& [address, count] : counts)
            most = std::max(most, count);
        std::optional<std::size_t> oldest;
        for (std::size_t i = 0; i < held.size(); ++i)
            if (counts[held[i].peer] == most && (!oldest || held[i].order < held[*oldest].order))
                oldest = i;
        return oldest;
    } else {
        return std::nullopt;
    }
    std::optional<std::size_t> oldest;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (held[i].peer == *from && (!oldest || held[i].order < held[*oldest].order))
            oldest = i;
    return oldest;
}

} // namespace

std::vector<std::string> localIPv4Addresses()
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK) ||
            entry->ifa_addr->sa_family != AF_INET)
            continue;
        char host[NI_MAXHOST];
        if (::getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NUMERICHOST) == 0)
            out.emplace_back(host);
    }
    ::freeifaddrs(list);
    return out;
}

RemoteServer::RemoteServer(RemoteHub& hub, std::string serviceName, MainExecutor& executor,
                           ServiceAdvertiser* advertiser, QObject* parent, BackgroundRunner& runner)
    : QObject(parent),
      hub_(hub),
      serviceName_(std::move(serviceName)),
      executor_(executor),
      advertiser_(advertiser),
      runner_(runner)
{
}

RemoteServer::~RemoteServer()
{
    stop();
    alive_.reset();
}

void RemoteServer::setError(std::optional<std::string> error)
{
    error_ = std::move(error);
    emit changed();
}

void RemoteServer::start(bool advertise, std::optional<std::uint16_t> port)
{
    if (listener_)
        return;
    auto tcp = std::make_unique<QTcpServer>();
    if (!tcp->listen(QHostAddress::Any, port.value_or(0))) {
        error_ = "Couldn't start the remote listener: " + tcp->errorString().toStdString();
        emit changed();
        return;
    }
    tcp_ = std::move(tcp);
    listener_ = std::make_unique<QWebSocketServer>(QStringLiteral("Orvane"), QWebSocketServer::NonSecureMode);
    connect(tcp_.get(), &QTcpServer::newConnection, this, &RemoteServer::acceptTcp);
    connect(tcp_.get(), &QTcpServer::acceptError, this,
            [this](QAbstractSocket::SocketError error) { acceptFailed(int(error)); });
    connect(listener_.get(), &QWebSocketServer::newConnection, this, &RemoteServer::accept);
    // Qt's listen is ready at once.
    isListening_ = true;
    port_ = tcp_->serverPort();
    error_.reset();
    if (advertise && advertiser_) {
        advertiser_->advertise(serviceName_, kServiceType, *port_);
        advertised_ = true;
    }
    emit changed();
}

void RemoteServer::stop()
{
    if (acceptRetry_)
        executor_.cancel(*acceptRetry_);
    acceptRetry_.reset();
    if (tcp_) {
        tcp_->disconnect(this);
        tcp_->close();
    }
    for (auto& entry : std::exchange(unupgraded_, {})) {
        if (entry.socket) {
            entry.socket->abort();
            entry.socket->deleteLater();
        }
    }
    if (listener_) {
        listener_->disconnect(this);
        listener_->close();
        listener_.reset();
    }
    tcp_.reset(); // after the WebSocket server, which may still refer to sockets it accepted
    if (advertised_ && advertiser_)
        advertiser_->withdraw();
    advertised_ = false;
    auto sockets = std::move(sockets_);
    sockets_.clear();
    for (auto& [key, entry] : sockets)
        if (entry.socket)
            entry.socket->abort(); // each ends through `ended`
    const bool was = isListening_ || port_;
    isListening_ = false;
    port_.reset();
    if (was)
        emit changed();
}

std::size_t RemoteServer::unupgradedCount() const
{
    return std::size_t(std::ranges::count_if(unupgraded_, [](const Unupgraded& u) { return !u.socket.isNull(); }));
}

// Every TCP connection is handed to the WebSocket server for its upgrade; until then it counts
// against the limits of connections that have not upgraded.
void RemoteServer::acceptTcp()
{
    while (tcp_ && tcp_->hasPendingConnections()) {
        QTcpSocket* socket = tcp_->nextPendingConnection();
        if (!socket)
            return;
        ++accepted_;
        std::erase_if(unupgraded_, [](const Unupgraded& u) { return u.socket.isNull(); });
        const QString peer = peerKey(socket->peerAddress());
        std::vector<Held> held;
        for (const auto& u : unupgraded_)
            held.push_back({u.peer, u.order});
        if (auto gone = makingRoom(held, peer, kMaxUnupgraded, kMaxUnupgradedPerAddress)) {
            QPointer<QTcpSocket> old = unupgraded_[*gone].socket;
            unupgraded_.erase(unupgraded_.begin() + std::ptrdiff_t(*gone));
            if (old) {
                old->abort();
                old->deleteLater();
            }
        }
        // Not the listener's child: once upgraded it goes with its WebSocket, and until then
        // when it ends (the WebSocket server's handling) or is cut here.
        socket->setParent(nullptr);
        unupgraded_.push_back({socket, peer, ++order_});
        listener_->handleConnection(socket);
    }
}

// No descriptor was left for an accept (the process or the system is at its limit): Qt has
// paused accepting; it resumes a moment later, and the listener stays. Any other failure ends it.
void RemoteServer::acceptFailed(int error)
{
    if (!tcp_)
        return;
    if (QAbstractSocket::SocketError(error) == QAbstractSocket::SocketResourceError) {
        if (acceptRetry_)
            return;
        std::weak_ptr<int> alive = alive_;
        acceptRetry_ = executor_.postDelayed(kAcceptRetry, [this, alive] {
            if (!alive.lock())
                return;
            acceptRetry_.reset();
            if (tcp_) {
                tcp_->resumeAccepting();
                acceptTcp();
            }
        });
        return;
    }
    error_ = "Remote listener failed: " + tcp_->errorString().toStdString();
    stop();
}

void RemoteServer::accept()
{
    while (listener_ && listener_->hasPendingConnections()) {
        QWebSocket* socket = listener_->nextPendingConnection();
        if (!socket)
            return;
        socket->setParent(this);
        const QString peer = peerKey(socket->peerAddress());
        std::erase_if(unupgraded_, [&](const Unupgraded& u) {
            if (u.socket.isNull())
                return true;
            if (u.socket->peerPort() != socket->peerPort() || u.peer != peer)
                return false;
            // The WebSocket works through this socket; it goes after it at the latest.
            QTcpSocket* tcp = u.socket.data();
            connect(socket, &QObject::destroyed, tcp, [tcp] { tcp->deleteLater(); });
            return true;
        });
        {
            std::vector<Held> held;
            std::vector<RemoteConnection*> keys;
            for (const auto& [key, entry] : sockets_) {
                if (entry.connection->isNew()) {
                    held.push_back({entry.peer, entry.order});
                    keys.push_back(key);
                }
            }
            // The oldest socket without a session makes room for this one.
            if (auto gone = makingRoom(held, peer, kMaxNewSockets, kMaxNewSocketsPerAddress))
                cancel(keys[*gone]);
        }
        socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytesBeforeSession);
        socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytesBeforeSession);
        auto connection = hub_.makeConnection();
        RemoteConnection* key = connection.get();
        sockets_[key] = {socket, connection, {}, false, peer, ++order_};
        QPointer<QWebSocket> guarded(socket);
        connection->send = [guarded](const cairnwire::WireFrame& frame) {
            auto bytes = frame.encoded();
            if (bytes && guarded)
                guarded->sendBinaryMessage(
                    QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())));
        };
        std::weak_ptr<int> alive = alive_;
        connection->close = [this, alive, key] {
            // Let the last frame (an answer or a refusal) leave first.
            executor_.postDelayed(kCloseDelay, [this, alive, key] {
                if (alive.lock())
                    cancel(key);
            });
        };
        std::weak_ptr<RemoteConnection> weak = connection;
        auto deliver = [this, key](const QByteArray& message) {
            if (!message.isEmpty())
                received(key, message);
        };
        connect(socket, &QWebSocket::binaryMessageReceived, this, deliver);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [deliver](const QString& text) { deliver(text.toUtf8()); });
        connect(socket, &QWebSocket::disconnected, this, [this, weak, socket] {
            socket->disconnect(this);
            socket->deleteLater();
            if (auto c = weak.lock())
                ended(c);
        });
        executor_.postDelayed(kFirstFrameDeadline, [this, alive, weak] {
            auto c = weak.lock();
            if (!alive.lock() || !c || !c->isNew())
                return;
            cancel(c.get());
        });
    }
}

void RemoteServer::received(RemoteConnection* key, QByteArray message)
{
    auto it = sockets_.find(key);
    if (it == sockets_.end())
        return;
    it->second.waiting.push_back(std::move(message));
    if (!it->second.reading)
        readNext(key);
}

// Hands the socket's waiting messages to its connection in order. A large one is read on the
// runner with the session as it stands once the messages before it are handled; the next
// waits until it is.
void RemoteServer::readNext(RemoteConnection* key)
{
    for (;;) {
        auto it = sockets_.find(key);
        if (it == sockets_.end() || it->second.waiting.empty())
            return;
        Socket& entry = it->second;
        QByteArray message = std::move(entry.waiting.front());
        entry.waiting.pop_front();
        std::shared_ptr<RemoteConnection> connection = entry.connection;
        const auto bytes = [](const QByteArray& m) {
            return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(m.constData()),
                                                 std::size_t(m.size()));
        };
        if (message.size() > kReadInlineBytes) {
            entry.reading = true;
            std::weak_ptr<int> alive = alive_;
            std::weak_ptr<RemoteConnection> weak = connection;
            runInBackground(
                runner_,
                [message = std::move(message), session = connection->session(), bytes] {
                    return RemoteConnection::read(bytes(message), session);
                },
                [this, alive, weak, key](RemoteConnection::Read read) {
                    auto c = weak.lock();
                    if (!alive.lock() || !c)
                        return;
                    c->receiveRead(std::move(read));
                    if (auto again = sockets_.find(key); again != sockets_.end()) {
                        again->second.reading = false;
                        readNext(key);
                    }
                });
            return;
        }
        connection->receive(bytes(message));
        // Once the session is open the phone may send what the protocol allows.
        if (auto again = sockets_.find(key);
            again != sockets_.end() && connection->isEstablished() && again->second.socket) {
            again->second.socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
            again->second.socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
        }
    }
}

void RemoteServer::cancel(RemoteConnection* key)
{
    auto it = sockets_.find(key);
    if (it == sockets_.end())
        return;
    QPointer<QWebSocket> socket = it->second.socket;
    sockets_.erase(it);
    if (socket)
        socket->abort();
}

void RemoteServer::ended(const std::shared_ptr<RemoteConnection>& connection)
{
    sockets_.erase(connection.get());
    connection->close = [] {};
    connection->send = [](const cairnwire::WireFrame&) {};
    hub_.pruneClosed();
    hub_.disconnect(connection);
}

} // namespace orvane::control
