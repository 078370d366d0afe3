#pragma once
// One pad of the Quick Board: slot number, icon, title and subtitle on a glowing plate that turns
// red while its item plays, with a progress ring around its edge. It has no action of its own:
// as a button, the whole rounded pad is its hit area and the caller connects clicked. Main thread.

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace orvane {

struct ConsolePadState {
    long long slot = 1;
    std::optional<QString> title; // absent: an empty slot
    QString icon;                 // a symbol name, shown when assigned
    QColor color;
    bool playing = false;
    double progress = 0; // 0 to 1, drawn only while playing
    QString subtitle;
    bool compact = false;
    bool operator==(const ConsolePadState&) const = default;
};

class ConsolePad : public QAbstractButton {
    Q_OBJECT
public:
    explicit ConsolePad(ConsolePadState state, QWidget* parent = nullptr);
    void setState(const ConsolePadState& state);
    const ConsolePadState& state() const { return state_; }

    // The texts as drawn.
    static QString slotText(long long slot);
    static QString emptyText(bool compact);
    // The colour the pad glows in: system red while playing, else its colour.
    QColor baseColor() const;
    // The outer glow's opacity and radius (0 opacity: none).
    double glowOpacity() const;
    double glowRadius() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QRectF plateRect() const;
    void nameForAccessibility();
    ConsolePadState state_;
};

} // namespace orvane
