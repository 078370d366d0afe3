/*
 * Builds the shell commands that put the driver bundle in place or delete it, and runs them one at
 * a time away from the main thread. install() or an outside caller hands a command to run(), which
 * marks the job, wraps the command in a script and queues it. The worker turns the outcome into an
 * optional failure text and posts it to finish(), which clears the job and reports. The worker's
 * closure never touches job_ or lastError_, so they have no lock, and run() and install() belong
 * on the main thread.
 */
#include "Orvane/devices/SilentOutputInstaller.h"

#include "Orvane/base/MainExecutor.h"
#include "Orvane/base/Utf8.h"

#include <QFile>
#include <QThreadPool>
#include <QXmlStreamReader>

#include <regex>

namespace orvane {
namespace {

std::string trimmed(std::string_view text)
{
    constexpr std::string_view space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    // For "  ab " the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
    return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

} // namespace

std::string shellQuote(std::string_view text)
{
    // A POSIX shell takes everything between single quotes literally, so only the quote itself
    // needs work: close the string, add an escaped quote, open it again. The text it's becomes
    // 'it'\''s', and an empty text still gives one (empty) word.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::shared_ptr<SilentOutputInstaller>
SilentOutputInstaller::create(PrivilegedInstaller& privileged, MainExecutor& executor, Locations locations,
                              std::function<void(std::function<void()>)> runInBackground)
{
    // The constructor is private, which rules out make_shared here. Shared ownership is required,
    // because run() calls shared_from_this().
    return std::shared_ptr<SilentOutputInstaller>(
        new SilentOutputInstaller(privileged, executor, std::move(locations), std::move(runInBackground)));
}

SilentOutputInstaller::SilentOutputInstaller(PrivilegedInstaller& privileged, MainExecutor& executor,
                                             Locations locations,
                                             std::function<void(std::function<void()>)> runInBackground)
    : privileged_(privileged),
      executor_(executor),
      locations_(std::move(locations)),
      runInBackground_(std::move(runInBackground))
{
    if (!runInBackground_)
        runInBackground_ = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
}

SilentOutputInstaller::~SilentOutputInstaller() = default;

std::optional<std::filesystem::path> SilentOutputInstaller::resourceIn(const std::filesystem::path& folder)
{
    // With an error code passed in, a folder that can't be examined counts as having no bundle
    // instead of throwing.
    std::error_code error;
    auto bundle = folder / std::string(kBundleName);
    if (!std::filesystem::is_directory(bundle, error))
        return std::nullopt;
    return bundle;
}

std::optional<std::string> SilentOutputInstaller::bundleVersion(const std::filesystem::path& bundle)
{
    QFile file(QString::fromStdString((bundle / "Contents" / "Info.plist").string()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != u"plist")
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != u"dict")
        return std::nullopt;
    // The top dictionary: <key> elements, each followed by its value element.
    std::optional<std::string> version;
    // True while the last key read was CFBundleVersion, which makes the next element at this level
    // its value.
    bool wanted = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"key") {
            wanted = xml.readElementText() == u"CFBundleVersion";
            continue;
        }
        if (wanted) {
            // A later key of the same name replaces an earlier one, as a dictionary read would.
            if (xml.name() == u"string")
                version = xml.readElementText().toStdString();
            else {
                version.reset();
                xml.skipCurrentElement();
            }
            wanted = false;
            continue;
        }
        // Steps over the whole value of another key, nested dictionaries included, so a
        // CFBundleVersion deeper down is not taken for the top one.
        xml.skipCurrentElement();
    }
    // The loop also ends on malformed XML, so a version found before the break is discarded here.
    if (xml.hasError())
        return std::nullopt;
    return version;
}

bool SilentOutputInstaller::isOnDisk() const
{
    std::error_code error;
    return std::filesystem::exists(locations_.installed, error);
}

bool SilentOutputInstaller::needsUpdate() const
{
    if (!isOnDisk() || !locations_.resource)
        return false;
    // This compares optionals: two unreadable versions are equal and ask for no update, while one
    // readable and one unreadable differ and do.
    return bundleVersion(*locations_.resource) != bundleVersion(locations_.installed);
}

std::string SilentOutputInstaller::installCommand(const std::string& source, const std::string& destination)
{
    const std::string folder = std::filesystem::path(destination).parent_path().string();
    // Joined with &&, so the first failing step stops the rest and its status is what
    // failureText() sees. The old bundle goes first because ditto merges into an existing folder
    // and would keep leftover files. The audio server is restarted last, when the copy is complete
    // and its owner is set.
    return "/bin/mkdir -p " + shellQuote(folder) + " && /bin/rm -rf " + shellQuote(destination) +
        " && /usr/bin/ditto " + shellQuote(source) + " " + shellQuote(destination) +
        " && /usr/sbin/chown -R root:wheel " + shellQuote(destination) + " && /usr/bin/killall coreaudiod";
}

std::string SilentOutputInstaller::removeCommand() const
{
    return "/bin/rm -rf " + shellQuote(locations_.installed.string()) + " && /usr/bin/killall coreaudiod";
}

std::string SilentOutputInstaller::administratorScript(const std::string& command)
{
    // The command becomes a double-quoted AppleScript string, so backslashes and double quotes are
    // escaped on top of the shell quoting already in it: 'it'\''s' turns into 'it'\\''s', which
    // the script reads back as the original.
    std::string escaped;
    for (char c : command) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else
            escaped += c;
    }
    return "do shell script \"" + escaped + "\" with administrator privileges";
}

