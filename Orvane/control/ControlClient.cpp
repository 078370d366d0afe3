/*
 * Runs one command from arguments to exit code: controlRequestFor() builds the request,
 * runControlClient() sends it as one line of JSON and prints the parsed reply. The transport and
 * the pause come in through ControlExchange, so the retry loop itself touches no socket;
 * socketExchange() supplies the blocking version. Only failures to connect are retried, because a
 * server that accepted the line may already have acted on it.
 */
#include "Orvane/control/ControlClient.h"

#include "Orvane/control/AppModelWait.h"
#include "Orvane/control/ControlServer.h"

#include <QLocalSocket>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane {

std::expected<ControlRequest, std::string> controlRequestFor(const std::vector<std::string>& args)
{
    if (args.empty())
        return std::unexpected("No command given.");
    const std::string& c = args[0];
    const std::size_t rest = args.size() - 1;
    // Each command is matched together with its argument count, so a known command with a wrong
    // count, such as "stop-all now", falls through to the error at the end.
    auto noMore = [&](std::size_t allowed) { return rest <= allowed; };
    if (c == "play-button" && rest == 1) {
        int n = 0;
        const auto& a = args[1];
        // The whole argument must be digits with an optional minus sign: "7" passes, while "7x"
        // stops early at the x and "" or "+7" fails to parse. The range is not checked here, so 12
        // is still sent.
        const auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), n);
        if (ec != std::errc() || end != a.data() + a.size())
            return std::unexpected("The button must be a whole number: " + a);
        return ControlIntent{PlayQuickBoardButtonIntent{n}};
    }
    if (c == "play" && (rest == 1 || rest == 2)) {
        const auto id = json::parseUuid(args[1]);
        if (!id)
            return std::unexpected("Not an item id: " + args[1]);
        // Without a title the id's own text stands in for it.
        return ControlIntent{PlayAnnouncementIntent{{*id, rest == 2 ? args[2] : args[1], false}}};
    }
    if (c == "items" && noMore(1))
        return ItemsRequest{rest == 1 ? std::optional(args[1]) : std::nullopt};
    if (c == "stop-all" && noMore(0))
        return ControlIntent{StopAllIntent{}};
    if (c == "hold" && noMore(0))
        return ControlIntent{HoldScheduleIntent{}};
    if (c == "resume" && noMore(0))
        return ControlIntent{ResumeScheduleIntent{}};
    if (c == "go-live" && noMore(0))
        return ControlIntent{GoLiveIntent{}};
    if (c == "standby" && rest == 0)
        return ControlIntent{GoToStandbyIntent{}};
    if (c == "standby" && rest == 2 && args[1] == "--code")
        return ControlIntent{GoToStandbyIntent{args[2]}};
    return std::unexpected("Unknown command or wrong arguments: " + c);
}

int runControlClient(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const ControlExchange& exchange)
{
    const auto request = controlRequestFor(args);
    if (!request) {
        err << request.error() << "\n" << kControlUsage;
        return 2;
    }
    const std::string line = json::dumpCompact(encodeControlRequest(*request)).value_or("{}") + "\n";
    // Starting as a failure is what lets the loop make its first attempt.
    std::expected<std::string, ControlExchange::Failure> answer = std::unexpected(ControlExchange::Failure::noServer);
    // The pause follows each failed attempt, the last one included, so 100 failures add up to 10 s
    // of pauses besides the time spent connecting. An empty answer counts as an answer and ends
    // the loop.
    for (int attempt = 1; attempt <= AppModelWait::kTries && !answer; ++attempt) {
        answer = exchange.send(line);
        // Waiting would not change the permissions, so this failure skips the remaining attempts.
        if (!answer && answer.error() == ControlExchange::Failure::accessRefused) {
            err << kControlAccessRefusedText << "\n";
            return 1;
        }
        if (!answer)
            exchange.sleep(AppModelWait::kPause);
    }
    if (!answer) {
        err << kNotReadyText << "\n";
        return 1;
    }
    const auto reply = parseControlReply(*answer);
    if (!reply) {
        err << "Orvane gave no answer.\n";
        return 1;
    }
    if (!reply->ok) {
        err << reply->message << "\n";
        return 1;
    }
    // Fields are separated by tabs, one item to a line, with the title last.
    if (reply->items) {
        for (const auto& e : *reply->items)
            out << json::uuidText(e.id) << "\t" << e.subtitle() << "\t" << e.title << "\n";
    } else {
        out << reply->message << "\n";
    }
    return 0;
}

namespace {

// Why nothing answers at `path`: a socket this user may not reach (a folder on the way or the
// socket itself belongs to another user) or no server there.
ControlExchange::Failure unreachable(const std::filesystem::path& path)
{
    // A plain connect is made for its errno, which tells a permission error from an absent server.
    // If it happens to succeed now, the result is still noServer and the caller tries again.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return ControlExchange::Failure::noServer;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most one byte less than the field leaves its last zeroed byte as the terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // errno is read only after a failed connect and before close(), which could overwrite it.
    const bool refused = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
        (errno == EACCES || errno == EPERM);
    ::close(fd);
    return refused ? ControlExchange::Failure::accessRefused : ControlExchange::Failure::noServer;
}

} // namespace

std::filesystem::path clientSocketPath()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::filesystem::path(runtime) / "orvane" / "control";
    return ControlServer::defaultSocketPath();
}

ControlExchange socketExchange(const std::filesystem::path& socketPath)
{
    ControlExchange exchange;
    const QString path = QString::fromStdString(socketPath.string());
    // The path is captured by value because the exchange outlives this call, and each line gets a
    // connection of its own.
    exchange.send = [path](const std::string& line) -> std::expected<std::string, ControlExchange::Failure> {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(1000))
            return std::unexpected(unreachable(std::filesystem::path(path.toStdString())));
        socket.write(line.data(), static_cast<qint64>(line.size()));
        socket.flush();
        QByteArray answer;
        // The server may wait up to 10 s for the application object before it answers.
        while (!answer.contains('\n') && answer.size() <= static_cast<qsizetype>(kMaxControlLine * 16)) {
            // Bytes already buffered are taken first, since waiting for new ones could block
            // although the answer is there. A timeout or a closed connection ends the reading.
            if (!socket.bytesAvailable() && !socket.waitForReadyRead(30000))
                break;
            answer += socket.readAll();
        }
        const auto newline = answer.indexOf('\n');
        // An answer cut off before its newline is returned as empty, not in part, and anything
        // after the first newline is dropped.
        return newline < 0 ? std::string() : answer.left(newline).toStdString();
    };
    exchange.sleep = [](Milliseconds pause) { std::this_thread::sleep_for(pause); };
    return exchange;
}

} // namespace orvane
