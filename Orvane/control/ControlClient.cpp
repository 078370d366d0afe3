#include "Orvane/control/ControlClient.h"

#include "Orvane/control/AppModelWait.h"

#include <QLocalSocket>

#include <charconv>
#include <ostream>
#include <thread>

namespace orvane {

std::expected<ControlRequest, std::string> controlRequestFor(const std::vector<std::string>& args)
{
    if (args.empty())
        return std::unexpected("No command given.");
    const std::string& c = args[0];
    const std::size_t rest = args.size() - 1;
    auto noMore = [&](std::size_t allowed) { return rest <= allowed; };
    if (c == "play-button" && rest == 1) {
        int n = 0;
        const auto& a = args[1];
        const auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), n);
        if (ec != std::errc() || end != a.data() + a.size())
            return std::unexpected("The button must be a whole number: " + a);
        return ControlIntent{PlayQuickBoardButtonIntent{n}};
    }
    if (c == "play" && (rest == 1 || rest == 2)) {
        const auto id = json::parseUuid(args[1]);
        if (!id)
            return std::unexpected("Not an item id: " + args[1]);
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
    std::optional<std::string> answer;
    for (int attempt = 1; attempt <= AppModelWait::kTries && !answer; ++attempt) {
        answer = exchange.send(line);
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
    if (reply->items) {
        for (const auto& e : *reply->items)
            out << json::uuidText(e.id) << "\t" << e.subtitle() << "\t" << e.title << "\n";
    } else {
        out << reply->message << "\n";
    }
    return 0;
}

ControlExchange socketExchange(const std::filesystem::path& socketPath)
{
    ControlExchange exchange;
    const QString path = QString::fromStdString(socketPath.string());
    exchange.send = [path](const std::string& line) -> std::optional<std::string> {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(1000))
            return std::nullopt;
        socket.write(line.data(), static_cast<qint64>(line.size()));
        socket.flush();
        QByteArray answer;
        // The server may wait up to 10 s for the application object before it answers.
        while (!answer.contains('\n') && answer.size() <= static_cast<qsizetype>(kMaxControlLine * 16)) {
            if (!socket.bytesAvailable() && !socket.waitForReadyRead(30000))
                break;
            answer += socket.readAll();
        }
        const auto newline = answer.indexOf('\n');
        return newline < 0 ? std::string() : answer.left(newline).toStdString();
    };
    exchange.sleep = [](Milliseconds pause) { std::this_thread::sleep_for(pause); };
    return exchange;
}

} // namespace orvane
