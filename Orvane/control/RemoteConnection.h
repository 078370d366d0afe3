#pragma once
// One phone channel of the remote hub (a local WebSocket or a relay peer): pairs, opens a
// secure session, has the phone's requests carried out and answers them. The transport sets
// `send` and `close` and hands over every received message. Main thread only.

#include "CairnWire/RemoteMessage.h"
#include "CairnWire/SecureSession.h"
#include "CairnWire/WireFrame.h"

#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace orvane::control {

class RemoteHub;

class RemoteConnection : public std::enable_shared_from_this<RemoteConnection> {
public:
    struct New { };
    struct Established {
        std::shared_ptr<cairnwire::SecureSession> session;
        QUuid remoteID;
        std::string name;
    };
    struct Closed { };
    using State = std::variant<New, Established, Closed>;

    static constexpr std::size_t kMaxLiveAudioBytes = 3840;

    explicit RemoteConnection(RemoteHub& hub);

    const State& state() const { return state_; }
    bool isNew() const { return std::holds_alternative<New>(state_); }
    bool isEstablished() const { return std::holds_alternative<Established>(state_); }
    bool isClosed() const { return std::holds_alternative<Closed>(state_); }
    // The phone's id once established.
    std::optional<QUuid> remoteID() const;

    std::function<void(const cairnwire::WireFrame&)> send = [](const cairnwire::WireFrame&) {};
    std::function<void()> close = [] {};
    std::string transport = "LAN";
    bool isLive = false;
    bool isProbing = false;
    std::uint32_t lastLiveSeq = 0;

    // A received message read as far as it can be without the connection: the frame, and
    // for a box when a session is given, the message opened with it. Any thread; the session
    // is safe to share.
    struct Read {
        cairnwire::WireResult<cairnwire::WireFrame> frame;
        std::optional<cairnwire::WireResult<cairnwire::RemoteMessage>> opened;
    };
    static Read read(std::span<const std::uint8_t> data, const std::shared_ptr<cairnwire::SecureSession>& session);
    // The session messages are opened with now (none before the handshake).
    std::shared_ptr<cairnwire::SecureSession> session() const;

    // One received message: the bytes of one WebSocket message or one relay data envelope.
    void receive(std::span<const std::uint8_t> data);
    // The same, read beforehand (off the main thread) with session() as it is now.
    void receiveRead(Read read);
    void reject(const std::string& reason);
    void sendSealed(const cairnwire::RemoteMessage& message);
    void sendResult(const QUuid& requestID, const std::optional<std::string>& message);
    // The engine's report on this phone's live talk.
    void liveStateChanged(bool open, const std::optional<std::string>& reason);

private:
    void dispatch(const cairnwire::RemoteMessage& message, const std::string& name);
    void handlePair(const cairnwire::WireFrame::Pair& pair);
    void handleInviteRequest(const cairnwire::WireFrame::InviteRequest& request);
    void handleHello(const cairnwire::WireFrame::Hello& hello);
    void handleLiveStart(const QUuid& requestID, const std::string& name);
    void handleLiveAudio(const cairnwire::RemoteMessage::LiveAudio& audio);
    void handleSetLive(const cairnwire::RemoteMessage::SetLive& request, const std::string& name);
    void sendBoardAndStatus();
    void finish(); // close and mark closed after an answer
    void logLine(const std::string& name, const std::string& action, const std::string& detail);

    RemoteHub& hub_;
    State state_ = New{};
};

} // namespace orvane::control
