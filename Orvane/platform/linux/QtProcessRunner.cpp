#include "Orvane/platform/linux/QtProcessRunner.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <algorithm>

#include <signal.h>
#include <unistd.h>

namespace orvane {

namespace {

// Kills the child's whole process group (it leads one of its own) and reaps the child; the
// group's other members are reaped by whoever inherits them.
void killGroup(QProcess& process)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
    process.waitForFinished(5000);
}

} // namespace

ProcessResult QtProcessRunner::run(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                                   const ProcessOptions& options)
{
    ProcessResult result;
    if (argv.empty()) {
        result.errorText = "no program given";
        return result;
    }
    QStringList arguments;
    for (std::size_t i = 1; i < argv.size(); ++i)
        arguments << QString::fromStdString(argv[i]);

    QProcess process;
    process.setProgram(QString::fromStdString(argv.front()));
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (options.discardStandardOutput)
        process.setStandardOutputFile(QProcess::nullDevice());
    if (!options.workingDirectory.empty())
        process.setWorkingDirectory(QString::fromStdString(options.workingDirectory.string()));
    // Runs in the child between fork and exec: the child leads a new process group.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(int(std::clamp<std::int64_t>(timeout.count(), 1, 30000)))) {
        result.errorText = process.errorString().toStdString();
        killGroup(process);
        return result;
    }

    auto drain = [&] {
        result.standardOutput += process.readAllStandardOutput().toStdString();
        result.standardError += process.readAllStandardError().toStdString();
    };
    QElapsedTimer clock;
    clock.start();
    bool finished = false;
    while (!finished) {
        const std::int64_t left = timeout.count() - clock.elapsed();
        if (left <= 0)
            break;
        // Short waits: the pipes are emptied into our buffers between them.
        finished =
            process.waitForFinished(int(std::min<std::int64_t>(left, 50))) || process.state() == QProcess::NotRunning;
        drain();
    }
    if (!finished) {
        killGroup(process);
        drain();
        result.end = ProcessResult::End::timedOut;
        result.errorText = "timed out";
        return result;
    }
    drain();
    if (process.exitStatus() == QProcess::CrashExit) {
        result.end = ProcessResult::End::crashed;
        result.errorText = process.errorString().toStdString();
        return result;
    }
    result.end = ProcessResult::End::finished;
    result.exitCode = process.exitCode();
    return result;
}

} // namespace orvane
