#pragma once
// The local listener: a WebSocket server (not TLS) on a port the system picks, announced as
// "_orvanelink._tcp". Each accepted socket is one hub connection with transport "LAN"; one
// binary message carries one frame each way. A socket silent for 10 s is cut. Main thread;
// delays run on the MainExecutor.
//
// Before its session opens a socket may send only small messages (pairing and the handshake
// are a few hundred bytes); no frame may declare more than kMaxMessageBytes. Large messages are
// read (decoded, opened) on the background runner, one after another per socket, so they never
// hold up the main thread.
//
// What nobody has proved to be a phone is held in bounded numbers, so that the network can
// neither lock a paired phone out nor take the descriptors the program needs for its own files:
// at most kMaxUnupgraded TCP connections that have not become WebSockets (kMaxUnupgradedPerAddress
// from one address), and at most kMaxNewSockets WebSockets without a session
// (kMaxNewSocketsPerAddress from one address). At a limit the newcomer is kept and the oldest
// such connection of the address that holds the most gives way, so a flood only ever pushes out
// its own connections and a phone that connects now gets its turn. When the system has no
// descriptor left for an accept, accepting pauses for a moment instead of ending the listener.

#include "Orvane/base/Async.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/control/RemoteConnection.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace orvane {
class ServiceAdvertiser;
}

namespace orvane::control {

class RemoteHub;

// The numeric IPv4 addresses of the interfaces that are up and not loopback, in system order.
std::vector<std::string> localIPv4Addresses();

class RemoteServer : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaxMessageBytes = 8 * 1024 * 1024;
    static constexpr qint64 kMaxMessageBytesBeforeSession = 64 * 1024;
    static constexpr std::size_t kMaxNewSockets = 16;
    static constexpr std::size_t kMaxNewSocketsPerAddress = 8;
    static constexpr std::size_t kMaxUnupgraded = 64;
    static constexpr std::size_t kMaxUnupgradedPerAddress = 16;
    static constexpr Milliseconds kAcceptRetry{1'000};
    // Messages up to this size are read on the main thread at once.
    static constexpr qsizetype kReadInlineBytes = 64 * 1024;
    static constexpr Milliseconds kFirstFrameDeadline{10'000};
    static constexpr Milliseconds kCloseDelay{200};
    static constexpr const char* kServiceType = "_orvanelink._tcp";

    RemoteServer(RemoteHub& hub, std::string serviceName, MainExecutor& executor, ServiceAdvertiser* advertiser,
                 QObject* parent = nullptr, BackgroundRunner& runner = sharedBackgroundRunner());
    ~RemoteServer() override;

    bool isListening() const { return isListening_; }
    std::optional<std::uint16_t> port() const { return port_; }
    const std::optional<std::string>& error() const { return error_; }
    void setError(std::optional<std::string> error);
    const std::string& serviceName() const { return serviceName_; }
    RemoteHub& hub() const { return hub_; }
    std::size_t socketCount() const { return sockets_.size(); }
    // TCP connections accepted that have not (yet) become WebSockets.
    std::size_t unupgradedCount() const;
    // TCP connections accepted since the start, for diagnostics.
    std::uint64_t acceptedCount() const { return accepted_; }

    // Does nothing while a listener exists. `port` none: the system picks one.
    void start(bool advertise, std::optional<std::uint16_t> port = std::nullopt);
    void stop();

signals:
    void changed();

private:
    struct Socket {
        QPointer<QWebSocket> socket;
        std::shared_ptr<RemoteConnection> connection;
        std::deque<QByteArray> waiting; // received, not yet handed to the connection
        bool reading = false;           // one is being read off the main thread
        QString peer;                   // the address it came from
        std::uint64_t order = 0;        // when it was accepted, among all connections
    };
    struct Unupgraded {
        QPointer<QTcpSocket> socket;
        QString peer;
        std::uint64_t order = 0;
    };
    void acceptTcp();
    void acceptFailed(int error);
    void accept();
    void received(RemoteConnection* key, QByteArray message);
    void readNext(RemoteConnection* key);
    void ended(const std::shared_ptr<RemoteConnection>& connection);
    void cancel(RemoteConnection* connection);

    RemoteHub& hub_;
    std::string serviceName_;
    MainExecutor& executor_;
    ServiceAdvertiser* advertiser_;
    BackgroundRunner& runner_;
    std::unique_ptr<QTcpServer> tcp_;
    std::unique_ptr<QWebSocketServer> listener_; // upgrades what tcp_ accepts
    std::vector<Unupgraded> unupgraded_;
    std::map<RemoteConnection*, Socket> sockets_;
    std::uint64_t accepted_ = 0;
    std::uint64_t order_ = 0; // the age of what is held
    std::optional<TaskId> acceptRetry_;
    bool isListening_ = false;
    bool advertised_ = false;
    std::optional<std::uint16_t> port_;
    std::optional<std::string> error_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // delayed work checks the server still exists
};

} // namespace orvane::control
