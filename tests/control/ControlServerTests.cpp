// The control socket against the real orvane-ctl: each action's answer and refusal with its
// exit code, the listing and search, a deleted item, the not-ready wait on a fake clock, the
// Standby lock-out, connections from another user refused, the deadline of a half-written
// request and the cap on connections.

#include "ControlTestSupport.h"

#include "Orvane/control/ControlClient.h"
#include "Orvane/control/ControlServer.h"

#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane {
namespace {

// Runs orvane-ctl as a child process against a ControlServer in the test itself and compares exit
// code, standard output and standard error: 0 with the message on the first, or 1 with the refusal
// on the second. Requests that must be malformed, cut short or abandoned go through a plain
// QLocalSocket. The server answers from the test's own event loop, so waiting for a reply has to
// keep that loop turning. The not-ready wait, the request deadline and the lock-out follow the
// fake clock, which a test moves once the server is known to have the request.
struct CtlRun {
    int code = -1;
    std::string out;
    std::string err;
};

// The library base supplies the store, the folder and the clock. RecordingModel notes every call
// as text and answers "ok: " plus that text unless answers holds another reply for it. Setting
// present to false makes the provider return null, as if the application object did not exist yet.
class ControlSocket : public ::testing::Test, protected testing::TestLibrary {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store) << openError;
        model.store = store.get();
        runtime = folder.path() / "runtime";
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        // Just the runtime folder is created here; the orvane folder inside it is left to
        // listen(), which has to make it private.
        socketPath = runtime / "orvane" / "control";
        // The provider reads present at the moment it is called, so a test can change it while a
        // request is waiting.
        server = std::make_unique<ControlServer>([this]() -> ControlModel* { return present ? &model : nullptr; },
                                                 executor, clock);
        const auto listening = server->listen(socketPath);
        ASSERT_TRUE(listening) << listening.error();
    }

    // Starts orvane-ctl with the runtime folder of this test.
    std::unique_ptr<QProcess> start(const QStringList& args)
    {
        auto process = std::make_unique<QProcess>();
        auto env = QProcessEnvironment::systemEnvironment();
        // Points the child at this test's socket; without it the command could reach an Orvane
        // that is really running for the user.
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        process->setProcessEnvironment(env);
        process->start(ORVANE_CTL_PATH, args);
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }
    static CtlRun finish(QProcess& process)
    {
        // Turns the event loop while the child runs. Blocking on the process would also stop the
        // server, and the child would wait for an answer that cannot come.
        EXPECT_TRUE(testing::spinUntil([&] { return process.state() == QProcess::NotRunning; }, 20000));
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }
    CtlRun ctl(const QStringList& args)
    {
        auto process = start(args);
        return finish(*process);
    }
    FakeExecutor executor{clock};
    testing::RecordingModel model;
    bool present = true;
    std::filesystem::path runtime;
    std::filesystem::path socketPath;
    // Declared last, so it is destroyed before the model and the executor it works with.
    std::unique_ptr<ControlServer> server;
};

