#pragma once
// The local listener: a WebSocket server (not TLS) on a port the system picks, announced as
// "_orvanelink._tcp". Each accepted socket is one hub connection with transport "LAN"; one
// binary message carries one frame each way. A socket silent for 10 s is cut. Main thread;
// delays run on the MainExecutor.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/control/RemoteConnection.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    static constexpr Milliseconds kFirstFrameDeadline{10'000};
    static constexpr Milliseconds kCloseDelay{200};
    static constexpr const char* kServiceType = "_orvanelink._tcp";

    RemoteServer(RemoteHub& hub, std::string serviceName, MainExecutor& executor, ServiceAdvertiser* advertiser,
                 QObject* parent = nullptr);
    ~RemoteServer() override;

    bool isListening() const { return isListening_; }
    std::optional<std::uint16_t> port() const { return port_; }
    const std::optional<std::string>& error() const { return error_; }
    void setError(std::optional<std::string> error);
    const std::string& serviceName() const { return serviceName_; }
    RemoteHub& hub() const { return hub_; }
    std::size_t socketCount() const { return sockets_.size(); }

    // Does nothing while a listener exists. `port` none: the system picks one.
    void start(bool advertise, std::optional<std::uint16_t> port = std::nullopt);
    void stop();

signals:
    void changed();

private:
    struct Socket {
        QPointer<QWebSocket> socket;
        std::shared_ptr<RemoteConnection> connection;
    };
    void accept();
    void ended(const std::shared_ptr<RemoteConnection>& connection);
    void cancel(RemoteConnection* connection);

    RemoteHub& hub_;
    std::string serviceName_;
    MainExecutor& executor_;
    ServiceAdvertiser* advertiser_;
    std::unique_ptr<QWebSocketServer> listener_;
    std::map<RemoteConnection*, Socket> sockets_;
    bool isListening_ = false;
    bool advertised_ = false;
    std::optional<std::uint16_t> port_;
    std::optional<std::string> error_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // delayed work checks the server still exists
};

} // namespace orvane::control