std::string SilentOutputInstaller::cleanError(std::string_view text)
{
    // Keeps what follows the marker and drops a number in brackets at the end: "0:9: execution
    // error: rm: denied (1)" becomes "rm: denied". If nothing is left, the fixed message stands
    // in, so the operator doesn't get a blank error.
    std::string result = trimmed(text);
    constexpr std::string_view marker = "execution error: ";
    if (const auto at = result.find(marker); at != std::string::npos)
        result = result.substr(at + marker.size());
    static const std::regex errorNumber(R"(\s*\(-?\d+\)$)");
    result = std::regex_replace(result, errorNumber, "");
    if (result.empty())
        return std::string(kNoMessageText);
    return result;
}

std::optional<std::string> SilentOutputInstaller::failureText(const PrivilegedOutcome& outcome)
{
    if (outcome.startError)
        return *outcome.startError;
    if (outcome.exitStatus == 0)
        return std::nullopt;
    // Output that isn't UTF-8 is treated as empty, which leads cleanError() to its fixed message.
    const std::string standardError = validUtf8(outcome.standardError) ? outcome.standardError : std::string();
    if (standardError.find("-128") != std::string::npos)
        return std::string(kCancelledText);
    return cleanError(standardError);
}

void SilentOutputInstaller::install()
{
    // Checked before a command is built, since that command deletes the installed copy before it
    // copies the new one.
    if (!locations_.resource) {
        setLastError(std::string(kMissingDriverText));
        return;
    }
    run(Job::installing, installCommand(locations_.resource->string(), locations_.installed.string()));
}

void SilentOutputInstaller::run(Job job, const std::string& command)
{
    if (job_)
        return;
    // Set before the work is queued, so a request made from a jobChanged slot already finds a job
    // and is dropped.
    job_ = job;
    emit jobChanged();
    setLastError(std::nullopt);

    PrivilegedRequest request;
    request.action = job == Job::installing ? PrivilegedRequest::Action::install : PrivilegedRequest::Action::remove;
    request.command = command;
    request.script = administratorScript(command);
    runInBackground_([self = shared_from_this(), job, request = std::move(request)]() mutable {
        auto failure = failureText(self->privileged_.run(request));
        // The last reference may be this one: it goes to the main thread with the result.
        auto& executor = self->executor_;
        // Building this closure leaves the worker's self empty, so nothing may be read through it
        // from here on.
        executor.post([self = std::move(self), job, failure = std::move(failure)]() mutable {
            self->finish(job, std::move(failure));
        });
    });
}

void SilentOutputInstaller::finish(Job job, std::optional<std::string> failure)
{
    // The job is cleared before the error is set, so listeners to lastErrorChanged already see the
    // installer idle.
    job_.reset();
    emit jobChanged();
    if (failure) {
        setLastError(failure);
        emitLog("Silent Output " + std::string(job == Job::installing ? "install" : "removal") +
                " failed: " + *failure);
    } else {
        emitLog(job == Job::installing ? "Silent Output installed" : "Silent Output removed");
    }
}

void SilentOutputInstaller::setLastError(std::optional<std::string> error)
{
    // An unchanged value sends no signal, so starting a job with no earlier error emits jobChanged
    // alone.
    if (lastError_ == error)
        return;
    lastError_ = std::move(error);
    emit lastErrorChanged();
}

void SilentOutputInstaller::emitLog(const std::string& line)
{
    if (log)
        log(line);
}

} // namespace orvane