TEST_F(ControlSocket, EachCommandAnswersWithItsMessageOrRefusal)
{
    // The call text serves both as the expected record and as the key of the refusal. A "-" in it
    // stands for no setup code given.
    struct Case {
        QStringList args;
        std::string call;
        bool refuse;
    };
    const std::vector<Case> cases{
        {{"play-button", "3"}, "playButton 3 Shortcuts", false},
        {{"play-button", "10"}, "playButton 10 Shortcuts", true},
        {{"stop-all"}, "stopAll Shortcuts", false},
        {{"hold"}, "hold Shortcuts", false},
        {{"resume"}, "resume Shortcuts", true},
        {{"go-live"}, "goLive Shortcuts", true},
        {{"standby"}, "standby - Shortcuts", false},
        {{"standby", "--code", "4711"}, "standby 4711 Shortcuts", false},
    };
    for (const auto& c : cases) {
        // Server and model are shared by all rows, so the earlier call must go. Refusals set by
        // earlier rows may stay, since each applies to its own call text.
        model.calls.clear();
        if (c.refuse)
            model.answers[c.call] = {false, "No: " + c.call};
        const CtlRun run = ctl(c.args);
        EXPECT_EQ(model.calls, std::vector<std::string>{c.call});
        if (c.refuse) {
            EXPECT_EQ(run.code, 1) << c.call;
            EXPECT_EQ(run.err, "No: " + c.call + "\n");
            EXPECT_EQ(run.out, "");
        } else {
            EXPECT_EQ(run.code, 0) << c.call;
            EXPECT_EQ(run.out, "ok: " + c.call + "\n");
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST_F(ControlSocket, ItemsAreListedAndPlayedByIdAndADeletedOneIsRefused)
{
    const auto doors = announcement("Doors open");
    announcement("Bar closes");
    sequence("Door drill");

    const CtlRun all = ctl({"items"});
    EXPECT_EQ(all.code, 0);
    EXPECT_NE(all.out.find("\tAnnouncement\tBar closes\n"), std::string::npos);
    // Announcements come first in title order, then sequences. By title alone "Door drill" would
    // come before "Doors open", so this order shows that the kinds are kept apart.
    const auto bar = all.out.find("Bar closes"), door = all.out.find("Doors open"), drill = all.out.find("Door drill");
    EXPECT_TRUE(bar < door && door < drill) << all.out;

    const CtlRun found = ctl({"items", "door"});
    // Fixes the first line alone, because the rest of the expected text is copied from the output.
    // The checks after it cover the sequence and the absent item.
    EXPECT_EQ(found.out,
              json::uuidText(doors->id) + "\tAnnouncement\tDoors open\n" + found.out.substr(found.out.find('\n') + 1));
    EXPECT_NE(found.out.find("\tSequence\tDoor drill\n"), std::string::npos);
    EXPECT_EQ(found.out.find("Bar"), std::string::npos);

    const QString id = QString::fromStdString(json::uuidText(doors->id));
    EXPECT_EQ(ctl({"play", id, "Doors open"}).out, "ok: playItem Doors open Shortcuts\n");
    store->context().remove(doors);
    store->save();
    // The row no longer exists, so the name in the refusal can only come from the title sent along
    // with the id.
    const CtlRun gone = ctl({"play", id, "Doors open"});
    EXPECT_EQ(gone.code, 1);
    EXPECT_EQ(gone.err, "Doors open isn't in the Library any more.\n");
}

TEST_F(ControlSocket, ARequestWaitsForTheApplicationObjectOnTheClock)
{
    present = false;
    auto early = start({"stop-all"});
    // The child needs real time to start and connect. Advancing the clock before its request is
    // waiting would use up the time before the wait began.
    ASSERT_TRUE(testing::spinUntil([&] { return server->waitingCount() > 0; }));
    executor.advance(Milliseconds(5000));
    present = true;
    // The object appears after 5 s, and the waiting request finds it at a check within the next
    // 100 ms, with no new request from the caller.
    executor.advance(Milliseconds(100));
    const CtlRun served = finish(*early);
    EXPECT_EQ(served.code, 0);
    EXPECT_EQ(served.out, "ok: stopAll Shortcuts\n");

    present = false;
    auto late = start({"stop-all"});
    ASSERT_TRUE(testing::spinUntil([&] { return server->waitingCount() > 0; }));
    // The full 10 s pass without an object, which ends the wait with a refusal.
    executor.advance(Milliseconds(10000));
    const CtlRun refused = finish(*late);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "Orvane isn't ready yet. Try again in a moment.\n");
    EXPECT_EQ(model.calls, std::vector<std::string>{"stopAll Shortcuts"});
}

TEST_F(ControlSocket, ACallerThatGoesAwayWhileWaitingRunsNothing)
{
    present = false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath.string()));
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("{\"command\":\"stop-all\"}\n");
    socket.flush();
    ASSERT_TRUE(testing::spinUntil([&] { return server->waitingCount() > 0; }));
    socket.abort();
    // Waits out 100 ms of event loop so that the server sees the broken connection before the
    // object becomes available.
    testing::spinUntil([] { return false; }, 100);
    present = true;
    // 11 s is past the 10 s limit, so neither a check nor the final refusal can still be due; the
    // pending count below confirms that nothing was left scheduled.
    executor.advance(Milliseconds(11000));
    EXPECT_TRUE(model.calls.empty());
    EXPECT_EQ(executor.pendingCount(), 0u);
}

