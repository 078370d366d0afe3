#pragma once
// The control surface's socket: a local socket in a user-only folder of the runtime folder
// ("$XDG_RUNTIME_DIR/orvane/control"), answering one request per connection. A connection
// from another user's process is refused (the peer's uid, from the kernel). Each request
// waits for the application object, then runs its action; Go to Standby goes through the
// lock-out. A request must arrive whole within kRequestDeadline, and at most kMaxConnections
// are served at once (more are answered with a refusal and closed). Main thread.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/control/ControlModel.h"
#include "Orvane/control/ControlProtocol.h"
#include "Orvane/control/StandbyLockout.h"

#include <QObject>

#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

class QLocalServer;
class QLocalSocket;

namespace orvane {

class AppModelWait;

class ControlServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kAnotherUserText = "Access refused: this connection comes from another user.";
    static constexpr const char* kTooSlowText = "The request didn't arrive in time.";
    static constexpr const char* kBusyText = "Orvane is answering too many requests. Try again in a moment.";
    static constexpr Milliseconds kRequestDeadline{5000};
    static constexpr std::size_t kMaxConnections = 32;

    ControlServer(ModelProvider model, MainExecutor& executor, const Clock& clock, QObject* parent = nullptr);
    ~ControlServer() override;

    // "<runtime folder>/orvane/control".
    static std::filesystem::path defaultSocketPath();
    // Makes the socket's folder (0700, ours, not a link) and listens there, replacing a stale
    // socket but not one another process still serves. The error text when it cannot.
    std::expected<void, std::string> listen(const std::filesystem::path& socketPath = defaultSocketPath());

    // The user whose processes may connect; this process's user unless set.
    void setAllowedUser(uid_t uid) { allowedUser_ = uid; }

    // Requests read whole and waiting for the application object.
    std::size_t waitingCount() const;

    // The answer to one request once the application object is there (also for tests).
    ControlReply answer(const ControlRequest& request, ControlModel& model);

signals:
    // After each answer is written.
    void answered();

private:
    struct Connection {
        QLocalSocket* socket = nullptr;
        std::string buffer;
        std::unique_ptr<AppModelWait> wait;
        bool handled = false;
        bool refused = false;
        std::optional<TaskId> deadline;
    };
    void accept();
    void readFrom(QLocalSocket* socket);
    void reply(QLocalSocket* socket, const ControlReply& reply);
    void drop(QLocalSocket* socket);

    ModelProvider model_;
    MainExecutor& executor_;
    StandbyLockout lockout_;
    uid_t allowedUser_;
    std::unique_ptr<QLocalServer> server_;
    std::map<QLocalSocket*, Connection> connections_;
    std::vector<std::unique_ptr<AppModelWait>> retired_;
};

// Prepares the socket's folder: made 0700 when missing; refused when it is not a folder, is a
// link, or belongs to another user; its mode is set to 0700.
std::expected<void, std::string> prepareUserOnlyFolder(const std::filesystem::path& folder);

} // namespace orvane
