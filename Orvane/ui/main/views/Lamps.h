#pragma once
// The log's outcome capsule: the kit's LED coloured by meaning (white fine, amber needs a look,
// orange a problem). The check lamp is the kit's CheckLight. Main thread.

#include "Orvane/ui/main/LogRow.h"

#include <QWidget>

namespace orvane {

class OutcomePill : public QWidget {
public:
    OutcomePill(const QString& text, LogRow::Tone tone, QWidget* parent = nullptr);
    static QColor ledColor(LogRow::Tone tone);
    static QColor textColor(LogRow::Tone tone);
};

} // namespace orvane
