/*
 * Answers command lines from in-memory state. invoke() logs the arguments and picks the branch for
 * list, run or sign, while open() can add a name to the same installed list that list prints and
 * run looks up. The public methods share one mutex, so settings may change between calls from
 * another thread, and the getters return copies.
 */
#include "Orvane/platform/sim/SimulatedShortcutsTool.h"

#include <algorithm>

namespace orvane {

namespace {
ProcessResult finished(int code, std::string out = {}, std::string err = {})
{
    return ProcessResult{ProcessResult::End::finished, code, std::move(out), std::move(err), {}};
}
} // namespace

void SimulatedShortcutsTool::setExecutable(bool executable)
{
    std::lock_guard lock(mutex_);
    executable_ = executable;
}

void SimulatedShortcutsTool::setInstalled(std::vector<std::string> names)
{
    std::lock_guard lock(mutex_);
    installed_ = std::move(names);
}

std::vector<std::string> SimulatedShortcutsTool::installed() const
{
    std::lock_guard lock(mutex_);
    return installed_;
}

void SimulatedShortcutsTool::setListing(std::optional<std::string> text)
{
    std::lock_guard lock(mutex_);
    listing_ = std::move(text);
}

void SimulatedShortcutsTool::setRunFails(const std::string& name, bool fails)
{
    std::lock_guard lock(mutex_);
    if (fails)
        failingRuns_.insert(name);
    else
        failingRuns_.erase(name);
}

void SimulatedShortcutsTool::setSignMode(SignMode mode, std::string message)
{
    std::lock_guard lock(mutex_);
    signMode_ = mode;
    signMessage_ = std::move(message);
}

void SimulatedShortcutsTool::setOpeningAdds(bool adds)
{
    std::lock_guard lock(mutex_);
    openingAdds_ = adds;
}

std::vector<std::vector<std::string>> SimulatedShortcutsTool::invocations() const
{
    std::lock_guard lock(mutex_);
    return invocations_;
}

std::vector<std::filesystem::path> SimulatedShortcutsTool::opened() const
{
    std::lock_guard lock(mutex_);
    return opened_;
}

std::vector<std::string> SimulatedShortcutsTool::runs() const
{
    std::lock_guard lock(mutex_);
    return runs_;
}

bool SimulatedShortcutsTool::isExecutable() const
{
    std::lock_guard lock(mutex_);
    return executable_;
}

ProcessResult SimulatedShortcutsTool::invoke(const std::vector<std::string>& arguments)
{
    std::lock_guard lock(mutex_);
    // Logged before the checks, so a call that fails to start or has no subcommand still appears
    // in invocations().
    invocations_.push_back(arguments);
    if (!executable_)
        return ProcessResult{ProcessResult::End::failedToStart, -1, {}, {}, "No such file or directory"};
    if (arguments.empty())
        return finished(64, {}, "Error: missing subcommand\n");
    const std::string& command = arguments.front();
    if (command == "list") {
        // A set listing replaces the names entirely. Otherwise installed names A and B print as
        // "A\nB\n".
        if (listing_)
            return finished(0, *listing_);
        std::string out;
        for (const auto& name : installed_)
            out += name + "\n";
        return finished(0, out);
    }
    // Needs exactly one name; run with none or with extra arguments ends in the unknown-subcommand
    // answer, status 64.
    if (command == "run" && arguments.size() == 2) {
        const std::string& name = arguments[1];
        // Recorded before the lookup, so runs() also holds names that are not installed or are set
        // to fail.
        runs_.push_back(name);
        if (std::find(installed_.begin(), installed_.end(), name) == installed_.end())
            return finished(1, {}, "Error: The shortcut could not be found.\n");
        if (failingRuns_.contains(name))
            return finished(1, {}, "Error: The action could not run.\n");
        return finished(0);
    }
    if (command == "sign")
        return sign(arguments);
    return finished(64, {}, "Error: unknown subcommand\n");
}

// Called with mutex_ already held by invoke(). The mutex is not recursive, so locking it again
// here must not be added.
ProcessResult SimulatedShortcutsTool::sign(const std::vector<std::string>& arguments)
{
    std::filesystem::path input, output;
    // Stops one short of the end so that arguments[i + 1] exists: for sign --input a --output b, i
    // goes from 1 to 3. A trailing flag without a value is ignored, and the last of repeated flags
    // wins.
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--input")
            input = arguments[i + 1];
        if (arguments[i] == "--output")
            output = arguments[i + 1];
    }
    switch (signMode_) {
    case SignMode::failWithMessage:
        return finished(1, {}, signMessage_);
    case SignMode::exitZeroWithoutOutput:
        return finished(0);
    case SignMode::exitNonZeroSilently:
        return finished(3);
    case SignMode::copy:
        break;
    }
    std::error_code ec;
    // Without copy options, copy_file refuses an existing output, so signing twice to one path
    // fails the second time. The error_code overload turns file errors into status 1 instead of an
    // exception.
    if (input.empty() || output.empty() || !std::filesystem::copy_file(input, output, ec))
        return finished(1, {}, "Error: could not sign " + input.string() + "\n");
    return finished(0);
}

void SimulatedShortcutsTool::open(const std::filesystem::path& file)
{
    std::lock_guard lock(mutex_);
    opened_.push_back(file);
    // The file is recorded either way, but only the exact, case-sensitive extension adds a name:
    // Evening.shortcut adds "Evening", once.
    if (!openingAdds_ || file.extension() != ".shortcut")
        return;
    const std::string name = file.stem().string();
    if (std::find(installed_.begin(), installed_.end(), name) == installed_.end())
        installed_.push_back(name);
}

} // namespace orvane
