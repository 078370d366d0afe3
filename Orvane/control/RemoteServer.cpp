#include "Orvane/control/RemoteServer.h"

#include "Orvane/control/RemoteHub.h"
#include "Orvane/platform/ServiceAdvertiser.h"

#include <QWebSocket>
#include <QWebSocketServer>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>

namespace orvane::control {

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
    auto listener =
        std::make_unique<QWebSocketServer>(QStringLiteral("Orvane"), QWebSocketServer::NonSecureMode, nullptr);
    if (!listener->listen(QHostAddress::Any, port.value_or(0))) {
        error_ = "Couldn't start the remote listener: " + listener->errorString().toStdString();
        emit changed();
        return;
    }
    listener_ = std::move(listener);
    connect(listener_.get(), &QWebSocketServer::newConnection, this, &RemoteServer::accept);
    connect(listener_.get(), &QWebSocketServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        error_ = "Remote listener failed: " + (listener_ ? listener_->errorString().toStdString() : std::string());
        stop();
    });
    // Qt's listen is ready at once.
    isListening_ = true;
    port_ = listener_->serverPort();
    error_.reset();
    if (advertise && advertiser_) {
        advertiser_->advertise(serviceName_, kServiceType, *port_);
        advertised_ = true;
    }
    emit changed();
}

void RemoteServer::stop()
{
    if (listener_) {
        listener_->disconnect(this);
        listener_->close();
        listener_.reset();
    }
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

void RemoteServer::accept()
{
    while (listener_ && listener_->hasPendingConnections()) {
        QWebSocket* socket = listener_->nextPendingConnection();
        if (!socket)
            return;
        socket->setParent(this);
        if (newSocketCount() >= kMaxNewSockets) {
            // Served sockets that have not opened a session are at the cap: this one is not kept.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytesBeforeSession);
        socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytesBeforeSession);
        auto connection = hub_.makeConnection();
        RemoteConnection* key = connection.get();
        sockets_[key] = {socket, connection, {}, false};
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

std::size_t RemoteServer::newSocketCount() const
{
    std::size_t count = 0;
    for (const auto& [key, entry] : sockets_)
        count += entry.connection->isNew() ? 1 : 0;
    return count;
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
