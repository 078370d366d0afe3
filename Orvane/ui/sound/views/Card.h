#pragma once
// The framed group of the output settings pages: its children stacked 12 pt apart, leading-
// aligned, 18 pt inside a console well with 16 pt corners, stretched to the width it is offered.
// Main thread.

#include "Orvane/ui/kit/ConsoleWell.h"

class QLayout;
class QVBoxLayout;

namespace orvane {

class Card : public ConsoleWell {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);
    void add(QWidget* child);
    void add(QLayout* row);

private:
    QVBoxLayout* column_;
};

} // namespace orvane
