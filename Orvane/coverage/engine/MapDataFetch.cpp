/*
 * Asks the Overpass API for a frame's buildings and streets and hands on the converted answer, in
 * at most three attempts. An attempt sends the request, gathers the body from the transport's
 * callbacks and converts it on the background runner. A failure worth repeating goes through
 * attemptFailed, which waits and starts again or gives up, and each fetch ends in finish. Late
 * callbacks are turned away by a serial number that rises with every fetch and by a flag the
 * destructor clears. Progress handlers may cancel or start a fetch, so the state is checked again
 * after a report.
 */
#include "Orvane/coverage/engine/MapDataFetch.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace orvane::OSMImport {
namespace {

// Indexed by the attempt number minus one: the second attempt waits 2 seconds and the third 5.
constexpr std::array<Milliseconds, 3> kWaits{Milliseconds(0), Milliseconds(2000), Milliseconds(5000)};
constexpr int kAttempts = 3;
constexpr qint64 kReportStep = 16384;
constexpr qint64 kDefaultReserve = 1024 * 1024;

// These statuses tell of a server that is overloaded or briefly out of reach, where asking again
// may help. Other statuses than 200 end the fetch at once.
bool retried(int status)
{
    return status == 429 || status == 502 || status == 503 || status == 504;
}

} // namespace

QUrl defaultEndpoint()
{
    static const QUrl url(QStringLiteral("https://overpass-api.de/api/interpreter"));
    return url;
}

std::string query(const GeoFrame& frame)
{
    // Overpass takes a box as south, west, north, east. Six decimals of a degree are about 0.1 m
    // of latitude.
    const GeoBounds b = frame.bounds();
    const std::string box = fmt::format("{:.6f},{:.6f},{:.6f},{:.6f}", b.south, b.west, b.north, b.east);
    std::string classes;
    for (const auto& [name, width] : streetWidths()) { // the map's keys are in ascending order
        if (!classes.empty())
            classes += '|';
        classes += name;
    }
    // The ^( and )$ around the class names make the match exact; without them a name would also
    // match longer values that contain it.
    return "[out:json][timeout:25];\n(way[\"building\"](" + box + ");relation[\"building\"](" + box +
        ");way[\"highway\"~\"^(" + classes + ")$\"](" + box + "););\nout geom;";
}

QByteArray requestBody(const GeoFrame& frame)
{
    const std::string q = query(frame);
    QByteArray body("data=");
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The bytes are read as unsigned because a negative char would index outside kHex. A '[' is
    // 0x5B, so its two halves 5 and 11 give %5B.
    for (const unsigned char c : q) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            body.append(char(c));
        } else {
            body.append('%');
            body.append(kHex[c >> 4]);
            body.append(kHex[c & 15]);
        }
    }
    return body;
}

MapDataRequest request(const GeoFrame& frame, const QUrl& endpoint)
{
    MapDataRequest r;
    r.url = endpoint;
    r.method = "POST";
    r.headers = {{"User-Agent", "Orvane/1.0 (coverage planning)"},
                 {"Content-Type", "application/x-www-form-urlencoded"}};
    r.body = requestBody(frame);
    // Longer than the 25 seconds the query grants the server, which leaves time for the server's
    // own timeout answer to arrive.
    r.timeoutMs = 40000;
    return r;
}

std::string FetchError::errorDescription() const
{
    if (status == 429 || status == 504)
        return fmt::format("OpenStreetMap's map server is busy ({}). Try Refresh Map Data in a minute.", status);
    return fmt::format("OpenStreetMap's map server answered {}.", status);
}

std::string FetchFailure::description() const
{
    switch (kind) {
    case Kind::answer:
        return FetchError{status}.errorDescription();
    case Kind::transport:
    case Kind::conversion:
        return message;
    case Kind::cancelled:
        return "The fetch was cancelled.";
    case Kind::tooLarge:
        return fmt::format("OpenStreetMap's answer is larger than {} MB. Make the map smaller and try again.",
                           kMaxAnswerBytes / (1024 * 1024));
    }
    return message;
}

