#pragma once
// The console strip inside the status header: state lamp, on-air light, status LEDs, LCD,
// level and margin meters and the keys GO, NEXT, HOLD, GO LIVE or GO TO STANDBY, MON and STOP.
// A plain view: every value comes in through setFields, every key calls an action. It takes the
// widest of its three layouts (full, compact, minimal) that fits its width. Main thread.

#include "Orvane/ui/main/StatusHeaderModel.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace orvane {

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
    // A fixed layout; none lets the strip choose by its width.
    void setForced(std::optional<Variant> variant);
    Variant variant() const { return shown_; }
    // The narrowest width at which that layout fits.
    int rowMinimumWidth(Variant variant) const;
    const StripFields& fields() const { return fields_; }
    // The key with that label in the row shown; null when it is not there.
    QAbstractButton* key(const QString& label) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildRow(Variant variant);
    void rebuild();
    void choose();

    Actions actions_;
    StripFields fields_;
    std::optional<QString> last_;
    std::optional<Variant> forced_;
    Variant shown_ = Variant::full;
    QWidget* rows_[3] = {nullptr, nullptr, nullptr};
};

} // namespace orvane
