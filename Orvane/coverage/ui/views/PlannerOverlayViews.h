#pragma once
// The small views laid over the venue map: the statistics strip, the colour legend, the hover
// tip, the tool strip, a notice with an optional button and the bar shown while placing or
// measuring. Each shows what it is given and sends every change back through its actions;
// the texts and rules are PlannerOverlays'. Main thread.

#include "Orvane/coverage/engine/CoverageTypes.h"
#include "Orvane/coverage/ui/PlannerOverlays.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace orvane {

class HelpButton;

// The statistics strip above the map, with the help button opening the "coverage" page.
class CoverageStatsBar final : public QWidget {
    Q_OBJECT
public:
    explicit CoverageStatsBar(QWidget* parent = nullptr);
    void setStats(const std::optional<CoverageResult>& result, double ampRatedW, bool shadowsPending);
    HelpButton* helpButton() const { return help_; }

private:
    std::array<QLabel*, 3> values_{};
    QLabel* amp_ = nullptr;
    QLabel* warning_ = nullptr;
    QLabel* working_ = nullptr;
    QProgressBar* busy_ = nullptr;
    HelpButton* help_ = nullptr;
};

class CoverageLegendView final : public QWidget {
    Q_OBJECT
public:
    explicit CoverageLegendView(QWidget* parent = nullptr);
    void setAmbient(double ambientDB);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<LegendRow> rows_;
};

// Fills its parent; draws the text 12 points right of and below the pointer, inside the edges.
class HoverTipView final : public QWidget {
    Q_OBJECT
public:
    explicit HoverTipView(QWidget* parent);
    void setTip(const std::optional<QString>& text, const std::optional<QPointF>& at);
    QRect tipRect() const { return tip_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QRect tip_;
};

// `text` laid out in `font` at `width`, cut to at most `lines` lines: the last line kept ends
// in "…" when more followed.
QString elidedToLines(const QString& text, const QFont& font, int width, int lines);

class MapNoticeView final : public QWidget {
    Q_OBJECT
public:
    explicit MapNoticeView(QWidget* parent = nullptr);
    // A button title without an action shows the button disabled.
    void setNotice(const QString& text, const std::optional<QString>& button, std::function<void()> action);
    QPushButton* button() const { return button_; }
    // The text as shown: at most two lines.
    QString shownText() const;
    // As wide as the text on one line, up to the maximum width; as high as the wrapped text.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void fitText();

    QString fullText_;
    QLabel* text_ = nullptr;
    QPushButton* button_ = nullptr;
    std::function<void()> action_;
};

class PlacingBarView final : public QWidget {
    Q_OBJECT
public:
    PlacingBarView(std::function<void()> finish, std::function<void()> cancel, QWidget* parent = nullptr);
    void setBar(const PlacingBarModel& bar);
    // Wide enough for the whole instruction; the instruction gives way first when it is narrower.
    QSize sizeHint() const override;
    QPushButton* finishButton() const { return finish_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* lengthLabel() const { return length_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* instruction_ = nullptr;
    QLabel* length_ = nullptr;
    QPushButton* finish_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The tool strip. Undo and redo show their keys but leave them to the window's Edit menu (a
// second shortcut would make both ambiguous). Settings opens a popover of the content `settings`
// makes, once, and reports each opening and closing through `showSettings`.
class CanvasToolbarView final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(MapTool)> setTool;
        std::function<void()> undo, redo, duplicate, remove;
        std::function<QWidget*(QWidget* parent)> settings;
        std::function<void(bool)> showSettings;
        std::function<void(bool)> showPanel;
    };
    explicit CanvasToolbarView(Actions actions, QWidget* parent = nullptr);
    void setHasSelection(bool hasSelection);
    void setPanelShown(bool shown);
    QToolButton* item(ToolbarItem::Kind kind) const;
    // The settings popover's content, once made (none without a `settings` builder).
    QWidget* settingsContent() const { return settingsContent_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Actions actions_;
    std::vector<std::pair<ToolbarItem::Kind, QToolButton*>> items_;
    QWidget* settingsContent_ = nullptr;
};

} // namespace orvane