Fetcher::Fetcher(MapDataTransport& transport, MainExecutor& executor, BackgroundRunner& converter, QUrl endpoint)
    : transport_(transport), executor_(executor), converter_(converter), endpoint_(std::move(endpoint))
{
}

// The flag is cleared before the abort, so a callback set off by the abort, or a conversion that
// ends later, finds it false and leaves the object alone.
Fetcher::~Fetcher()
{
    *alive_ = false;
    if (wait_)
        executor_.cancel(*wait_);
    if (exchange_)
        exchange_->abort();
}

void Fetcher::fetch(const GeoFrame& frame, ProgressHandler progress, Completion done)
{
    // A running fetch is replaced: its completion hears of the cancellation before the new
    // handlers are stored.
    if (running_) {
        cancelled_ = true;
        finish(std::unexpected(FetchFailure{FetchFailure::Kind::cancelled}));
    }
    ++serial_;
    running_ = true;
    cancelled_ = false;
    request_ = request(frame, endpoint_);
    progress_ = std::move(progress);
    done_ = std::move(done);
    attempt_ = 1;
    startAttempt();
}

void Fetcher::cancel()
{
    if (!running_ || cancelled_)
        return;
    cancelled_ = true;
    // Between attempts there is no exchange to stop, so the fetch ends here, and finish cancels
    // the timer.
    if (wait_) {
        finish(std::unexpected(FetchFailure{FetchFailure::Kind::cancelled}));
        return;
    }
    if (exchange_) {
        retireExchange();
        attemptFailed(FetchFailure{FetchFailure::Kind::transport, 0, "The request was cancelled."});
    }
    // While the answer is being converted the fetch runs on; a failed conversion then ends it.
}

void Fetcher::report(const Progress& progress)
{
    if (progress_)
        progress_(progress);
}

void Fetcher::startAttempt()
{
    wait_.reset();
    const std::uint64_t serial = serial_;
    const std::weak_ptr<bool> alive = alive_;
    report(Progress{Progress::Kind::asking, attempt_});
    if (!*alive_ || serial != serial_ || !running_)
        return;
    // A cancel made by the handler just called found neither a wait nor an exchange and could only
    // set the flag; it takes effect here, before anything is sent.
    if (cancelled_) {
        finish(std::unexpected(FetchFailure{FetchFailure::Kind::cancelled}));
        return;
    }
    status_ = 0;
    expected_.reset();
    body_ = QByteArray();
    reported_ = 0;
    // The weak pointer is tested first, so the members are read only while the fetcher exists. The
    // serial then rejects callbacks of a fetch that has been replaced.
    auto guard = [this, alive, serial] {
        const auto a = alive.lock();
        return a && *a && serial == serial_ && running_;
    };
    MapDataReplyHandlers handlers;
    handlers.headers = [this, guard](int status, std::optional<qint64> expected) {
        if (guard())
            onHeaders(status, expected);
    };
    handlers.data = [this, guard](const QByteArray& chunk) {
        if (guard())
            onData(chunk);
    };
    handlers.finished = [this, guard](std::optional<TransportFailure> failure) {
        if (guard())
            onFinished(std::move(failure));
    };
    retired_.reset();
    exchange_ = transport_.send(request_, std::move(handlers));
}

void Fetcher::onHeaders(int status, std::optional<qint64> expected)
{
    status_ = status;
    expected_ = expected;
    if (expected && *expected > kMaxAnswerBytes) {
        failTooLarge();
        return;
    }
    // The reservation is capped whatever length is announced, and is 1 MiB when none is; a longer
    // body simply grows as pieces arrive.
    body_.reserve(qsizetype(std::min(expected.value_or(kDefaultReserve), kMaxReserveBytes)));
}

