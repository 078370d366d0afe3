#include "Orvane/app/AppLog.h"

#include "Orvane/base/SystemLog.h"

namespace orvane {

AppLog::AppLog(const Clock& clock, QObject* parent) : QObject(parent), clock_(clock)
{
}

void AppLog::add(const std::string& text)
{
    // The text is passed as data, never as a format: a "%" in it arrives unchanged.
    systemLog("console", text);
    lines_.push_back(Line{QUuid::createUuid(), clock_.now(), text});
    while (lines_.size() > kCapacity)
        lines_.pop_front();
    emit linesChanged();
}

} // namespace orvane
