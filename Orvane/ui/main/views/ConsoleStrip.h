#pragma once
// The console strip inside the status header: state lamp, on-air light, status LEDs, LCD,
// level and margin meters and the keys GO, NEXT, HOLD, GO LIVE or GO TO STANDBY, MON and STOP.
// A plain view: every value comes in through setFields, every key calls an action. It takes the
// widest of its three layouts (full, compact, minimal) that fits its width. Each row is made
// once, when first needed (a wide window never makes the narrower ones); new fields change only
// the controls whose values differ, and each of those repaints its own rectangle. Every section
// keeps its width in every state, and the keys stand at the right edge, so that nothing moves
// when the show goes Live, is held or gets a second LCD line. Main thread.

#include "Orvane/ui/main/StatusHeaderModel.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;

namespace orvane {

class ConsoleKey;
class LCD;
class LED;
class LEDMeter;
class MarginMeter;
class OnAirLight;
class StateLamp;

class ConsoleStrip : public QWidget {
    Q_OBJECT
public:
    enum class Variant { full, compact, minimal };
    struct Actions {
        std::function<void()> go, next, toggleMonitor, goLive, goToStandby, stop, openLast;
        std::function<void(bool)> setHeld;
    };

    explicit ConsoleStrip(Actions actions, QWidget* parent = nullptr);
    // `last` is the LCD's second line as shown.
    void setFields(const StripFields& fields, std::optional<QString> last);
    // The program level alone (the meter follows it while something plays).
    void setMeterLevel(float db);
    // A fixed layout; none lets the strip choose by its width.
    void setForced(std::optional<Variant> variant);
    Variant variant() const { return shown_; }
    // The narrowest width at which that layout fits, its LCD at its ideal width (the minimal
    // row is shown, its LCD narrower, when none fits).
    int rowMinimumWidth(Variant variant) const;
    const StripFields& fields() const { return fields_; }
    // The key with that label in the row shown; null when it is not there.
    QAbstractButton* key(const QString& label) const;
    // The LCD of the row shown.
    LCD* lcd() const;
    // How many rows were made (each once, when first needed).
    int rowsMade() const { return rowsMade_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Another row is shown (the width changed enough).
    void variantChanged();

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        StateLamp* state = nullptr;
        OnAirLight* onAir = nullptr;
        LED* holdLED = nullptr;
        LED* hogLED = nullptr;
        LED* outputLED = nullptr;
        QWidget* readout = nullptr;
        QLabel* lcdTitle = nullptr;
        LCD* lcd = nullptr;
        LEDMeter* meter = nullptr;
        QWidget* marginSection = nullptr;
        MarginMeter* margin = nullptr;
        ConsoleKey* go = nullptr;
        ConsoleKey* next = nullptr;
        ConsoleKey* hold = nullptr;
        ConsoleKey* standby = nullptr;
        ConsoleKey* live = nullptr;
        QGraphicsOpacityEffect* liveFade = nullptr;
        ConsoleKey* mon = nullptr;
        ConsoleKey* stop = nullptr;
        QWidget* keysBox = nullptr;
        // The keys' box's least width without and with GO and NEXT (the labels never change).
        int keysRoom = 0;
        int sequenceKeysRoom = 0;
    };

    // The row of that layout, made the first time it is asked for.
    Row& row(Variant variant) const;
    Row buildRow(Variant variant);
    void apply(Row& row, Variant variant);
    void choose();

    Actions actions_;
    StripFields fields_;
    std::optional<QString> last_;
    std::optional<Variant> forced_;
    Variant shown_ = Variant::full;
    mutable Row rows_[3];
    mutable int rowsMade_ = 0;
};

} // namespace orvane
