#pragma once
// One WebSocket to the relay, as the relay link uses it; QtRelaySocket is the real one, tests
// use a scripted one. Events are delivered on the main thread. Qt reports no completion per
// message, so a text message counts as sent when it was written without a socket error.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvane::control {

class RelaySocket {
public:
    struct Events {
        std::function<void()> opened;
        std::function<void(const std::string& reason)> failed; // an error, or the relay closed it
        std::function<void(const QByteArray& message)> binary;
    };
    virtual ~RelaySocket() = default;
    virtual void open(const QUrl& url, Events events) = 0;
    // The error's description when the message could not be written.
    virtual std::optional<std::string> sendText(const QString& text) = 0;
    virtual void sendBinary(const QByteArray& message) = 0;
    virtual void ping() = 0;
    // Ends the socket; no event is delivered afterwards.
    virtual void cancel(std::optional<int> closeCode) = 0;
};

using RelaySocketFactory = std::function<std::unique_ptr<RelaySocket>()>;

// A QWebSocket with the 8 MiB message limit.
std::unique_ptr<RelaySocket> makeQtRelaySocket();

} // namespace orvane::control
