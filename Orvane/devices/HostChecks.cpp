/*
 * Collects facts about the host from its power sources and its sleep settings, which arrive as
 * text. read puts both together into one HostChecks, leaving a fact at its default when its source
 * has no usable answer; readInBackground runs read on a worker and posts the result to the
 * context's event loop. The other functions keep no state: parsePmset and readInteger turn tool
 * output into settings and numbers, and runTool fetches such output.
 */
#include "Orvane/devices/HostChecks.h"

#include "Orvane/base/Utf8.h"
#include "Orvane/platform/HostSleepSettings.h"
#include "Orvane/platform/PowerSources.h"
#include "Orvane/platform/ProcessRunner.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <charconv>

namespace orvane {

std::optional<std::int64_t> HostChecks::readInteger(std::string_view text)
{
    std::string_view digits = text;
    // One sign is dropped, so "+-5" still has its '-' at the digit test and is refused, and a lone
    // "-" is left empty.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    // from_chars takes a '-' itself but no '+'.
    const std::string_view number = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    // Only digits and a leading '-' get this far, so an error means overflow:
    // "9223372036854775808", one past the largest value, gives none.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

std::map<std::string, std::string> HostChecks::parsePmset(std::string_view text)
{
    std::map<std::string, std::string> settings;
    std::size_t start = 0;
    // With "<=", start may equal the size; that gives an empty line, which is skipped, and the
    // next start ends the loop.
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.front() != ' ')
            continue;

        std::vector<std::string_view> pieces;
        for (std::size_t i = 0; i < line.size();) {
            const auto next = line.find(' ', i);
            const auto stop = next == std::string_view::npos ? line.size() : next;
            if (stop > i)
                pieces.push_back(line.substr(i, stop - i));
            i = stop + 1;
        }
        if (pieces.size() < 2)
            continue;
        std::size_t number = 0;
        // " sleep 10 (held by x)" gives "sleep" -> "10" and drops the rest. A line that starts
        // with a number has no name, and one without a number has no value; both are skipped.
        while (number < pieces.size() && !readInteger(pieces[number]))
            ++number;
        if (number == 0 || number == pieces.size())
            continue;
        std::string key;
        for (std::size_t i = 0; i < number; ++i) {
            if (i)
                key += ' ';
            key += pieces[i];
        }
        // A name listed twice keeps its later value.
        settings[key] = std::string(pieces[number]);
    }
    return settings;
}

bool HostChecks::hasInternalBattery(PowerSources& power)
{
    const auto types = power.sourceTypes();
    if (!types)
        return false;
    for (const auto& type : *types)
        if (type && *type == PowerSources::internalBatteryType)
            return true;
    return false;
}

std::optional<std::string> HostChecks::runTool(ProcessRunner& runner, const std::string& path,
                                               const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = runner.run(argv, std::chrono::seconds(30));
    if (result.end == ProcessResult::End::failedToStart)
        return std::nullopt;
    if (!validUtf8(result.standardOutput))
        return std::nullopt;
    return result.standardOutput;
}

HostChecks HostChecks::read(PowerSources& power, HostSleepSettings& sleep)
{
    const auto settings = sleep.settings();
    HostChecks checks;
    checks.isLaptop = hasInternalBattery(power);
    if (auto it = settings.find("sleep"); it != settings.end())
        checks.systemSleepMinutes = readInteger(it->second);
    // Text other than "1" gives false; a missing setting stays none.
    if (auto it = settings.find("autorestart"); it != settings.end())
        checks.autoRestart = it->second == "1";
    return checks;
}

void HostChecks::readInBackground(PowerSources& power, HostSleepSettings& sleep, QObject* context,
                                  std::function<void(HostChecks)> done,
                                  std::function<void(std::function<void()>)> runInBackground)
{
    if (!runInBackground)
        runInBackground = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
    // power and sleep are captured by reference, so both must outlive the worker's run.
    runInBackground([&power, &sleep, receiver = QPointer<QObject>(context), done = std::move(done)]() mutable {
        HostChecks checks = read(power, sleep);
        if (!receiver)
            return;
        QMetaObject::invokeMethod(
            receiver.data(), [done = std::move(done), checks] { done(checks); }, Qt::QueuedConnection);
    });
}

} // namespace orvane
