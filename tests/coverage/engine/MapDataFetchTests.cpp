// The map data fetch against a scripted transport on a fake clock: the request, the attempts
// and their waits, progress, the size limit and cancelling.

#include "Orvane/coverage/engine/MapDataFetch.h"

#include <gtest/gtest.h>

#include <deque>

using namespace orvane;
using namespace orvane::OSMImport;
using namespace std::chrono_literals;

namespace {

const GeoFrame kFrame{40.0, -83.0, 1000, 1000, 1.0};
// One building way, so a successful conversion has a building count of exactly 1.
const QByteArray kValid(R"({"elements":[{"type":"way","id":5,"tags":{"building":"yes"},)"
                        R"("geometry":[{"lat":40,"lon":-83},{"lat":40,"lon":-82.999},{"lat":40.001,"lon":-83}]}]})");

// One planned answer. The tests fill it by position, as in {429} or {200, kValid}, so the order of
// the fields matters.
struct Scripted {
    int status = 200;
    QByteArray body;
    // Has an effect only with a non-empty body; an empty one is sent without a length.
    bool declareLength = true;
    std::optional<std::string> failure; // the transport fails instead of answering
    int chunk = 0;                      // deliver the body in pieces of this size
    bool stall = false;                 // never answers
};

class FakeTransport final : public MapDataTransport {
public:
    explicit FakeTransport(MainExecutor& executor) : executor_(executor) { }

    std::unique_ptr<MapDataExchange> send(const MapDataRequest& request, MapDataReplyHandlers handlers) override
    {
        requests.push_back(request);
        // Shared by the posted answer and the returned exchange, so abort() can silence an answer
        // already in the queue, and either side may be destroyed first.
        auto alive = std::make_shared<bool>(true);
        // With the script used up, a request gets the default answer: status 200 and an empty
        // body.
        Scripted s = script.empty() ? Scripted{} : script.front();
        if (!script.empty())
            script.pop_front();
        if (!s.stall) {
            // Posted, not called directly, so no handler runs before send() has returned the
            // exchange. The answer and handlers are captured by value because the locals are gone
            // by then.
            executor_.post([alive, s, handlers] {
                if (!*alive)
                    return;
                // A failed transport calls finished() alone, without headers or data.
                if (s.failure) {
                    handlers.finished(TransportFailure{*s.failure});
                    return;
                }
                std::optional<qint64> declared;
                if (s.declareLength && !s.body.isEmpty())
                    declared = s.body.size();
                handlers.headers(s.status, declared);
                // A chunk of 0 sends the whole body at once, and the minimum of 1 keeps the step
                // above zero for an empty body. A body of 40000 in chunks of 7000 arrives as five
                // full pieces and one of 5000.
                const qsizetype step = s.chunk > 0 ? s.chunk : std::max<qsizetype>(s.body.size(), 1);
                // The flag is read again before each piece, because a data or headers handler may
                // abort, as happens when the size limit is passed.
                for (qsizetype at = 0; at < s.body.size() && *alive; at += step)
                    handlers.data(s.body.mid(at, step));
                if (*alive)
                    handlers.finished(std::nullopt);
            });
        }
        struct Exchange final : MapDataExchange {
            std::shared_ptr<bool> alive;
            // Points at the transport's counter, so the transport must outlive its exchanges.
            int* aborts;
            void abort() override
            {
                // Counts an exchange once, however often it is aborted. A finished answer leaves
                // the flag true, so aborting after the end would count as well.
                if (*alive)
                    ++*aborts;
                *alive = false;
            }
        };
        auto exchange = std::make_unique<Exchange>();
        exchange->alive = alive;
        exchange->aborts = &aborted;
        return exchange;
    }

    std::deque<Scripted> script;
    std::vector<MapDataRequest> requests;
    int aborted = 0;

private:
    MainExecutor& executor_;
};

class MapDataFetchTest : public ::testing::Test {
protected:
    void start(std::vector<Scripted> answers)
    {
        // Replaces answers left over from an earlier case; the one after a 400, for example, is
        // never taken.
        transport.script.assign(answers.begin(), answers.end());
        fetcher.fetch(
            kFrame, [this](const Progress& p) { reports.push_back(p); },
            [this](std::expected<Result, FetchFailure> r) { outcome = std::move(r); });
    }
    // Runs everything due, then lets the fake clock run out the waits.
    void settle()
    {
        executor.runPending();
        // Ten steps of one second cover both waits, 2 + 5 = 7 seconds, and the loop stops as soon
        // as there is an outcome.
        for (int i = 0; i < 10 && !outcome; ++i)
            executor.advance(1s);
    }
    static Progress asking(int attempt) { return Progress{Progress::Kind::asking, attempt}; }
    // Download reports carry attempt 0, and whole Progress values are compared, so the tests rely
    // on that.
    static Progress downloading(qint64 received, std::optional<qint64> expected)
    {
        return Progress{Progress::Kind::downloading, 0, received, expected};
    }
    static Progress converting() { return Progress{Progress::Kind::converting}; }

