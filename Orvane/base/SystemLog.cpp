/*
 * Diagnostic lines go either to an installed sink or, when none is set, to Qt's info output,
 * chosen per call under one mutex.
 */
#include "Orvane/base/SystemLog.h"

#include <QDebug>
#include <QLoggingCategory>

#include <mutex>

namespace orvane {
namespace {

std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}

SystemLogSink& sink()
{
    static SystemLogSink s;
    return s;
}

Q_LOGGING_CATEGORY(orvaneLog, "orvane")

} // namespace

void systemLog(std::string_view category, std::string_view text)
{
    {
        // The lock is held while the sink runs, so a sink must not call systemLog or
        // setSystemLogSink itself.
        std::lock_guard lock(sinkMutex());
        if (sink()) {
            sink()(category, text);
            return;
        }
    }
    qCInfo(orvaneLog).noquote() << QString::fromUtf8(category.data(), qsizetype(category.size())) << ":"
                                << QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void setSystemLogSink(SystemLogSink s)
{
    std::lock_guard lock(sinkMutex());
    sink() = std::move(s);
}

} // namespace orvane
