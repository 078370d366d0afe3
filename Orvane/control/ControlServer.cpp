/*
 * Accepts local connections, reads one line from each, and writes back one reply before closing. A
 * connection moves from accept through readFrom and a wait for the model to answer and reply, and
 * drop removes it once the socket disconnects. The connections_ map, keyed by socket, is the
 * shared state: the handlers look their entry up again because an earlier step may have erased it.
 * Either a complete line or the deadline settles a connection, and its handled flag keeps later
 * input from starting a second answer.
 */
#include "Orvane/control/ControlServer.h"

#include "Orvane/control/AppModelWait.h"
#include "Orvane/control/LibraryItemQuery.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orvane {

namespace {

// Asks the kernel for the peer's credentials through SO_PEERCRED, so the uid does not depend on
// anything the caller sends. nullopt means the lookup failed, which accept treats like a foreign
// user.
std::optional<uid_t> peerUser(const QLocalSocket& socket)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return std::nullopt;
    return cred.uid;
}

} // namespace

std::expected<void, std::string> prepareUserOnlyFolder(const std::filesystem::path& folder)
{
    // Makes the last path component only, so the parent must exist. A folder that is already there
    // is no error, as the checks below apply to new and old ones alike.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected("Couldn't make " + folder.string() + ": " + std::strerror(errno));
    struct stat st { };
    // lstat does not follow a link, so a link to a folder shows up as a link and fails the folder
    // test.
    if (lstat(folder.c_str(), &st) != 0)
        return std::unexpected("Couldn't read " + folder.string() + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return std::unexpected(folder.string() + " is not a folder.");
    if (st.st_uid != geteuid())
        return std::unexpected(folder.string() + " belongs to another user.");
    // The mask covers the set-id and sticky bits too. A folder at 0755 or 02700 is therefore
    // changed to 0700, while one already at 0700 is left untouched.
    if ((st.st_mode & 07777) != 0700 && chmod(folder.c_str(), 0700) != 0)
        return std::unexpected("Couldn't make " + folder.string() + " private: " + std::strerror(errno));
    return {};
}

ControlServer::ControlServer(ModelProvider model, MainExecutor& executor, const Clock& clock, QObject* parent)
    : QObject(parent), model_(std::move(model)), executor_(executor), lockout_(clock), allowedUser_(geteuid())
{
}

ControlServer::~ControlServer()
{
    // The deadline tasks and socket signals point back to this object, so both are cut off first.
    // Deleting a socket that is still connected to drop could erase its entry from the map during
    // this loop.
    for (auto& [socket, c] : connections_) {
        if (c.deadline)
            executor_.cancel(*c.deadline);
        c.wait.reset();
        disconnect(socket, nullptr, this, nullptr);
        delete socket;
    }
}

std::filesystem::path ControlServer::defaultSocketPath()
{
    const std::filesystem::path runtime =
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).toStdString();
    return runtime / "orvane" / "control";
}

std::expected<void, std::string> ControlServer::listen(const std::filesystem::path& socketPath)
{
    if (auto folder = prepareUserOnlyFolder(socketPath.parent_path()); !folder)
        return std::unexpected(folder.error());
    const QString path = QString::fromStdString(socketPath.string());
    {
        // A successful connection within 200 ms shows that a process still serves this path. This
        // has to come before removeServer, which would take the path away from that process.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(200))
            return std::unexpected("Another Orvane is already answering on " + socketPath.string() + ".");
    }
    // A socket file left by a process that ended would otherwise make listen fail.
    QLocalServer::removeServer(path);
    server_ = std::make_unique<QLocalServer>();
    // Has to be set before listen, because it takes effect when the socket is created.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path))
        return std::unexpected("Couldn't listen on " + socketPath.string() + ": " +
                               server_->errorString().toStdString());
    connect(server_.get(), &QLocalServer::newConnection, this, &ControlServer::accept);
    return {};
}

