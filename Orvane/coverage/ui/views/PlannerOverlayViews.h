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
class QPushButton;
class QToolButton;

namespace orvane {

class CoverageStatsBar final : public QWidget {
public:
    explicit CoverageStatsBar(QWidget* parent = nullptr);
    void setStats(const std::optional<CoverageResult>& result, double ampRatedW, bool shadowsPending);

private:
    std::array<QLabel*, 3> values_{};
    QLabel* amp_ = nullptr;
    QLabel* warning_ = nullptr;
    QLabel* working_ = nullptr;
};

class CoverageLegendView final : public QWidget {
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

class MapNoticeView final : public QWidget {
public:
    explicit MapNoticeView(QWidget* parent = nullptr);
    // A button title without an action shows the button disabled.
    void setNotice(const QString& text, const std::optional<QString>& button, std::function<void()> action);
    QPushButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* text_ = nullptr;
    QPushButton* button_ = nullptr;
    std::function<void()> action_;
};

class PlacingBarView final : public QWidget {
public:
    PlacingBarView(std::function<void()> finish, std::function<void()> cancel, QWidget* parent = nullptr);
    void setBar(const PlacingBarModel& bar);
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

class CanvasToolbarView final : public QWidget {
public:
    struct Actions {
        std::function<void(MapTool)> setTool;
        std::function<void()> undo, redo, duplicate, remove, toggleSettings, togglePanel;
    };
    explicit CanvasToolbarView(Actions actions, QWidget* parent = nullptr);
    void setHasSelection(bool hasSelection);
    QToolButton* item(ToolbarItem::Kind kind) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Actions actions_;
    std::vector<std::pair<ToolbarItem::Kind, QToolButton*>> items_;
};

} // namespace orvane
