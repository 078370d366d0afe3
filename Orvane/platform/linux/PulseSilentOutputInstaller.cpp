/*
 * Carries out install and remove requests as pactl commands, run one at a time through the process
 * runner. Both actions start by listing the server's modules and unloading the null sinks that
 * bear this sink name; a remove ends there, while an install goes on to load one new sink. The
 * first command that does not succeed ends the sequence, and its result is what the caller
 * receives.
 */
#include "Orvane/platform/linux/PulseSilentOutputInstaller.h"

#include "Orvane/platform/ProcessRunner.h"

#include <sstream>

namespace orvane {
namespace {

PrivilegedOutcome outcomeOf(const ProcessResult& result)
{
    PrivilegedOutcome outcome;
    switch (result.end) {
    case ProcessResult::End::failedToStart:
        outcome.startError = result.errorText;
        break;
    case ProcessResult::End::finished:
        outcome.exitStatus = result.exitCode;
        outcome.standardError = result.standardError;
        break;
    // Neither ending gives a usable exit code, so -1 stands in and failed() sees a failure. What
    // the command printed is preferred as the message; the runner's text is used only when it
    // printed nothing, so a silent time-out under QtProcessRunner reads "pactl timed out".
    case ProcessResult::End::crashed:
    case ProcessResult::End::timedOut:
        outcome.exitStatus = -1;
        outcome.standardError = result.standardError.empty() ? "pactl " + result.errorText : result.standardError;
        break;
    }
    return outcome;
}

bool failed(const PrivilegedOutcome& outcome)
{
    return outcome.startError || outcome.exitStatus != 0;
}

} // namespace

PulseSilentOutputInstaller::PulseSilentOutputInstaller(ProcessRunner& runner, std::string sinkName,
                                                       std::string description, std::string pactl)
    : runner_(runner), sinkName_(std::move(sinkName)), description_(std::move(description)), pactl_(std::move(pactl))
{
}

std::vector<std::string> PulseSilentOutputInstaller::modulesOfSink(const std::string& listing,
                                                                   const std::string& sinkName)
{
    // Lines: index, module name, arguments, ... separated by tabs.
    std::vector<std::string> found;
    std::istringstream lines(listing);
    std::string line;
    const std::string wanted = "sink_name=" + sinkName;
    while (std::getline(lines, line)) {
        const auto firstTab = line.find('\t');
        if (firstTab == std::string::npos)
            continue;
        // Without a second tab the length worked out from npos is huge and substr stops at the
        // line's end, so a module listed without arguments still has its name compared.
        const auto secondTab = line.find('\t', firstTab + 1);
        if (line.substr(firstTab + 1, secondTab - firstTab - 1) != "module-null-sink")
            continue;
        const std::string arguments = secondTab == std::string::npos ? std::string() : line.substr(secondTab + 1);
        std::istringstream words(arguments);
        std::string word;
        // Whole words are compared: for the sink "out", a line with the fields 23,
        // module-null-sink and "sink_name=out rate=48000" gives 23, while "sink_name=out2" is
        // passed over.
        while (words >> word)
            if (word == wanted) {
                found.push_back(line.substr(0, firstTab));
                break;
            }
    }
    return found;
}

PrivilegedOutcome PulseSilentOutputInstaller::unloadAll()
{
    const auto listing = runner_.run({pactl_, "list", "short", "modules"}, kTimeout);
    if (!listing.succeeded())
        return outcomeOf(listing);
    for (const auto& index : modulesOfSink(listing.standardOutput, sinkName_)) {
        const auto unloaded = runner_.run({pactl_, "unload-module", index}, kTimeout);
        if (!unloaded.succeeded())
            return outcomeOf(unloaded);
    }
    return {};
}

PrivilegedOutcome PulseSilentOutputInstaller::run(const PrivilegedRequest& request)
{
    auto outcome = unloadAll();
    if (failed(outcome) || request.action == PrivilegedRequest::Action::remove)
        return outcome;
    // Module arguments: the value in single quotes, the description inside it in double quotes.
    std::string quoted;
    // These characters would end or escape the quoting built below, so they are dropped: Studio's
    // Out becomes Studios Out.
    for (char c : description_)
        if (c != '\'' && c != '"' && c != '\\')
            quoted.push_back(c);
    return outcomeOf(runner_.run({pactl_, "load-module", "module-null-sink", "sink_name=" + sinkName_,
                                  "sink_properties='device.description=\"" + quoted + "\"'"},
                                 kTimeout));
}

} // namespace orvane