    // The order of these members matters: each is built from ones above it, and the fetcher is
    // destroyed before the transport and executor it uses.
    FakeClock clock;
    FakeExecutor executor{clock};
    FakeTransport transport{executor};
    InlineRunner converter;
    Fetcher fetcher{transport, executor, converter, QUrl("http://127.0.0.1:9/api/interpreter")};
    std::vector<Progress> reports;
    // Two layers: an empty optional means the fetch has not ended, while the expected inside tells
    // success from failure.
    std::optional<std::expected<Result, FetchFailure>> outcome;
};

} // namespace

TEST(MapDataRequestForm, QueryBodyAndHeaders)
{
    // The frame reaches 500 m each way from its centre, about 0.004497 degrees of latitude.
    // Longitude needs 0.004497 / cos 40° = 0.005870 degrees for the same distance.
    const std::string box = "39.995503,-83.005870,40.004497,-82.994130";
    EXPECT_EQ(query(kFrame),
              "[out:json][timeout:25];\n(way[\"building\"](" + box + ");relation[\"building\"](" + box +
                  ");way[\"highway\"~\"^(living_street|pedestrian|primary|residential|secondary|"
                  "tertiary|trunk|unclassified)$\"](" +
                  box + "););\nout geom;");
    const QByteArray body = requestBody(kFrame);
    // Escapes more than form encoding requires: the dot, minus and underscore become %2E, %2D and
    // %5F, and a space becomes %20, not a plus sign.
    EXPECT_TRUE(body.startsWith(
        "data=%5Bout%3Ajson%5D%5Btimeout%3A25%5D%3B%0A%28way%5B%22building%22%5D%2839%2E995503%2C%2D83%2E005870%2C"))
        << body.left(120).toStdString();
    EXPECT_TRUE(body.contains("living%5Fstreet%7Cpedestrian"));
    EXPECT_TRUE(body.endsWith("%29%3B%29%3B%0Aout%20geom%3B"));
    const MapDataRequest r = request(kFrame, defaultEndpoint());
    EXPECT_EQ(r.method, "POST");
    // Longer than the 25 seconds the query allows the server, so the server's own time-out can be
    // answered first.
    EXPECT_EQ(r.timeoutMs, 40000);
    // Only the scheme and path of the default endpoint are pinned here, not its host.
    EXPECT_EQ(r.url.scheme(), "https");
    EXPECT_EQ(r.url.path(), "/api/interpreter");
    using Header = std::pair<QByteArray, QByteArray>;
    EXPECT_EQ(r.headers,
              (std::vector<Header>{{"User-Agent", "Orvane/1.0 (coverage planning)"},
                                   {"Content-Type", "application/x-www-form-urlencoded"}}));
}

TEST(MapDataFetchErrors, Descriptions)
{
    EXPECT_EQ(FetchError{429}.errorDescription(),
              "OpenStreetMap's map server is busy (429). Try Refresh Map Data in a minute.");
    EXPECT_EQ(FetchError{504}.errorDescription(),
              "OpenStreetMap's map server is busy (504). Try Refresh Map Data in a minute.");
    // Only 429 and 504 get the busy wording; 503 gets the plain one, although it is retried too.
    EXPECT_EQ(FetchError{503}.errorDescription(), "OpenStreetMap's map server answered 503.");
    EXPECT_EQ(FetchError{0}.errorDescription(), "OpenStreetMap's map server answered 0.");
}

