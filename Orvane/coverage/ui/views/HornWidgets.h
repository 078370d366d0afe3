#pragma once
// One horn's widgets: the tap menu button, the pole card's horn row and the inspector's horn
// card. Thin: each control calls HornControls. Main thread.

#include "Orvane/coverage/ui/HornControls.h"

#include <QFrame>
#include <QToolButton>

#include <functional>

class QLineEdit;

namespace orvane {

// "15 W" with a menu of the horn's taps.
class TapMenuButton final : public QToolButton {
    Q_OBJECT
public:
    TapMenuButton(HornControls controls, QWidget* parent = nullptr);
};

// A frame drawn selected (amber fill, outline and leading bar) or plain; a click selects.
class SelectableFrame : public QFrame {
    Q_OBJECT
public:
    SelectableFrame(bool selected, double fillOpacity, bool outlined, QWidget* parent = nullptr);
    std::function<void()> onSelect;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    bool selected_;
    double fillOpacity_;
    bool outlined_;
};

class PoleHornRow final : public SelectableFrame {
    Q_OBJECT
public:
    PoleHornRow(CoveragePageModel& page, Live<Horn> horn, bool selected, std::function<void()> deleteHorn,
                QWidget* parent = nullptr);
    QLineEdit* aimField() const { return aim_; }

private:
    HornControls controls_;
    QLineEdit* aim_;
};

class HornCardWidget final : public SelectableFrame {
    Q_OBJECT
public:
    HornCardWidget(CoveragePageModel& page, Live<Horn> horn, bool selected, QWidget* parent = nullptr);
};

} // namespace orvane
