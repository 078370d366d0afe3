#pragma once
// Installs, updates and removes the silent output driver: each is one shell command run with
// administrator rights on a worker, after which the audio server restarts and the silent
// output device comes or goes (the device monitor sees that; the installer never looks).
// Progress shows in `job` and `lastError`, on the main thread; log lines go to `log`.
//
// Made through create() and held by a shared pointer: a running job holds one too, so it
// finishes (and logs) even when its owner lets go first. The privileged installer and the
// executor it is given outlive every job (the application object owns them).

#include "Orvane/platform/PrivilegedInstaller.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

class MainExecutor;

// The text as one word for a POSIX shell: in single quotes, each single quote written as '\''.
std::string shellQuote(std::string_view text);

class SilentOutputInstaller : public QObject, public std::enable_shared_from_this<SilentOutputInstaller> {
    Q_OBJECT
    Q_PROPERTY(std::optional<orvane::SilentOutputInstaller::Job> job READ job NOTIFY jobChanged)
    Q_PROPERTY(std::optional<std::string> lastError READ lastError NOTIFY lastErrorChanged)

public:
    enum class Job { installing, removing };
    Q_ENUM(Job)

    static constexpr std::string_view kInstalledPath = "/Library/Audio/Plug-Ins/HAL/OrvaneSilentOutput.driver";
    static constexpr std::string_view kBundleName = "OrvaneSilentOutput.driver";
    static constexpr std::string_view kMissingDriverText =
        "The Silent Output driver is missing from this copy of the app.";
    static constexpr std::string_view kCancelledText = "Cancelled.";
    static constexpr std::string_view kNoMessageText = "It didn't finish. Try again, or restart this computer.";

    struct Locations {
        std::filesystem::path installed = std::filesystem::path(kInstalledPath);
        // The copy the application carries; none when it lacks one.
        std::optional<std::filesystem::path> resource;
    };

    // `executor` brings results back to the main thread; `runInBackground` defaults to the
    // global thread pool.
    static std::shared_ptr<SilentOutputInstaller>
    create(PrivilegedInstaller& privileged, MainExecutor& executor, Locations locations,
           std::function<void(std::function<void()>)> runInBackground = {});
    ~SilentOutputInstaller() override;

    const std::optional<Job>& job() const { return job_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    const Locations& locations() const { return locations_; }
    // Where log lines go; dropped while unset.
    std::function<void(const std::string&)> log;

    // The bundle named kBundleName in this folder, when there is one.
    static std::optional<std::filesystem::path> resourceIn(const std::filesystem::path& folder);
    // "CFBundleVersion" of the bundle's Contents/Info.plist (XML form); none when the file is
    // not a dictionary or the value is missing or not text.
    static std::optional<std::string> bundleVersion(const std::filesystem::path& bundle);

    // Something exists at the installed location.
    bool isOnDisk() const;
    // The installed copy is from another build than the application's (false when either is
    // missing). Reads both property lists on every call.
    bool needsUpdate() const;

    // Installs, updates or installs again from the application's copy.
    void install();
    // Starts the job unless one is running; a request made meanwhile is dropped.
    void run(Job job, const std::string& command);

    static std::string installCommand(const std::string& source, const std::string& destination);
    std::string removeCommand() const;
    // The command inside a script string that runs it with administrator rights.
    static std::string administratorScript(const std::string& command);
    // None on success, otherwise the text for the operator.
    static std::optional<std::string> failureText(const PrivilegedOutcome& outcome);
    static std::string cleanError(std::string_view text);

signals:
    void jobChanged();
    void lastErrorChanged();

private:
    SilentOutputInstaller(PrivilegedInstaller& privileged, MainExecutor& executor, Locations locations,
                          std::function<void(std::function<void()>)> runInBackground);
    void finish(Job job, std::optional<std::string> failure);
    void setLastError(std::optional<std::string> error);
    void emitLog(const std::string& line);

    PrivilegedInstaller& privileged_;
    MainExecutor& executor_;
    Locations locations_;
    std::function<void(std::function<void()>)> runInBackground_;
    std::optional<Job> job_;
    std::optional<std::string> lastError_;
};

} // namespace orvane
