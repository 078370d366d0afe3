// The map data fetch over the network transport against a small HTTP server on 127.0.0.1.

#include "Orvane/coverage/engine/MapDataFetch.h"
#include "TestApplication.h"

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace orvane;
using namespace orvane::OSMImport;
using namespace std::chrono_literals;

namespace {

using orvane::testing::application;

// One way with a highway tag and two points is enough for the converter to count one street.
const QByteArray kStreetAnswer(R"({"elements":[{"type":"way","id":5,"tags":{"highway":"primary"},)"
                               R"("geometry":[{"lat":40,"lon":-83},{"lat":40,"lon":-82.999}]}]})");

// Written positionally in the scripts below, so the field order matters. A default Reply is a 200
// with an empty body and a declared length of 0.
struct Reply {
    int status = 200;
    QByteArray body;
    bool declareLength = true;
    std::optional<qint64> declaredLength; // a length other than the body's
    bool keepOpen = false;                // send what there is and leave the connection open
};

// One complete request, split at the first line break and at the blank line. The headers exclude
// the request line and the blank line that ends them.
struct Received {
    QByteArray requestLine;
    QByteArray headers;
    QByteArray body;
};

// Answers each request with the next scripted reply, then closes the connection.
class TestHttpServer : public QObject {
public:
    TestHttpServer()
    {
        // Sockets deliver their signals through the event loop, so the application object has to
        // exist before the server listens.
        application();
        // Straight to the local server, whatever proxy the environment names.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Port 0 lets the system pick a free port, which url() reads back; url() is therefore
        // meaningful only after this call.
        server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // A request may arrive in several pieces, so the bytes gather in a buffer that
                // outlives each readyRead. The connected lambda shares ownership of it, and it
                // goes away with the socket's connection.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    answerWhenComplete(socket, *buffer);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/interpreter").arg(server_.serverPort())); }

    std::deque<Reply> script;
    std::vector<Received> received;

private:
    // Called after each piece arrives. It returns without touching the buffer until the blank line
    // and the whole declared body are there, then records the request and sends one reply.
    void answerWhenComplete(QTcpSocket* socket, QByteArray& buffer)
    {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        qsizetype length = 0;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes before the number is read. 15 is the length of "content-length:". Without that
        // header the length stays 0 and the request is complete at the blank line.
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        const qsizetype lineEnd = head.indexOf("\r\n");
        received.push_back({head.left(lineEnd), head.mid(lineEnd + 2), buffer.mid(end + 4, length)});
        // Emptied so that a later readyRead on this socket does not answer the same request again.
        buffer.clear();
        // Once the script has run out, further requests get the default empty 200, and they still
        // count in received.
        const Reply reply = script.empty() ? Reply{} : script.front();
        if (!script.empty())
            script.pop_front();
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\nConnection: close\r\n";
        // When no length is declared, the close of the connection is what marks the end of the
        // body, as the Connection: close header announces.
        if (reply.declareLength)
            out += "Content-Length: " + QByteArray::number(reply.declaredLength.value_or(reply.body.size())) + "\r\n";
        out += "Content-Type: application/json\r\n\r\n" + reply.body;
        socket->write(out);
        // The bytes just written are still sent first, because disconnectFromHost() waits for
        // pending output before it closes.
        if (!reply.keepOpen)
            socket->disconnectFromHost();
    }

    QTcpServer server_;
};

class MapDataHttpTest : public ::testing::Test {
protected:
    void fetch()
    {
        // Both callbacks store into the fixture, so it must outlive the fetch.
        // SendsTheQueryAndRetriesAServerThatIsDown builds the same frame again to compare request
        // bodies.
        fetcher.fetch(
            GeoFrame{40.0, -83.0, 1000, 1000, 1.0}, [this](const Progress& p) { reports.push_back(p); },
            [this](std::expected<Result, FetchFailure> r) { outcome = std::move(r); });
    }
    // Serves the network until the fetch ends, running out the waits between attempts on the
    // fake clock. The loop's bound only keeps a broken build from hanging.
    void finish()
    {
        for (int round = 0; round < 20 && !outcome; ++round) {
            (void)QTest::qWaitFor([this] { return outcome.has_value() || executor.pendingCount() > 0; }, 10000);
            // Each round moves the fake clock by one second, so a longer wait between attempts
            // takes several rounds but hardly any real time.
            executor.advance(1s);
        }
    }

