#pragma once
// The operator log: short diagnostic lines from the application object and every service
// ("Schedule live", "Mic off"), the newest 500 kept in memory and each one mirrored to the
// system log under the "console" category. Main thread.

#include "Orvane/base/Clock.h"

#include <QObject>
#include <QUuid>

#include <deque>
#include <string>

namespace orvane {

class AppLog : public QObject {
    Q_OBJECT

public:
    struct Line {
        QUuid id;
        TimePoint at;
        std::string text;
    };
    static constexpr std::size_t kCapacity = 500;

    explicit AppLog(const Clock& clock, QObject* parent = nullptr);

    void add(const std::string& text);
    const std::deque<Line>& lines() const { return lines_; }

signals:
    void linesChanged();

private:
    const Clock& clock_;
    std::deque<Line> lines_;
};

} // namespace orvane