TEST_F(ControlSocket, AnUnreadableRequestGetsAClearRefusal)
{
    // One line that is not JSON, one with an unknown command and one whose button number is not
    // whole. They share the start of the answer; the reason after it may differ.
    for (const QByteArray& line : {QByteArray("not json\n"), QByteArray("{\"command\":\"format-disk\"}\n"),
                                   QByteArray("{\"command\":\"play-button\",\"button\":1.5}\n")}) {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(socketPath.string()));
        ASSERT_TRUE(socket.waitForConnected(2000));
        socket.write(line);
        QByteArray answer;
        testing::spinUntil([&] {
            // The reply may come in pieces, so they are collected until the newline that ends it.
            answer += socket.readAll();
            return answer.contains('\n');
        });
        const auto reply = parseControlReply(answer.trimmed().toStdString());
        ASSERT_TRUE(reply) << answer.toStdString();
        EXPECT_FALSE(reply->ok);
        EXPECT_TRUE(reply->message.starts_with("Orvane couldn't read the request: ")) << reply->message;
    }
    EXPECT_TRUE(model.calls.empty());
}

TEST_F(ControlSocket, StandbyLocksOutAfterFiveWrongCodes)
{
    model.answers["standby 1 Shortcuts"] = {false, std::string(kStandbyCodeRefused)};
    model.answers["standby - Shortcuts"] = {false, std::string(kStandbyCodeRefused)};
    model.answers["standby 4711 Shortcuts"] = {true, "Standby."};
    // Four wrong codes go directly to the server and the fifth request comes over the socket with
    // no code: 4 + 1 reaches the limit. Both ways add to the same count, and a missing code counts
    // as a wrong one.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(server->answer(ControlIntent{GoToStandbyIntent{"1"}}, model).ok);
    EXPECT_EQ(ctl({"standby"}).err, "Go to Standby needs the setup code, and that isn't it.\n");
    EXPECT_EQ(
        model.log,
        std::vector<std::string>{"Go to Standby locked for 5 minutes after 5 wrong setup codes (control socket)"});

    const CtlRun locked = ctl({"standby", "--code", "4711"});
    EXPECT_EQ(locked.code, 1);
    EXPECT_EQ(locked.err, "Too many wrong setup codes. Go to Standby can be tried again in 5 minutes.\n");
    EXPECT_EQ(model.calls.size(), 5u) << "the right code is not even tried while locked";
    EXPECT_EQ(ctl({"stop-all"}).code, 0) << "other actions are not locked";

    // 300 s are the 5 minutes of the lock, after which the right code reaches the model again.
    clock.advance(std::chrono::seconds(300));
    EXPECT_EQ(ctl({"standby", "--code", "4711"}).out, "Standby.\n");
}

