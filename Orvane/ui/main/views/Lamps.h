#pragma once
// The log's outcome capsule and the check lamp: the kit's LED coloured by meaning (white fine,
// amber needs a look, orange a problem). Main thread.

#include "Orvane/base/IsolationCheck.h"
#include "Orvane/ui/main/LogRow.h"

#include <QWidget>

namespace orvane {

class OutcomePill : public QWidget {
public:
    OutcomePill(const QString& text, LogRow::Tone tone, QWidget* parent = nullptr);
    static QColor ledColor(LogRow::Tone tone);
    static QColor textColor(LogRow::Tone tone);
};

// A 16-point lamp in the colour of a check status.
class CheckLight : public QWidget {
public:
    explicit CheckLight(IsolationCheck::Status status, QWidget* parent = nullptr);
    static QColor color(IsolationCheck::Status status);
};

} // namespace orvane
