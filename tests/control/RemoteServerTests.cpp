// The local listener over 127.0.0.1 with a phone-role client: pairing by code and invite,
// the session, refusals that close the socket, and the first-frame deadline. Delays run on a
// fake executor; socket traffic on the Qt event loop.

#include "ControlTestSupport.h"
#include "PhoneClient.h"

#include "CairnWire/PairingCode.h"
#include "Orvane/control/RemoteServer.h"
#include "Orvane/platform/sim/SimulatedServiceAdvertiser.h"

#include "Orvane/base/FileIO.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::control::test {
namespace {

using namespace std::chrono_literals;

class RemoteServerTest : public ::testing::Test {
protected:
    RemoteServerTest() { coreApplication(); }

    FakeClock clock{TimePoint{} + 1'000'000s};
    FakeExecutor executor{clock};
    FakeActions actions;
    FakeStore store;
    RemoteHub hub{cairnwire::PrivateKey::generate(), &actions, &store, clock};
    SimulatedServiceAdvertiser advertiser;
    RemoteServer server{hub, "Orvane on Test", executor, &advertiser};

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(*server.port())); }

    void storePhone(Phone& phone) { store.rows.push_back({QUuid::createUuid(), phone.name, phone.key.publicKey()}); }

    // The hub closes after an answer; the socket goes 0.2 s later.
    void expectClosedAfterDelay(PhoneClient& client)
    {
        waitUntil([] { return false; }, 50);
        EXPECT_FALSE(client.closed);
        executor.advance(RemoteServer::kCloseDelay);
        EXPECT_TRUE(client.waitForClose());
        EXPECT_TRUE(waitUntil([&] { return hub.connections().empty() && server.socketCount() == 0; }));
    }
};

TEST_F(RemoteServerTest, StartsOnceAdvertisedOnASystemPort)
{
    server.start(true);
    ASSERT_TRUE(server.isListening());
    ASSERT_TRUE(server.port());
    EXPECT_NE(*server.port(), 0);
    EXPECT_EQ(advertiser.current,
              (SimulatedServiceAdvertiser::Service{"Orvane on Test", "_orvanelink._tcp", *server.port()}));
    const auto port = server.port();
    server.start(true);
    EXPECT_EQ(server.port(), port);
    server.stop();
    EXPECT_FALSE(server.isListening() || server.port());
    EXPECT_EQ(advertiser.withdrawals, 1);
    EXPECT_FALSE(server.error());
}

TEST_F(RemoteServerTest, APortInUseIsReported)
{
    server.start(false);
    RemoteServer second{hub, "Other", executor, nullptr};
    second.start(false, server.port());
    EXPECT_FALSE(second.isListening());
    ASSERT_TRUE(second.error());
    EXPECT_TRUE(second.error()->starts_with("Couldn't start the remote listener: ")) << *second.error();
}

TEST_F(RemoteServerTest, CodeInvitePairHelloAndRequests)
{
    server.start(true);
    cairnwire::PairingInvite offered;
    offered.macName = "Test";
    offered.serviceName = server.serviceName();
    offered.port = *server.port();
    offered.macKey = hub.identity().publicKey();
    offered.token = Bytes(16, 3);
    hub.offerInvite(offered, "ABCD2345");

    Phone phone;
    // The typed code gives the invite link.
    PhoneClient asking(phone);
    ASSERT_TRUE(asking.open(url()));
    asking.send(Phone::inviteRequest("abcd-2345"));
    ASSERT_TRUE(asking.waitForFrames(1));
    auto link = std::get<WireFrame::Invite>(asking.frames[0].value).url;
    ASSERT_TRUE(link);
    auto invite = cairnwire::PairingInvite::fromUrl(*link);
    ASSERT_TRUE(invite);
    expectClosedAfterDelay(asking);

    // Pairing from the invite.
    PhoneClient pairing(phone);
    ASSERT_TRUE(pairing.open(url()));
    pairing.send(phone.pair(*invite));
    ASSERT_TRUE(pairing.waitForFrames(1));
    EXPECT_TRUE(std::get<WireFrame::Paired>(pairing.frames[0].value).ok);
    expectClosedAfterDelay(pairing);
    ASSERT_EQ(store.rows.size(), 1u);

    // The session: welcome, board, status; a play while Live; ping.
    PhoneClient session(phone);
    ASSERT_TRUE(session.open(url()));
    ASSERT_TRUE(session.handshake(invite->macKey));
    EXPECT_EQ(phone.open(session.frames[1])->caseName(), "board");
    EXPECT_EQ(phone.open(session.frames[2])->caseName(), "status");
    auto played = session.request(RemoteMessage{RemoteMessage::Play{3, kRequest}});
    ASSERT_TRUE(played);
    EXPECT_EQ(*played, (RemoteMessage{RemoteMessage::Result{kRequest, true, std::nullopt}}));
    EXPECT_EQ(actions.logs, std::vector<std::string>{"Remote: Anna pressed 3 played"});
    const auto sentAt = cairnwire::wireDateFromMilliseconds(1'700'000'000'000);
    EXPECT_EQ(session.request(RemoteMessage{RemoteMessage::Ping{sentAt}}),
              (RemoteMessage{RemoteMessage::Pong{sentAt}}));
    EXPECT_EQ(hub.connections().at(0)->transport, "LAN");

    // The deadline leaves an established connection alone.
    executor.advance(RemoteServer::kFirstFrameDeadline);
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(session.closed);

    // A text message carrying a frame is handled like a binary one; an empty one is skipped.
    session.sendText(QString());
    const auto before = session.frames.size();
    auto box = phone.sealed(RemoteMessage{RemoteMessage::Go{kRequest}});
    session.sendText(QString::fromUtf8(reinterpret_cast<const char*>(box.data()), qsizetype(box.size())));
    ASSERT_TRUE(session.waitForFrames(before + 1));
    EXPECT_EQ(actions.calls.back(), "go");
}

