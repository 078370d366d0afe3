#pragma once
// The HTTP exchange the map data fetch needs, behind a small interface so that tests can answer
// it themselves. Every callback comes on the thread that called send() (the main thread).

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QNetworkAccessManager;

namespace orvane {

struct MapDataRequest {
    QUrl url;
    QByteArray method = "POST";
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 40000;
};

struct TransportFailure {
    std::string description;
    bool operator==(const TransportFailure&) const = default;
};

struct MapDataReplyHandlers {
    // Once, before any data: the HTTP status (0 for an answer that is not HTTP) and the length
    // the server declares, when it declares one above 0.
    std::function<void(int status, std::optional<qint64> expectedLength)> headers;
    // Pieces of the body in order.
    std::function<void(const QByteArray& chunk)> data;
    // Once at the end: none when the whole answer arrived, else why it did not.
    std::function<void(std::optional<TransportFailure> failure)> finished;
};

// One request in flight. Destroying or aborting it ends the exchange; no callback follows.
class MapDataExchange {
public:
    virtual ~MapDataExchange() = default;
    virtual void abort() = 0;
};

class MapDataTransport {
public:
    virtual ~MapDataTransport() = default;
    virtual std::unique_ptr<MapDataExchange> send(const MapDataRequest& request, MapDataReplyHandlers handlers) = 0;
};

// Over QNetworkAccessManager (HTTPS and HTTP).
class NetworkMapDataTransport final : public MapDataTransport {
public:
    NetworkMapDataTransport();
    ~NetworkMapDataTransport() override;
    std::unique_ptr<MapDataExchange> send(const MapDataRequest& request, MapDataReplyHandlers handlers) override;

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
};

} // namespace orvane