TEST_F(ControlSocket, TheSocketIsUserOnlyAndAnotherUsersConnectionIsRefused)
{
    struct stat folderStat {
    }, socketStat{};
    // lstat looks at the path itself, so a link to a private folder would not pass as one.
    ASSERT_EQ(lstat(socketPath.parent_path().c_str(), &folderStat), 0);
    // The mask keeps the special bits as well, so the mode must be exactly 0700. For the socket
    // below it is enough that group and others have no rights.
    EXPECT_EQ(folderStat.st_mode & 07777, 0700u);
    ASSERT_EQ(lstat(socketPath.c_str(), &socketStat), 0);
    EXPECT_TRUE(S_ISSOCK(socketStat.st_mode));
    EXPECT_EQ(socketStat.st_mode & 077, 0u);

    // A peer whose uid is not the allowed one is answered with a refusal and nothing runs.
    server->setAllowedUser(geteuid() + 1);
    const CtlRun refused = ctl({"stop-all"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, std::string(ControlServer::kAnotherUserText) + "\n");
    EXPECT_TRUE(model.calls.empty());
    // Restored so that the refusals below come from the folder's permissions and not from this
    // check.
    server->setAllowedUser(geteuid());

    if (geteuid() != 0)
        GTEST_SKIP() << "checking a process of another user needs root to switch users";
    // A process of another user cannot even reach the socket through the private folder.
    const pid_t child = fork();
    if (child == 0) {
        // The group is changed first, because after giving up root the process may no longer
        // change it. Exit code 3 marks a failed switch, distinct from the results of connecting.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        const int rc = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Code 0 means connected, 1 access denied and 2 another error. _exit ends the forked copy
        // without running the test program's own exit handlers or flushing its buffers a second
        // time.
        _exit(rc == 0 ? 0 : (errno == EACCES ? 1 : 2));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the connection was not refused for lack of access";

    // orvane-ctl run by that user says at once that access was refused, not that Orvane is
    // still starting.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t ctlChild = fork();
    if (ctlChild == 0) {
        // Standard error goes into the pipe, where the parent reads the message.
        dup2(pipeEnds[1], 2);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        execl(ORVANE_CTL_PATH, ORVANE_CTL_PATH, "stop-all", static_cast<char*>(nullptr));
        // Reached only when execl fails, since a successful one replaces the process.
        _exit(4);
    }
    // The parent's copy of the writing end must be closed, or the read loop would not see the end
    // of the data after the child exits.
    close(pipeEnds[1]);
    std::string err;
    char chunk[256];
    for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        err.append(chunk, std::size_t(n));
    close(pipeEnds[0]);
    waitpid(ctlChild, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err, std::string(kControlAccessRefusedText) + "\n");
    EXPECT_TRUE(model.calls.empty());
}

// Opens a connection to the socket and writes `bytes` (no newline: a request left half-written).
std::unique_ptr<QLocalSocket> openWith(const std::filesystem::path& path, const QByteArray& bytes)
{
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(QString::fromStdString(path.string()));
    EXPECT_TRUE(socket->waitForConnected(2000));
    socket->write(bytes);
    // Pushes the bytes out now, since the caller may not turn the event loop before it needs them
    // sent.
    socket->flush();
    return socket;
}

// The reply line a socket received, once it is there (empty when none comes).
std::string replyOn(QLocalSocket& socket)
{
    QByteArray answer;
    testing::spinUntil([&] {
        answer += socket.readAll();
        return answer.contains('\n');
    });
    const auto reply = parseControlReply(answer.trimmed().toStdString());
    return reply ? reply->message : std::string();
}

TEST_F(ControlSocket, HalfWrittenRequestsRunOutOfTimeAndConnectionsAreCapped)
{
    std::vector<std::unique_ptr<QLocalSocket>> slow;
    for (std::size_t i = 0; i < ControlServer::kMaxConnections; ++i)
        slow.push_back(openWith(socketPath, "{\"command\":\"sto"));
    // One pending deadline per connection shows that the server has accepted every one of them, so
    // the next really finds no place.
    ASSERT_TRUE(testing::spinUntil([&] { return executor.pendingCount() == ControlServer::kMaxConnections; }));

    // One more while every place is taken: refused at once, nothing runs.
    auto extra = openWith(socketPath, "{\"command\":\"stop-all\"}\n");
    EXPECT_EQ(replyOn(*extra), ControlServer::kBusyText);

    executor.advance(ControlServer::kRequestDeadline);
    for (auto& socket : slow)
        EXPECT_EQ(replyOn(*socket), ControlServer::kTooSlowText);
    slow.clear();

    // The places are free again, and a request that arrives whole in time is served.
    auto late = openWith(socketPath, "{\"command\":");
    // Exactly one deadline: the new connection's. Those of the closed connections are gone.
    ASSERT_TRUE(testing::spinUntil([&] { return executor.pendingCount() == 1; }));
    // One millisecond short of the limit, so the rest of the request still arrives in time.
    executor.advance(ControlServer::kRequestDeadline - Milliseconds(1));
    late->write("\"stop-all\"}\n");
    late->flush();
    EXPECT_EQ(replyOn(*late), "ok: stopAll Shortcuts");
    EXPECT_EQ(model.calls, std::vector<std::string>{"stopAll Shortcuts"});
}

TEST_F(ControlSocket, ListeningReplacesAStaleSocketButNotALiveOne)
{
    // Its provider returns null because this server is used for listen() alone and serves no
    // request.
    ControlServer second([]() -> ControlModel* { return nullptr; }, executor, clock);
    const auto taken = second.listen(socketPath);
    ASSERT_FALSE(taken);
    EXPECT_NE(taken.error().find("Another Orvane is already answering"), std::string::npos);
    server.reset(); // leaves no process behind the path; a stale file is replaced
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    unlink(socketPath.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing a bound socket leaves its file behind, and nobody answers on it: the state a crashed
    // process would leave.
    close(fd);
    EXPECT_TRUE(second.listen(socketPath));
    std::filesystem::remove(socketPath);
    std::filesystem::permissions(socketPath.parent_path(), std::filesystem::perms::all);
    // An existing folder open to everybody is accepted and narrowed to its owner.
    EXPECT_TRUE(prepareUserOnlyFolder(socketPath.parent_path()));
    EXPECT_EQ(std::filesystem::status(socketPath.parent_path()).permissions(), std::filesystem::perms::owner_all);
    const auto link = runtime / "link";
    std::filesystem::create_directory_symlink(socketPath.parent_path(), link);
    // A link is refused even though it leads to the folder that was accepted just before.
    EXPECT_FALSE(prepareUserOnlyFolder(link));
}

} // namespace
} // namespace orvane