void ControlServer::accept()
{
    // Frees the waits that drop set aside. They are not destroyed there because their own callback
    // may still be running.
    retired_.clear();
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Pending sockets start as children of the QLocalServer; from here their lifetime follows
        // this object instead.
        socket->setParent(this);
        if (connections_.size() >= kMaxConnections) {
            // Answered at once and never read: a flood must not hold a slot each.
            const std::string line = encodeControlReply({false, kBusyText, std::nullopt});
            socket->write(line.data(), static_cast<qint64>(line.size()));
            socket->flush();
            // This socket never enters connections_, so drop will not free it. The connection is
            // made before disconnectFromServer because the signal can be emitted inside that call.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            continue;
        }
        // The entry must exist before the handlers below are attached, since they find their state
        // through it.
        connections_[socket].socket = socket;
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        connections_[socket].deadline = executor_.postDelayed(kRequestDeadline, [this, socket] {
            auto found = connections_.find(socket);
            if (found == connections_.end())
                return;
            // The task is already running, so its id is cleared before reply, which can lead
            // straight to drop and its cancel call.
            found->second.deadline.reset();
            if (!found->second.handled)
                reply(socket, {false, kTooSlowText, std::nullopt});
        });
        const auto uid = peerUser(*socket);
        // Another user's request is answered with the refusal once it has arrived (answering
        // before would leave the caller writing into a closed connection) and never read.
        connections_[socket].refused = !uid || *uid != allowedUser_;
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Data that arrived before readyRead was connected may bring no further signal, so it is
        // read here.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void ControlServer::readFrom(QLocalSocket* socket)
{
    auto found = connections_.find(socket);
    if (found == connections_.end() || found->second.handled)
        return;
    Connection& c = found->second;
    if (c.refused) {
        socket->readAll();
        reply(socket, {false, kAnotherUserText, std::nullopt});
        return;
    }
    const QByteArray bytes = socket->readAll();
    c.buffer.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const auto newline = c.buffer.find('\n');
    // A line may arrive in pieces, so the buffer grows until a newline is seen. Without one, 65536
    // bytes keep waiting and 65537 are refused; a complete line has its length checked by
    // parseControlRequest.
    if (newline == std::string::npos) {
        if (c.buffer.size() > kMaxControlLine)
            reply(socket, {false, "The request is too long.", std::nullopt});
        return;
    }
    // Bytes after the first newline are ignored, since later reads return early on this flag.
    c.handled = true;
    if (c.deadline) // the request is whole: only the wait for the application object is left
        executor_.cancel(*std::exchange(c.deadline, std::nullopt));
    auto request = parseControlRequest(std::string_view(c.buffer).substr(0, newline));
    if (!request) {
        reply(socket, {false, "Orvane couldn't read the request: " + request.error().message, std::nullopt});
        return;
    }
    // The callback holds its own copy of the request and reaches the connection through reply, so
    // it keeps no reference into connections_. A null model here becomes the not-ready reply.
    c.wait = std::make_unique<AppModelWait>(executor_, model_, [this, socket, r = *request](ControlModel* model) {
        if (!model)
            reply(socket, {false, kNotReadyText, std::nullopt});
        else
            reply(socket, answer(r, *model));
    });
}

std::size_t ControlServer::waitingCount() const
{
    std::size_t count = 0;
    for (const auto& [socket, c] : connections_)
        count += c.wait && !c.wait->finished() ? 1 : 0;
    return count;
}

ControlReply ControlServer::answer(const ControlRequest& request, ControlModel& model)
{
    if (const auto* items = std::get_if<ItemsRequest>(&request)) {
        auto list = items->text ? LibraryItemQuery::entities(model.libraryStore(), *items->text)
                                : LibraryItemQuery::suggestedEntities(model.libraryStore());
        return {true, "", std::move(list)};
    }
    const ControlIntent& intent = std::get<ControlIntent>(request);
    const bool standby = std::holds_alternative<GoToStandbyIntent>(intent);
    // Tested before perform, so during a lock-out the code does not reach the model. One lockout_
    // serves all connections, and reconnecting does not start a fresh one.
    if (standby) {
        if (auto refusal = lockout_.refusal())
            return {false, *refusal, std::nullopt};
    }
    const ActionResult result = perform(intent, model);
    // The short circuit keeps other commands out of the lock-out's record. For standby, both
    // success and refusal are recorded, and the log line is added when record returns true.
    if (standby && lockout_.record({result.has_value(), result ? *result : result.error().message}))
        model.addLog("Go to Standby locked for 5 minutes after 5 wrong setup codes (control socket)");
    if (result)
        return {true, *result, std::nullopt};
    return {false, result.error().message, std::nullopt};
}

void ControlServer::reply(QLocalSocket* socket, const ControlReply& answer)
{
    auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    found->second.handled = true;
    const std::string line = encodeControlReply(answer);
    socket->write(line.data(), static_cast<qint64>(line.size()));
    socket->flush();
    // Can emit disconnected at once and run drop, which erases the entry, so found must not be
    // used after this call.
    socket->disconnectFromServer();
    emit answered();
}

void ControlServer::drop(QLocalSocket* socket)
{
    auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    // A task left behind could later find a new socket at the same address and answer it too
    // early.
    if (found->second.deadline)
        executor_.cancel(*found->second.deadline);
    // The caller went away: a wait in progress ends without running anything.
    if (found->second.wait)
        found->second.wait->cancel();
    // The wait may be the one calling us (its reply closed the socket): it is freed later.
    if (found->second.wait)
        retired_.push_back(std::move(found->second.wait));
    // Erasing destroys the Connection, which is why the wait was moved out first. The socket
    // itself is deleted later because this runs from its own signal.
    connections_.erase(found);
    socket->deleteLater();
}

} // namespace orvane
