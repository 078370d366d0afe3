#pragma once
// The amber LCD of the console strip: a first line of text and an optional second line that is
// a button (the last announcement; a click anywhere on its width runs onSecond). Main thread.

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
    // The second line's button, absent without a second line.
    QAbstractButton* secondLine() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QString text_;
    std::optional<QString> second_;
    std::function<void()> onSecond_;
    LCDSecondLine* line_ = nullptr;
};

} // namespace orvane
