#pragma once
// The amber LCD of the console strip: a first line of text and an optional second line that is
// a button (the last announcement; a click anywhere on its width runs onSecond). A new text
// repaints only the line that changed; with room kept for the second line the LCD has one
// height with or without it. Main thread.

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvane {

class LCDSecondLine;

class LCD : public QWidget {
    Q_OBJECT
public:
    LCD(QString text, std::optional<QString> second, std::function<void()> onSecond, QWidget* parent = nullptr);
    void setLines(const QString& text, const std::optional<QString>& second);
    // What the first line shows when `text` is cut by the width: the same facts with the one
    // that matters most first. None: `text` itself, cut at its end.
    void setWhenCut(const std::optional<QString>& text);
    // Keeps the second line's height whether or not there is one (the strip's LCD does, so that
    // the header keeps its height when the last announcement appears).
    void setSecondLineRoom(bool keep);
    // The first line as painted at the current width.
    QString shownText() const;
    // The second line's button, absent without a second line.
    QAbstractButton* secondLine() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QRect firstLineRect() const;
    void placeSecondLine();

    QString text_;
    std::optional<QString> whenCut_;
    std::optional<QString> second_;
    bool keepRoom_ = false;
    std::function<void()> onSecond_;
    LCDSecondLine* line_ = nullptr;
};

} // namespace orvane