TEST_F(RemoteServerTest, RefusedBoxesAndUnpairedKeysCloseTheSocket)
{
    server.start(false);
    struct Case {
        const char* name;
        std::function<Bytes(Phone&)> bytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"replayed box",
         [](Phone& p) {
             auto bytes = p.sealed(RemoteMessage{RemoteMessage::RequestBoard{}});
             return bytes;
         },
         "Rejected a message that failed authentication"},
        {"changed byte",
         [](Phone& p) {
             auto frame = p.session->seal(RemoteMessage{RemoteMessage::RequestBoard{}}).value();
             std::get<WireFrame::Box>(frame.value).sealed[10] ^= 0x40;
             return frame.encoded().value();
         },
         "Rejected a message that failed authentication"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Phone phone;
        storePhone(phone);
        PhoneClient client(phone);
        ASSERT_TRUE(client.open(url()));
        ASSERT_TRUE(client.handshake(hub.identity().publicKey()));
        auto bytes = c.bytes(phone);
        if (std::string(c.name) == "replayed box") {
            client.send(bytes);
            ASSERT_TRUE(client.waitForFrames(5)); // board and status answered
        }
        const auto before = client.frames.size();
        client.send(bytes);
        ASSERT_TRUE(client.waitForFrames(before + 1));
        EXPECT_EQ(std::get<WireFrame::Rejected>(client.frames.back().value).reason, c.reason);
        EXPECT_TRUE(hub.connections().empty()) << "a refused connection leaves the hub at once";
        expectClosedAfterDelay(client);
    }

    Phone stranger;
    PhoneClient client(stranger);
    ASSERT_TRUE(client.open(url()));
    client.send(stranger.hello());
    ASSERT_TRUE(client.waitForFrames(1));
    EXPECT_EQ(std::get<WireFrame::Rejected>(client.frames[0].value).reason,
              "This phone isn't paired with this computer (or was removed). Pair again from the computer.");
    expectClosedAfterDelay(client);
}

TEST_F(RemoteServerTest, ASilentSocketIsCutAtTheDeadline)
{
    server.start(false);
    Phone phone;
    PhoneClient silent(phone);
    ASSERT_TRUE(silent.open(url()));
    ASSERT_TRUE(waitUntil([&] { return hub.connections().size() == 1; }));
    executor.advance(RemoteServer::kFirstFrameDeadline - 1ms);
    waitUntil([] { return false; }, 50);
    EXPECT_FALSE(silent.closed);
    executor.advance(1ms);
    EXPECT_TRUE(silent.waitForClose());
    EXPECT_TRUE(waitUntil([&] { return hub.connections().empty() && server.socketCount() == 0; }));
}

TEST_F(RemoteServerTest, StopEndsEveryPhoneAndItsTalk)
{
    server.start(false);
    Phone phone;
    storePhone(phone);
    PhoneClient client(phone);
    ASSERT_TRUE(client.open(url()));
    ASSERT_TRUE(client.handshake(hub.identity().publicKey()));
    client.request(RemoteMessage{RemoteMessage::LiveStart{kRequest}});
    ASSERT_EQ(actions.talkHandlers.size(), 1u);
    actions.talkHandlers[0](true, std::nullopt);
    server.stop();
    EXPECT_TRUE(client.waitForClose());
    EXPECT_TRUE(waitUntil([&] { return hub.connections().empty(); }));
    EXPECT_EQ(actions.endedTalks, (std::vector<std::optional<std::string>>{"Phone disconnected"}));
}

