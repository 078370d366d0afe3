#pragma once
// The phone's end over a real WebSocket, built from CairnWire: for the end-to-end tests (and
// the command-line check). Runs on the calling thread's Qt event loop.

#include "HubTestSupport.h"

#include <QCoreApplication>
#include <QWebSocket>

#include <chrono>
#include <functional>
#include <thread>

namespace orvane::control::test {

inline QCoreApplication& coreApplication()
{
    static int argc = 1;
    static char name[] = "control_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

// Runs the event loop until `done` holds, for at most a few seconds.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    coreApplication();
    for (int i = 0; i < milliseconds / 5 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

class PhoneClient {
public:
    explicit PhoneClient(Phone& phone) : phone_(phone)
    {
        QObject::connect(&socket_, &QWebSocket::binaryMessageReceived, [this](const QByteArray& m) {
            auto frame =
                WireFrame::decode({reinterpret_cast<const std::uint8_t*>(m.constData()), std::size_t(m.size())});
            if (frame)
                frames.push_back(*frame);
        });
        QObject::connect(&socket_, &QWebSocket::disconnected, [this] { closed = true; });
    }

    bool open(const QUrl& url)
    {
        socket_.open(url);
        return waitUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState || closed; }) && !closed;
    }
    void send(const Bytes& bytes)
    {
        socket_.sendBinaryMessage(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    }
    void sendText(const QString& text) { socket_.sendTextMessage(text); }
    bool waitForFrames(std::size_t count)
    {
        return waitUntil([&] { return frames.size() >= count; });
    }
    bool waitForClose()
    {
        return waitUntil([&] { return closed; });
    }

    // hello → welcome, board, status; true when the session is up.
    bool handshake(const Bytes& macKey)
    {
        send(phone_.hello());
        return waitForFrames(3) && phone_.welcome(frames[0], macKey);
    }
    // Sends one message sealed and waits for the next sealed message back.
    std::optional<RemoteMessage> request(const RemoteMessage& message)
    {
        const auto before = frames.size();
        send(phone_.sealed(message));
        if (!waitForFrames(before + 1))
            return std::nullopt;
        return phone_.open(frames[before]);
    }

    std::vector<WireFrame> frames;
    bool closed = false;

private:
    Phone& phone_;
    QWebSocket socket_;
};

} // namespace orvane::control::test