TEST_F(MapDataFetchTest, RetryMatrix)
{
    // The status is fine but the body does not convert, so this tests retries decided after the
    // download.
    const Scripted html{200, "<html>overloaded</html>"};
    const Scripted ok{200, kValid};
    const Scripted down{0, {}, true, "Connection refused"};
    struct Case {
        const char* what;
        std::vector<Scripted> answers;
        int attempts;
        std::optional<std::string> failure; // none: success
    };
    // Where a good answer follows a 400 or a 0, a wrong retry would show up as a success, not just
    // as a higher count.
    const Case cases[] = {
        {"busy three times",
         {{429}, {429}, {429}},
         3,
         "OpenStreetMap's map server is busy (429). Try Refresh Map Data in a minute."},
        {"gateway time-out, then fine", {{504}, ok}, 2, std::nullopt},
        {"bad gateway three times", {{502}, {502}, {502}}, 3, "OpenStreetMap's map server answered 502."},
        {"bad request", {{400}, ok}, 1, "OpenStreetMap's map server answered 400."},
        {"not HTTP", {{0}, ok}, 1, "OpenStreetMap's map server answered 0."},
        {"not found", {{404}}, 1, "OpenStreetMap's map server answered 404."},
        {"no connection three times", {down, down, down}, 3, "Connection refused"},
        {"no connection, then fine", {down, ok}, 2, std::nullopt},
        {"HTML instead of JSON", {html, html, html}, 3, kCorruptDataMessage},
        {"HTML, then JSON", {html, html, ok}, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        // The fixture is shared by all cases; an old outcome would also make settle() stop before
        // the waits had run.
        transport.requests.clear();
        reports.clear();
        outcome.reset();
        start(c.answers);
        settle();
        ASSERT_TRUE(outcome) << c.what;
        EXPECT_EQ(int(transport.requests.size()), c.attempts) << c.what;
        if (c.failure) {
            // Stops here on an unexpected success, because error() may not be called on an
            // expected that holds a value.
            ASSERT_FALSE(*outcome) << c.what;
            EXPECT_EQ(outcome->error().description(), *c.failure) << c.what;
        } else {
            ASSERT_TRUE(*outcome) << c.what;
            EXPECT_EQ((*outcome)->buildingCount, 1) << c.what;
        }
        EXPECT_FALSE(fetcher.isRunning());
    }
}

TEST_F(MapDataFetchTest, WaitsTwoThenFiveSecondsBetweenAttempts)
{
    start({{429}, {503, "busy"}, {200, kValid}});
    executor.runPending();
    EXPECT_EQ(transport.requests.size(), 1u);
    // Stopping 1 ms short and then adding 1 ms pins the wait at exactly 2000 ms; the same is done
    // below for 5000 ms.
    executor.advance(1999ms);
    EXPECT_EQ(transport.requests.size(), 1u);
    executor.advance(1ms);
    EXPECT_EQ(transport.requests.size(), 2u);
    executor.advance(4999ms);
    EXPECT_EQ(transport.requests.size(), 2u);
    executor.advance(1ms);
    // The last advance() both sends the third request and delivers its answer, so no further
    // runPending() is needed.
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ(transport.requests[2].body, requestBody(kFrame));
    // Error answers report their download too: the 429 has no body and gives 0 with no length, the
    // 503 gives 4 of 4 for "busy". Converting is reported only for the 200.
    EXPECT_EQ(reports,
              (std::vector<Progress>{asking(1), downloading(0, std::nullopt), asking(2), downloading(4, 4), asking(3),
                                     downloading(kValid.size(), kValid.size()), converting()}));
}

TEST_F(MapDataFetchTest, DownloadReportsEvery16KiB)
{
    struct Case {
        qsizetype size;
        bool declare;
        int chunk;
        std::vector<qint64> at;
    };
    // Reports fall on multiples of 16384, even where no piece ends: with chunks of 7000 the total
    // jumps from 14000 to 21000, yet 16384 is reported. A final report gives the full size, so a
    // body of exactly 32768 reports that number twice.
    const Case cases[] = {
        {10000, true, 0, {10000}},
        {40000, true, 7000, {16384, 32768, 40000}},
        {40000, false, 0, {16384, 32768, 40000}},
        {32768, true, 1000, {16384, 32768, 32768}},
    };
    for (const Case& c : cases) {
        reports.clear();
        outcome.reset();
        // Spaces after a valid answer keep it valid JSON of any size.
        QByteArray body = R"({"elements":[]})";
        body.append(QByteArray(c.size - body.size(), ' '));
        start({Scripted{200, body, c.declare, std::nullopt, c.chunk}});
        settle();
        // An answer without any elements still counts as a success.
        ASSERT_TRUE(outcome && *outcome) << c.size;
        std::vector<Progress> expected{asking(1)};
        for (qint64 at : c.at)
            expected.push_back(downloading(at, c.declare ? std::optional<qint64>(c.size) : std::nullopt));
        expected.push_back(converting());
        EXPECT_EQ(reports, expected) << c.size << " in pieces of " << c.chunk;
    }
}

TEST_F(MapDataFetchTest, AnAnswerPastTheLimitEndsTheFetch)
{
    // Declared too long: refused before any of it is kept, and not asked again.
    start({Scripted{200, QByteArray(kMaxAnswerBytes + 1, ' ')}, Scripted{200, kValid}});
    settle();
    ASSERT_TRUE(outcome && !*outcome);
    EXPECT_EQ(outcome->error().kind, FetchFailure::Kind::tooLarge);
    // The second scripted answer would have succeeded, so a single request shows that this failure
    // is not retried.
    EXPECT_EQ(transport.requests.size(), 1u);
    // The fetcher itself aborts the exchange, which also keeps the fake from sending the body.
    EXPECT_EQ(transport.aborted, 1);

    // No length declared: refused once the body grows past the limit.
    outcome.reset();
    // One byte over the limit, in pieces of 1 MiB, so the running total has to trip the check and
    // not the size of one piece.
    start({Scripted{200, QByteArray(kMaxAnswerBytes + 1, ' '), false, std::nullopt, 1024 * 1024}});
    settle();
    ASSERT_TRUE(outcome && !*outcome);
    EXPECT_EQ(outcome->error().kind, FetchFailure::Kind::tooLarge);
    EXPECT_EQ(outcome->error().description(),
              "OpenStreetMap's answer is larger than 64 MB. Make the map smaller and try again.");
    // The piece that goes past the limit must not show up in the progress.
    const auto& last = reports.back();
    EXPECT_LE(last.received, kMaxAnswerBytes);
}

TEST_F(MapDataFetchTest, Cancelling)
{
    // During a wait: ends at once.
    start({{429}, {200, kValid}});
    // Delivers the 429 and leaves the fetch in its two-second wait.
    executor.runPending();
    fetcher.cancel();
    ASSERT_TRUE(outcome && !*outcome);
    EXPECT_EQ(outcome->error().kind, FetchFailure::Kind::cancelled);
    // Runs well past the wait to show that the cancelled retry does not fire later.
    executor.advance(10s);
    EXPECT_EQ(transport.requests.size(), 1u);

    // With the first request in flight: the request ends, and so does the fetch.
    outcome.reset();
    start({Scripted{.stall = true}});
    // Nothing has run on the executor yet, so there is only something to abort because fetch()
    // sends its first request directly.
    fetcher.cancel();
    ASSERT_TRUE(outcome && !*outcome);
    EXPECT_EQ(outcome->error().kind, FetchFailure::Kind::cancelled);
    // Still 1 in total, as the cancel during the wait had no open exchange to abort.
    EXPECT_EQ(transport.aborted, 1);

    // With the last request in flight: the transport error ends it.
    outcome.reset();
    start({{503}, {503}, Scripted{.stall = true}});
    executor.runPending();
    // Both waits together, 2 + 5 seconds, bring the fetch to its third attempt, which stalls.
    executor.advance(7s);
    // Requests add up over the whole test: one from each of the first two parts and three from
    // this one.
    ASSERT_EQ(transport.requests.size(), 5u);
    EXPECT_FALSE(outcome);
    fetcher.cancel();
    ASSERT_TRUE(outcome && !*outcome);
    EXPECT_EQ(outcome->error().kind, FetchFailure::Kind::transport);
}

TEST_F(MapDataFetchTest, DestroyingTheFetcherCallsNothingBack)
{
    // A fetcher of its own, so the test can destroy it while the executor and transport live on.
    auto owned = std::make_unique<Fetcher>(transport, executor, converter);
    bool called = false;
    transport.script = {{429}};
    // Passes no progress callback, which the fetch has to accept although it reaches points that
    // report.
    owned->fetch(kFrame, nullptr, [&](auto) { called = true; });
    executor.runPending();
    // Destroyed during the wait after the 429, so the retry that was due must neither run nor
    // touch the dead object.
    owned.reset();
    executor.advance(10s);
    EXPECT_FALSE(called);
    EXPECT_EQ(transport.requests.size(), 1u);
}
