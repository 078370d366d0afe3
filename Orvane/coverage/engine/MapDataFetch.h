#pragma once
// Fetching the buildings and streets of a map's area from an Overpass API interpreter: one query
// for the frame's bounding box, up to three attempts (waits of 2 s and 5 s between them),
// progress reports on the main thread, and the answer converted into the stored GeoJSON.

#include "Orvane/base/Async.h"
#include "Orvane/base/MainExecutor.h"
#include "Orvane/coverage/engine/MapDataTransport.h"
#include "Orvane/coverage/engine/OSMImport.h"
#include "Orvane/coverage/model/GeoFrame.h"

#include <QByteArray>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvane::OSMImport {

// The public interpreter the planner asks.
QUrl defaultEndpoint();

// The Overpass query for the frame's bounding box, and the form-encoded request body.
std::string query(const GeoFrame& frame);
QByteArray requestBody(const GeoFrame& frame);
MapDataRequest request(const GeoFrame& frame, const QUrl& endpoint);

// At most this much is reserved before the body arrives, whatever length the server declares;
// an answer longer than the limit (declared or received) ends the fetch.
inline constexpr qint64 kMaxReserveBytes = 4 * 1024 * 1024;
inline constexpr qint64 kMaxAnswerBytes = 64 * 1024 * 1024;

// An answer whose HTTP status was not 200 (0: not an HTTP answer).
struct FetchError {
    int status = 0;
    std::string errorDescription() const;
    bool operator==(const FetchError&) const = default;
};

struct FetchFailure {
    enum class Kind { answer, transport, conversion, cancelled, tooLarge };
    Kind kind = Kind::answer;
    int status = 0;      // for answer
    std::string message; // for transport and conversion
    std::string description() const;
    bool operator==(const FetchFailure&) const = default;
};

struct Progress {
    enum class Kind { asking, downloading, converting };
    Kind kind = Kind::asking;
    int attempt = 0;                // asking
    qint64 received = 0;            // downloading
    std::optional<qint64> expected; // downloading
    bool operator==(const Progress&) const = default;
};

// One fetch at a time, on the main thread. Waits go through the executor; the conversion runs
// through the task runner. Destroying the fetcher ends a running fetch without calling back.
class Fetcher {
public:
    using ProgressHandler = std::function<void(const Progress&)>;
    using Completion = std::function<void(std::expected<Result, FetchFailure>)>;

    Fetcher(MapDataTransport& transport, MainExecutor& executor, BackgroundRunner& converter,
            QUrl endpoint = defaultEndpoint());
    ~Fetcher();
    Fetcher(const Fetcher&) = delete;
    Fetcher& operator=(const Fetcher&) = delete;

    // Starts a fetch; a fetch still running is cancelled first.
    void fetch(const GeoFrame& frame, ProgressHandler progress, Completion done);
    // A wait ends the fetch with the cancellation; a request in flight fails as a transport
    // error first (which ends the fetch on the last attempt).
    void cancel();
    bool isRunning() const { return running_; }

private:
    void startAttempt();
    void onHeaders(int status, std::optional<qint64> expected);
    void onData(const QByteArray& chunk);
    void onFinished(std::optional<TransportFailure> failure);
    void attemptFailed(FetchFailure failure);
    void finish(std::expected<Result, FetchFailure> outcome);
    void report(const Progress& progress);
    void failTooLarge();
    void retireExchange();

    MapDataTransport& transport_;
    MainExecutor& executor_;
    BackgroundRunner& converter_;
    QUrl endpoint_;

    bool running_ = false;
    bool cancelled_ = false;
    std::uint64_t serial_ = 0;
    MapDataRequest request_;
    ProgressHandler progress_;
    Completion done_;
    int attempt_ = 0;
    std::optional<TaskId> wait_;
    std::unique_ptr<MapDataExchange> exchange_;
    std::unique_ptr<MapDataExchange> retired_;
    int status_ = 0;
    std::optional<qint64> expected_;
    QByteArray body_;
    qint64 reported_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvane::OSMImport