// A WebSocket opened by hand, so a test can write frame headers no real client would.
class RawSocket {
public:
    explicit RawSocket(quint16 port)
    {
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received += socket_.readAll(); });
        socket_.connectToHost(QHostAddress::LocalHost, port);
        socket_.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        opened = waitUntil([this] { return received.contains("\r\n\r\n") || refused(); }) &&
            received.startsWith("HTTP/1.1 101");
        received = received.mid(received.indexOf("\r\n\r\n") + 4);
    }
    // A masked binary frame header that declares `length` bytes, and `payload` of them.
    void sendFrame(std::uint64_t length, qsizetype payload = 0)
    {
        QByteArray frame;
        frame.append(char(0x82));
        frame.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((length >> shift) & 0xFF));
        frame.append(QByteArray(4, '\0')); // mask: all zero, the payload goes as it is
        frame.append(QByteArray(payload, 'x'));
        socket_.write(frame);
    }
    // The server sent a close frame or ended the connection.
    bool refused() const
    {
        return socket_.state() == QAbstractSocket::UnconnectedState || received.startsWith(char(0x88));
    }

    bool opened = false;
    QByteArray received;

private:
    QTcpSocket socket_;
};

TEST_F(RemoteServerTest, OversizedFramesAreRefusedBeforeTheirBytesArrive)
{
    server.start(false);
    struct Case {
        const char* name;
        std::uint64_t declared;
        qsizetype sent;
    };
    for (const Case& c : {Case{"a frame declaring 1.5 GB", 1'500'000'000, 0},
                          Case{"a frame just over 8 MiB", std::uint64_t(RemoteServer::kMaxMessageBytes) + 1, 0},
                          Case{"100 KiB before a session", 100 * 1024, 100 * 1024}}) {
        RawSocket raw(*server.port());
        ASSERT_TRUE(raw.opened) << c.name;
        raw.sendFrame(c.declared, c.sent);
        // No executor time passes: the first-frame deadline plays no part.
        EXPECT_TRUE(waitUntil([&] { return raw.refused(); })) << c.name;
    }
    EXPECT_TRUE(waitUntil([&] { return server.socketCount() == 0; }));
}

// Idle WebSockets from the phone's own address: the oldest give way to newer ones, so the cap
// holds and a paired phone that connects last still gets its session and plays.
TEST_F(RemoteServerTest, IdleSocketsGiveWayToAPairedPhone)
{
    server.start(false);
    Phone phone;
    storePhone(phone);
    const std::size_t held = std::min(RemoteServer::kMaxNewSockets, RemoteServer::kMaxNewSocketsPerAddress);
    for (const std::size_t idle : {RemoteServer::kMaxNewSockets, std::size_t(100)}) {
        SCOPED_TRACE(idle);
        std::vector<std::unique_ptr<RawSocket>> silent;
        for (std::size_t i = 0; i < idle; ++i) {
            silent.push_back(std::make_unique<RawSocket>(*server.port()));
            ASSERT_TRUE(silent.back()->opened);
        }
        ASSERT_TRUE(waitUntil([&] { return server.socketCount() == held; }));
        EXPECT_TRUE(waitUntil([&] { return silent.front()->refused(); })) << "the oldest gave way";
        EXPECT_FALSE(silent.back()->refused());

        PhoneClient client(phone);
        ASSERT_TRUE(client.open(url()));
        ASSERT_TRUE(client.handshake(hub.identity().publicKey()));
        const auto played = client.request(RemoteMessage{RemoteMessage::Play{3, kRequest}});
        ASSERT_TRUE(played);
        EXPECT_EQ(*played, (RemoteMessage{RemoteMessage::Result{kRequest, true, std::nullopt}}));
        EXPECT_EQ(server.socketCount(), held) << "the phone took the place of the oldest idle one";
    }
}

// Plain TCP connections to the port from a child process, which may hold more descriptors than
// this one; they stay open until the flood goes. Opened in batches that the listener takes in
// before the next: more at once than its backlog holds would be dropped by the system before
// the program ever saw them.
class ConnectionFlood {
public:
    explicit ConnectionFlood(quint16 port)
    {
        int ask[2];
        int answer[2];
        if (::pipe2(ask, O_CLOEXEC) != 0 || ::pipe2(answer, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child makes system calls only.
            ::close(ask[1]);
            ::close(answer[0]);
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            int count = 0;
            while (::read(ask[0], &count, sizeof count) == sizeof count) {
                char opened = 1;
                for (int i = 0; i < count; ++i) {
                    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                        opened = 0;
                }
                (void)::write(answer[1], &opened, 1);
            }
            ::_exit(0); // the test has closed its end: every connection closes with the child
        }
        ::close(ask[0]);
        ::close(answer[1]);
        ask_ = ask[1];
        answer_ = answer[0];
    }
    ~ConnectionFlood()
    {
        if (ask_ >= 0)
            ::close(ask_);
        if (answer_ >= 0)
            ::close(answer_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    // `count` more connections, connected once this returns true.
    bool open(int count)
    {
        char opened = 0;
        return pid_ > 0 && ::write(ask_, &count, sizeof count) == sizeof count && ::read(answer_, &opened, 1) == 1 &&
            opened == 1;
    }

private:
    pid_t pid_ = -1;
    int ask_ = -1;
    int answer_ = -1;
};

// This process's own descriptor limit, lowered for one test.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &before_);
        rlimit lowered = before_;
        lowered.rlim_cur = std::min(soft, before_.rlim_max);
        ok = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &before_); }
    bool ok = false;

private:
    rlimit before_{};
};

// More connections that never upgrade than the process has descriptors: the listener holds a
// bounded number of them, the store and the files still open and save, and a paired phone
// still gets in.
TEST_F(RemoteServerTest, AFloodOfPlainConnectionsLeavesDescriptorsForTheProgram)
{
    constexpr int kFlood = 1100;
    orvane::testing::TestLibrary library;
    ASSERT_TRUE(library.store) << library.openError;
    server.start(false);
    const DescriptorLimit limit(1024);
    ASSERT_TRUE(limit.ok);
    ConnectionFlood flood(*server.port());
    for (int opened = 0; opened < kFlood;) {
        const int batch = std::min(20, kFlood - opened);
        ASSERT_TRUE(flood.open(batch));
        opened += batch;
        ASSERT_TRUE(waitUntil([&] { return server.acceptedCount() >= std::uint64_t(opened); }))
            << server.acceptedCount() << " of " << opened;
    }
    EXPECT_LE(server.unupgradedCount(), RemoteServer::kMaxUnupgradedPerAddress);
    EXPECT_TRUE(server.isListening());

    library.announcement("Gate times");
    EXPECT_FALSE(library.store->saveFailure()) << *library.store->saveFailure();
    EXPECT_TRUE(writeFileAtomically(library.folder.path() / "settings.json", "{}"));

    Phone phone;
    storePhone(phone);
    PhoneClient client(phone);
    ASSERT_TRUE(client.open(url()));
    EXPECT_TRUE(client.handshake(hub.identity().publicKey()));
}

TEST_F(RemoteServerTest, LargeMessagesAreReadOffTheMainThreadInOrder)
{
    ManualRunner reader; // holds the reading of large messages until the test runs it
    RemoteServer local{hub, "Orvane on Test", executor, nullptr, nullptr, reader};
    local.start(false);
    Phone phone;
    storePhone(phone);
    PhoneClient client(phone);
    ASSERT_TRUE(client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(*local.port()))));
    ASSERT_TRUE(client.handshake(hub.identity().publicKey()));
    const std::size_t before = client.frames.size();

    // A 1 MiB clip, then a ping: the clip waits for the reader, and the ping waits behind it.
    const QUuid clipRequest = QUuid::createUuid();
    client.send(phone.sealed(RemoteMessage{RemoteMessage::TalkClip{Bytes(1 << 20, 7), clipRequest}}));
    ASSERT_TRUE(waitUntil([&] { return reader.pendingCount() == 1; }));
    const auto sentAt = cairnwire::wireDateFromMilliseconds(1'700'000'000'000);
    client.send(phone.sealed(RemoteMessage{RemoteMessage::Ping{sentAt}}));
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(client.frames.size(), before);

    reader.runAll();
    ASSERT_TRUE(client.waitForFrames(before + 2));
    const auto answer = phone.open(client.frames[before]);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->caseName(), "result");
    EXPECT_EQ(phone.open(client.frames[before + 1]), (RemoteMessage{RemoteMessage::Pong{sentAt}}));
}

TEST(LocalAddresses, AreNumericIPv4WithoutLoopback)
{
    for (const auto& address : localIPv4Addresses()) {
        EXPECT_NE(address, "127.0.0.1");
        EXPECT_EQ(std::ranges::count(address, '.'), 3) << address;
    }
}

} // namespace
} // namespace orvane::control::test
