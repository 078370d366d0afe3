#pragma once
// The computer's client of the relay service: one socket per connection attempt (numbered by
// `generation`), the hello as a text message, then every phone the relay announces becomes a
// hub connection with transport "relay" whose frames travel in envelopes. Pings every 25 s;
// reconnects after failures with delays of 2, 4, 8, 16, then 30 s. Main thread; timers on
// the MainExecutor.

#include "CairnWire/WireTypes.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/control/RelaySocket.h"
#include "Orvane/control/RemoteConnection.h"

#include <QObject>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace orvane::control {

class RemoteHub;

class RelayLink : public QObject {
    Q_OBJECT

public:
    struct State {
        enum class Kind { failed, off, connecting, connected };
        Kind kind = Kind::off;
        std::string reason; // for failed
        bool operator==(const State&) const = default;
    };
    static constexpr Milliseconds kPingInterval{25'000};

    RelayLink(QUrl url, RemoteHub& hub, cairnwire::Bytes secret, MainExecutor& executor,
              RelaySocketFactory factory = makeQtRelaySocket, QObject* parent = nullptr);
    ~RelayLink() override;

    const State& state() const { return state_; }
    const QUrl& url() const { return url_; }
    int retry() const { return retry_; }
    long long generation() const { return generation_; }
    std::size_t peerCount() const { return conns_.size(); }
    // The delay after the given number of failures in a row.
    static Milliseconds backOff(int failures);

    void connect();
    void stop();

signals:
    void stateChanged();

private:
    using PeerId = cairnwire::Bytes;
    bool current(long long g) const { return g == generation_ && socket_ != nullptr; }
    void setState(State state);
    void opened(long long g);
    void fail(const std::string& reason);
    void receiveEnvelope(const QByteArray& message);
    void sendFrame(const PeerId& peer, const cairnwire::WireFrame& frame);
    void closePeer(const PeerId& peer, const std::shared_ptr<RemoteConnection>& connection);
    void retire(const std::shared_ptr<RemoteConnection>& connection);
    void dropConnections();
    void stopTimers();

    QUrl url_;
    RemoteHub& hub_;
    cairnwire::Bytes secret_;
    MainExecutor& executor_;
    RelaySocketFactory factory_;
    State state_;
    std::unique_ptr<RelaySocket> socket_;
    std::map<PeerId, std::shared_ptr<RemoteConnection>> conns_;
    int retry_ = 0;
    std::optional<TaskId> reconnect_;
    std::optional<TaskId> pinger_;
    long long generation_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // connections' actions hold the link weakly
};

} // namespace orvane::control