void Fetcher::onData(const QByteArray& chunk)
{
    // Checked for every piece as well, since the announced length may be absent or too small.
    if (body_.size() + chunk.size() > kMaxAnswerBytes) {
        failTooLarge();
        return;
    }
    // Reports fall on every 16384 bytes past the last one, however the pieces arrive.
    qsizetype offset = 0;
    while (offset < chunk.size()) {
        // Stays above zero because fewer than 16384 bytes are ever left unreported. A first piece
        // of 40000 bytes reports at 16384 and 32768 and leaves 7232, so the next report comes
        // after 9152 more.
        const qint64 untilReport = reported_ + kReportStep - body_.size();
        const qsizetype take = qsizetype(std::min<qint64>(untilReport, chunk.size() - offset));
        body_.append(chunk.constData() + offset, take);
        offset += take;
        if (body_.size() - reported_ >= kReportStep) {
            reported_ = body_.size();
            const std::uint64_t serial = serial_;
            report(Progress{Progress::Kind::downloading, 0, body_.size(), expected_});
            if (serial != serial_ || !running_)
                return;
        }
    }
}

void Fetcher::failTooLarge()
{
    retireExchange();
    finish(std::unexpected(FetchFailure{FetchFailure::Kind::tooLarge}));
}

void Fetcher::onFinished(std::optional<TransportFailure> failure)
{
    // Moved aside rather than destroyed, as this runs inside the exchange's own callback. From
    // here on a cancel finds no exchange and only sets the flag.
    retired_ = std::move(exchange_);
    if (failure) {
        attemptFailed(FetchFailure{FetchFailure::Kind::transport, 0, failure->description});
        return;
    }
    const std::uint64_t serial = serial_;
    // Reports the full size even when the last piece ended short of a 16384-byte step.
    report(Progress{Progress::Kind::downloading, 0, body_.size(), expected_});
    if (serial != serial_ || !running_)
        return;
    if (status_ != 200) {
        const FetchFailure answer{FetchFailure::Kind::answer, status_};
        if (retried(status_))
            attemptFailed(answer);
        else
            finish(std::unexpected(answer));
        return;
    }
    report(Progress{Progress::Kind::converting});
    if (serial != serial_ || !running_)
        return;
    const std::weak_ptr<bool> alive = alive_;
    // The body moves into the job, and the fetcher's state is changed only in the continuation the
    // job returns, once the flag and the serial have been checked. An answer that cannot be
    // converted counts as a failed attempt and may be asked for again.
    converter_.start([this, alive, serial, body = std::move(body_)]() -> MainContinuation {
        auto converted = convert(body);
        return [this, alive, serial, converted = std::move(converted)]() mutable {
            const auto a = alive.lock();
            if (!a || !*a || serial != serial_ || !running_)
                return;
            if (converted)
                finish(std::move(*converted));
            else
                attemptFailed(FetchFailure{FetchFailure::Kind::conversion, 0, converted.error().description});
        };
    });
}

void Fetcher::attemptFailed(FetchFailure failure)
{
    // The count is tested before the cancel flag, so a cancel during the third exchange delivers
    // the transport failure, while one during the first or second delivers cancelled.
    if (attempt_ >= kAttempts) {
        finish(std::unexpected(std::move(failure)));
        return;
    }
    if (cancelled_) {
        finish(std::unexpected(FetchFailure{FetchFailure::Kind::cancelled}));
        return;
    }
    ++attempt_;
    const std::uint64_t serial = serial_;
    const std::weak_ptr<bool> alive = alive_;
    wait_ = executor_.postDelayed(kWaits[std::size_t(attempt_ - 1)], [this, alive, serial] {
        const auto a = alive.lock();
        if (a && *a && serial == serial_ && running_)
            startAttempt();
    });
}

// Ends the exchange in flight; the object is kept until the next attempt, since this may run
// inside one of its own callbacks.
void Fetcher::retireExchange()
{
    if (!exchange_)
        return;
    exchange_->abort();
    retired_ = std::move(exchange_);
}

void Fetcher::finish(std::expected<Result, FetchFailure> outcome)
{
    if (!running_)
        return;
    // Cleared before the exchange is aborted, so that a callback from the abort is refused and the
    // completion is called once.
    running_ = false;
    if (wait_) {
        executor_.cancel(*wait_);
        wait_.reset();
    }
    retireExchange();
    body_ = QByteArray();
    // The handler is moved out and the members are reset before it is called, because it may start
    // the next fetch, which stores new handlers. Nothing may touch the state after that call.
    Completion done = std::move(done_);
    done_ = nullptr;
    progress_ = nullptr;
    if (done)
        done(std::move(outcome));
}

} // namespace orvane::OSMImport