    // Declaration order matters: the server creates the application and picks its port before the
    // fetcher asks for the URL, and the fetcher is destroyed before the transport, executor and
    // converter it was given.
    TestHttpServer server;
    FakeClock clock;
    FakeExecutor executor{clock};
    NetworkMapDataTransport transport;
    InlineRunner converter;
    Fetcher fetcher{transport, executor, converter, server.url()};
    std::vector<Progress> reports;
    // Has two layers: an empty optional means the fetch has not ended, and the expected inside
    // tells a result from a failure.
    std::optional<std::expected<Result, FetchFailure>> outcome;
};

} // namespace

TEST_F(MapDataHttpTest, SendsTheQueryAndRetriesAServerThatIsDown)
{
    server.script = {{503, "down"}, {200, kStreetAnswer}};
    fetch();
    finish();
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(*outcome) << outcome->error().description();
    EXPECT_EQ((*outcome)->streetCount, 1);
    ASSERT_EQ(server.received.size(), 2u);
    const Received& first = server.received[0];
    EXPECT_EQ(first.requestLine, "POST /api/interpreter HTTP/1.1");
    EXPECT_TRUE(first.headers.contains("User-Agent: Orvane/1.0 (coverage planning)")) << first.headers.toStdString();
    EXPECT_TRUE(first.headers.contains("Content-Type: application/x-www-form-urlencoded"));
    EXPECT_EQ(first.body, requestBody(GeoFrame{40.0, -83.0, 1000, 1000, 1.0}));
    // The second attempt must send the same query again, not an empty or altered body.
    EXPECT_EQ(server.received[1].body, first.body);
    EXPECT_EQ(reports.front(), (Progress{Progress::Kind::asking, 1}));
    EXPECT_EQ(reports.back(), Progress{Progress::Kind::converting});
    EXPECT_NE(std::find(reports.begin(), reports.end(), Progress{Progress::Kind::asking, 2}), reports.end());
}

TEST_F(MapDataHttpTest, AnswersThatEndTheFetch)
{
    struct Case {
        const char* what;
        std::vector<Reply> replies;
        std::size_t requests;
        std::string description;
    };
    const Case cases[] = {
        {"bad request", {{400, "no"}}, 1, "OpenStreetMap's map server answered 400."},
        {"busy three times",
         {{429}, {429}, {429}},
         3,
         "OpenStreetMap's map server is busy (429). Try Refresh Map Data in a minute."},
        {"HTML three times", {{200, "<html/>"}, {200, "<html/>"}, {200, "<html/>"}}, 3, kCorruptDataMessage},
    };
    for (const Case& c : cases) {
        // The cases share one server and fetcher. Without resetting the outcome, finish() would
        // return at once with the previous case's answer. The reports pile up but are not looked
        // at here.
        server.received.clear();
        server.script.assign(c.replies.begin(), c.replies.end());
        outcome.reset();
        fetch();
        finish();
        ASSERT_TRUE(outcome) << c.what;
        ASSERT_FALSE(*outcome) << c.what;
        EXPECT_EQ(outcome->error().description(), c.description) << c.what;
        EXPECT_EQ(server.received.size(), c.requests) << c.what;
    }
}

TEST_F(MapDataHttpTest, BodyWithoutALength)
{
    QByteArray body = kStreetAnswer;
    // Trailing spaces keep the JSON valid while making the body a little longer than three steps
    // of 16384 bytes (49152). That gives three reports for full steps and a fourth for the
    // remainder.
    body.append(QByteArray(50000, ' '));
    server.script = {Reply{200, body, false}};
    fetch();
    finish();
    ASSERT_TRUE(outcome && *outcome);
    std::vector<Progress> downloads;
    for (const Progress& p : reports)
        if (p.kind == Progress::Kind::downloading)
            downloads.push_back(p);
    ASSERT_EQ(downloads.size(), 4u);
    // The total is empty because the server declared no length.
    EXPECT_EQ(downloads[0], (Progress{Progress::Kind::downloading, 0, 16384, std::nullopt}));
    EXPECT_EQ(downloads[3], (Progress{Progress::Kind::downloading, 0, body.size(), std::nullopt}));
}

TEST_F(MapDataHttpTest, TruncatedAndOversizedAnswers)
{
    // The connection drops partway through the body, every time: the transport error, after
    // three attempts.
    server.script = {Reply{200, "{\"elem", true, 1000}, Reply{200, "{\"elem", true, 1000},
                     Reply{200, "{\"elem", true, 1000}};
    fetch();
    finish();
    ASSERT_TRUE(outcome && !*outcome);
    EXPECT_EQ(outcome->error().kind, FetchFailure::Kind::transport);
    EXPECT_EQ(server.received.size(), 3u);

    // A declared length past the limit is refused at once, whatever follows.
    server.received.clear();
    outcome.reset();
    // The cast keeps the shift in 64 bits; the result is 2^40 bytes. The connection stays open, so
    // the failure can come from the declared length and not from a dropped connection. The single
    // request counted below shows that this failure is not retried.
    server.script = {Reply{200, "{\"elements\":[", true, qint64(1) << 40, true}};
    fetch();
    finish();
    ASSERT_TRUE(outcome && !*outcome);
    EXPECT_EQ(outcome->error().kind, FetchFailure::Kind::tooLarge);
    EXPECT_EQ(server.received.size(), 1u);
}
