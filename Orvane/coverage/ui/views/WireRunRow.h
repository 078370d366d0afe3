#pragma once
// The editor row of one wire run in the inspector: zone, gauge, drop allowance at each pole and
// the future flag, written straight to the run (no undo step), and a Delete Wire Run button.
// Every change runs `onChange` (the inspector saves and recomputes there). Main thread.

#include "Orvane/coverage/model/CoverageRelations.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orvane {

class WireRunRow final : public QWidget {
    Q_OBJECT
public:
    WireRunRow(ModelContext& context, Live<WireRun> run, std::function<void()> onChange, std::function<void()> onDelete,
               QWidget* parent = nullptr);

    QLineEdit* zoneField() const { return zone_; }
    QComboBox* gaugePicker() const { return gauge_; }
    QSpinBox* dropStepper() const { return drop_; }
    QCheckBox* futureToggle() const { return future_; }
    QPushButton* deleteButton() const { return delete_; }

private:
    template <typename F> void write(F&& change);
    void showDrop();

    ModelContext& context_;
    Live<WireRun> run_;
    std::function<void()> onChange_;
    QLineEdit* zone_ = nullptr;
    QComboBox* gauge_ = nullptr;
    QSpinBox* drop_ = nullptr;
    QCheckBox* future_ = nullptr;
    QPushButton* delete_ = nullptr;
};

} // namespace orvane
