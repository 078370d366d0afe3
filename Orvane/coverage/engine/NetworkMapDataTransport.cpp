/*
 * Sends a map data request through Qt's network classes and turns the reply's signals into handler
 * calls: headers, pieces of the body, then the end. The exchange keeps a raw reply pointer that
 * becomes null once the exchange is over, and the signal handlers and abort() test it first. A
 * handler may abort or even destroy the exchange that is calling it, so after such a call the
 * shared alive flag is read before any member.
 */
#include "Orvane/coverage/engine/MapDataTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace orvane {
namespace {

constexpr qint64 kReadBufferBytes = 256 * 1024;

class NetworkExchange final : public MapDataExchange {
public:
    NetworkExchange(QNetworkReply* reply, MapDataReplyHandlers handlers) : reply_(reply), handlers_(std::move(handlers))
    {
        reply_->setReadBufferSize(kReadBufferBytes);
        QObject::connect(reply_, &QNetworkReply::readyRead, reply_, [this] { readAvailable(); });
        QObject::connect(reply_, &QNetworkReply::finished, reply_, [this] { finish(); });
    }

    // Clearing the flag tells a readAvailable() still on the stack that its object is gone.
    ~NetworkExchange() override
    {
        *alive_ = false;
        abort();
    }

    void abort() override
    {
        if (!reply_)
            return;
        QNetworkReply* reply = reply_;
        // Cleared and disconnected before the reply is aborted, because QNetworkReply::abort()
        // emits finished itself and finish() would report it. The reply may be the sender of the
        // signal being handled, hence deleteLater().
        reply_ = nullptr;
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
        reply->deleteLater();
    }

private:
    void announce()
    {
        if (announced_)
            return;
        announced_ = true;
        const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = code.isValid() ? code.toInt() : 0;
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        std::optional<qint64> expected;
        if (length.isValid() && length.toLongLong() > 0)
            expected = length.toLongLong();
        // Called through a copy, since a handler that destroys the exchange would also destroy the
        // stored function while it runs.
        auto headers = handlers_.headers;
        headers(status, expected);
    }

    // Callbacks may abort the exchange (and so clear reply_) from inside.
    // Returns false when a callback ended the exchange or destroyed it.
    bool readAvailable()
    {
        const std::shared_ptr<bool> alive = alive_;
        if (!reply_)
            return false;
        announce();
        while (*alive && reply_ && reply_->bytesAvailable() > 0) {
            const QByteArray chunk = reply_->read(kReadBufferBytes);
            if (chunk.isEmpty())
                break;
            auto data = handlers_.data;
            data(chunk);
        }
        // The flag has to be tested first: when it is false, reply_ belongs to a destroyed object.
        return *alive && reply_;
    }

    void finish()
    {
        if (!reply_)
            return;
        const QNetworkReply::NetworkError error = reply_->error();
        // Network and proxy errors are failures of the exchange. Every other error restates the
        // answer (an HTTP status the fetch judges itself, or a reply that is not HTTP at all).
        std::optional<TransportFailure> failure;
        // The enum's order does the sorting: a transfer timeout (OperationCanceledError) lies
        // below ContentAccessDenied, a 404 (ContentNotFoundError) above it.
        if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
            failure = TransportFailure{reply_->errorString().toStdString()};
        // Takes the bytes still buffered and, for an empty body, still delivers the headers before
        // the end.
        if (!failure && !readAvailable())
            return;
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->deleteLater();
        auto finished = handlers_.finished;
        finished(failure);
    }

    QNetworkReply* reply_;
    MapDataReplyHandlers handlers_;
    bool announced_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace

NetworkMapDataTransport::NetworkMapDataTransport() : manager_(std::make_unique<QNetworkAccessManager>())
{
}

// Defined here because unique_ptr needs the complete QNetworkAccessManager, which the header only
// declares.
NetworkMapDataTransport::~NetworkMapDataTransport() = default;

std::unique_ptr<MapDataExchange> NetworkMapDataTransport::send(const MapDataRequest& request,
                                                               MapDataReplyHandlers handlers)
{
    QNetworkRequest r(request.url);
    for (const auto& [name, value] : request.headers)
        r.setRawHeader(name, value);
    r.setTransferTimeout(request.timeoutMs);
    QNetworkReply* reply = manager_->sendCustomRequest(r, request.method, request.body);
    return std::make_unique<NetworkExchange>(reply, std::move(handlers));
}

} // namespace orvane
