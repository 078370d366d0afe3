#pragma once
// The console's small lamps: Screw, LED (with an optional engraved label), OnAirLight and the
// Standby / Live StateLamp. Views without state of their own or input; each repaints itself only
// when a value it shows changes, and names itself to accessibility. Main thread.

#include <QColor>
#include <QWidget>

#include <optional>

namespace orvane {

class Screw : public QWidget {
    Q_OBJECT
public:
    explicit Screw(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {9, 9}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

class LED : public QWidget {
    Q_OBJECT
public:
    LED(QColor color, bool on, std::optional<QString> label = std::nullopt, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    // The label as shown: upper case.
    QString shownLabel() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
    bool on_;
    std::optional<QString> label_;
};

// The text lamps share their padding (12 by 7) and their 13-point heavy lettering.
class OnAirLight : public QWidget {
    Q_OBJECT
public:
    OnAirLight(bool on, QString text, QWidget* parent = nullptr);
    void setState(bool on, const QString& text);
    // "Now Playing" for "NOW PLAYING" when on; "Nothing playing" when off.
    static QString accessibleLabel(bool on, const QString& text);
    // The size of the lamp with that text.
    static QSize sizeFor(const QString& text);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool on_;
    QString text_;
};

// Keeps one size, its widest text's, in every state.
class StateLamp : public QWidget {
    Q_OBJECT
public:
    StateLamp(bool live, bool held, QWidget* parent = nullptr);
    void setState(bool live, bool held);
    static QString lampText(bool live, bool held);
    static QString accessibleLabel(bool live, bool held);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool live_;
    bool held_;
};

} // namespace orvane
