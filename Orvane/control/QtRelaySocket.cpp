/*
 * Wraps one QWebSocket behind the RelaySocket interface. open() hooks the Qt signals to the
 * caller's event functions, and errors and disconnections both end in the failed event. cancel()
 * ends the wrapper's use: it cuts the signals before closing, and afterwards sends and pings do
 * nothing or report an error.
 */
#include "Orvane/control/RelaySocket.h"

#include <QPointer>
#include <QWebSocket>

namespace orvane::control {

namespace {

class QtRelaySocket final : public RelaySocket {
public:
    QtRelaySocket() : socket_(new QWebSocket) { socket_->setMaxAllowedIncomingMessageSize(8 * 1024 * 1024); }
    ~QtRelaySocket() override { cancel(std::nullopt); }

    void open(const QUrl& url, Events events) override
    {
        events_ = std::move(events);
        QObject::connect(socket_, &QWebSocket::connected, socket_, [this] {
            if (events_.opened)
                events_.opened();
        });
        QObject::connect(socket_, &QWebSocket::binaryMessageReceived, socket_, [this](const QByteArray& m) {
            if (events_.binary)
                events_.binary(m);
        });
        QObject::connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket_,
                         [this](QAbstractSocket::SocketError) { fail(socket_->errorString().toStdString()); });
        QObject::connect(socket_, &QWebSocket::disconnected, socket_, [this] {
            // Without a close reason from the peer, a fixed text is reported, so the handler gets
            // words to show.
            const QString reason = socket_->closeReason();
            fail(reason.isEmpty() ? std::string("The relay closed the connection.") : reason.toStdString());
        });
        socket_->open(url);
    }

    std::optional<std::string> sendText(const QString& text) override
    {
        if (!socket_)
            return std::string("No connection to the relay.");
        // Counted in UTF-8 bytes, which is what the socket reports as sent: "é" is one QString
        // character but 2 bytes.
        const qint64 wanted = text.toUtf8().size();
        if (socket_->sendTextMessage(text) < wanted || socket_->error() != QAbstractSocket::UnknownSocketError)
            return socket_->errorString().toStdString();
        return std::nullopt;
    }
    void sendBinary(const QByteArray& message) override
    {
        if (socket_)
            socket_->sendBinaryMessage(message);
    }
    void ping() override
    {
        if (socket_)
            socket_->ping();
    }
    void cancel(std::optional<int> closeCode) override
    {
        if (!socket_)
            return;
        QWebSocket* socket = socket_;
        socket_ = nullptr;
        // Must come before close or abort, whose disconnected signal would otherwise reach fail()
        // and report a deliberate end as a failure.
        socket->disconnect();
        events_ = {};
        if (closeCode)
            socket->close(QWebSocketProtocol::CloseCode(*closeCode));
        else
            socket->abort();
        // Deferred because cancel() can run inside one of this socket's own signals.
        socket->deleteLater();
    }

private:
    void fail(const std::string& reason)
    {
        auto failed = events_.failed; // the handler may cancel this socket
        if (failed)
            failed(reason);
    }

    QPointer<QWebSocket> socket_;
    Events events_;
};

} // namespace

std::unique_ptr<RelaySocket> makeQtRelaySocket()
{
    return std::make_unique<QtRelaySocket>();
}

} // namespace orvane::control
