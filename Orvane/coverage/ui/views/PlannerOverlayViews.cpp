/*
 * Holds the widgets that float over or frame the coverage map: statistics, legend, hover tip,
 * notice, placing bar and toolbar. They decide little themselves: texts, rows and toolbar items
 * come from model functions, and setters push new values in. Clicks leave through callbacks given
 * by the owner, and an empty callback does nothing. The floating plates paint a translucent
 * rounded background first, with their child widgets or text on top.
 */
#include "Orvane/coverage/ui/views/PlannerOverlayViews.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/HelpButton.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/LiteralLabel.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <map>

namespace orvane {

namespace {

// The console's light amber: readouts of lengths and aims.
const QColor kAmberLight = QColor::fromRgbF(1, 0.72f, 0.3f);

// The painter ends when this returns, which matters because a widget takes one active painter at a
// time: the legend opens its own right after this call.
void plate(QWidget& widget, double opacity, double radius)
{
    QPainter p(&widget);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, float(opacity)));
    p.drawRoundedRect(QRectF(widget.rect()), radius, radius);
}

QLabel* whiteLabel(const QString& text, QWidget* parent, double opacity = 1)
{
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, float(opacity)));
    label->setPalette(palette);
    return label;
}

// A symbol's icon in white, the size of a line of the plate's text.
QLabel* symbolLabel(const QString& symbolName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbolName, Qt::white, 14));
    label->setObjectName(symbolName);
    return label;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = whiteLabel(text.toUpper(), parent);
    QFont font = label->font();
    font.setPixelSize(9);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, labelDim());
    label->setPalette(palette);
    return label;
}

// The band's numeric value is the index into the colour table, so the enum and the table must keep
// the same order.
QColor bandColor(CoverageBand band)
{
    const BandColor c = coverageBandColors()[std::size_t(band)];
    return QColor(c.r, c.g, c.b);
}

} // namespace

CoverageStatsBar::CoverageStatsBar(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(14);
    // The tiles for no result supply the captions and first values. values_ is filled by position,
    // and setStats() writes by the same position, so the order of the tiles must not depend on the
    // result.
    const auto tiles = coverageStatsTiles(std::nullopt);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        auto* column = new QVBoxLayout;
        column->setSpacing(3);
        column->addWidget(caption(tiles[i].caption, this));
        values_[i] = whiteLabel(tiles[i].value, this);
        column->addWidget(values_[i]);
        row->addLayout(column);
    }
    auto* ampColumn = new QVBoxLayout;
    ampColumn->setSpacing(3);
    ampColumn->addWidget(caption(QStringLiteral("Amp load"), this));
    auto* ampRow = new QHBoxLayout;
    ampRow->setSpacing(6);
    amp_ = whiteLabel({}, this);
    warning_ = whiteLabel({}, this);
    ampRow->addWidget(amp_);
    ampRow->addWidget(warning_);
    ampColumn->addLayout(ampRow);
    row->addLayout(ampColumn);
    row->addStretch(1);
    // A small busy indicator beside the text while shadows are worked out.
    busy_ = new QProgressBar(this);
    // An empty range puts the bar in its busy state, moving without showing a value.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedSize(28, 6);
    row->addWidget(busy_);
    working_ = whiteLabel(QStringLiteral("Working out building shadows…"), this, 0.6);
    row->addWidget(working_);
    help_ = new HelpButton("coverage", this);
    row->addWidget(help_);
    for (QLabel* value : values_) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(13);
        value->setFont(font);
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, readoutAmber());
        value->setPalette(palette);
    }
    // Brings the amp text, the hidden warning and the hidden busy indicator into their idle state,
    // which the lines above leave unset.
    setStats(std::nullopt, 0, false);
}

// Can be called with no result: the tiles then show their values for nothing computed, and the amp
// load counts as 0 W. The shadow indicator follows its own flag, so a result can be shown while
// shadows are still pending.
void CoverageStatsBar::setStats(const std::optional<CoverageResult>& result, double ampRatedW, bool shadowsPending)
{
    const auto tiles = coverageStatsTiles(result);
    for (std::size_t i = 0; i < tiles.size(); ++i)
        values_[i]->setText(tiles[i].value);
    const AmpReadout readout = ampReadout(result ? result->loadW : 0, ampRatedW);
    amp_->setText(readout.text);
    // The warning is rich text with a symbol in front, so its wording is escaped to keep
    // characters such as < or & from being read as markup.
    warning_->setText(readout.warning == AmpWarning::none
                          ? QString()
                          : symbolRichText(QStringLiteral("exclamationmark.triangle.fill"),
                                           warning_->palette().color(QPalette::WindowText),
                                           ampWarningText(readout.warning).toHtmlEscaped()));
    QFont font = warning_->font();
    // Bold sets an actual overload apart from the milder warnings.
    font.setBold(readout.warning == AmpWarning::over);
    warning_->setFont(font);
    warning_->setVisible(readout.warning != AmpWarning::none);
    working_->setVisible(shadowsPending);
    busy_->setVisible(shadowsPending);
}

CoverageLegendView::CoverageLegendView(QWidget* parent) : QWidget(parent)
{
    // A starting level of 72 dB, so the legend has rows before the owner passes its own.
    setAmbient(72);
}

// New rows can change both the text and the space it needs, so the parent layout is told as well
// as the view repainted.
void CoverageLegendView::setAmbient(double ambientDB)
{
    rows_ = legendRows(ambientDB);
    updateGeometry();
    update();
}

// Must agree with the offsets in paintEvent(): a 12-point swatch, 6, the name, 6 and the range,
// with 8 points of padding on each side. A name of 40 and a range of 50 need 114 + 16 = 130. The
// last row has no gap below it, so four rows of height 14 take 4 * 17 - 3 + 16 = 81.
QSize CoverageLegendView::sizeHint() const
{
    const QFontMetrics m(font());
    int width = 0;
    for (const auto& row : rows_)
        width = std::max(width, 12 + 6 + m.horizontalAdvance(row.name) + 6 + m.horizontalAdvance(row.range));
    return {width + 16, int(rows_.size()) * (m.height() + 3) - 3 + 16};
}

void CoverageLegendView::paintEvent(QPaintEvent*)
{
    plate(*this, 0.72, 6);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics m(font());
    int y = 8;
    for (const auto& row : rows_) {
        // Centres the swatch on the text line: with y = 8 and a line height of 14, mid is 15 and
        // the swatch spans 9 to 21.
        const int mid = y + m.height() / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(bandColor(row.band));
        p.drawRoundedRect(QRectF(8, mid - 6, 12, 12), 3, 3);
        p.setPen(Qt::white);
        p.drawText(QPoint(8 + 12 + 6, y + m.ascent()), row.name);
        p.setPen(QColor::fromRgbF(1, 1, 1, 0.6f));
        p.drawText(QPoint(8 + 12 + 6 + m.horizontalAdvance(row.name) + 6, y + m.ascent()), row.range);
        y += m.height() + 3;
    }
}

HoverTipView::HoverTipView(QWidget* parent) : QWidget(parent)
{
    // The view covers its whole parent while a tip is shown, so it must let the mouse through or
    // the map beneath would get no events.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    setFont(mono);
    hide();
}

// Shows the tip only when there are a text, a position and a parent; a missing one hides it. The
// view itself is stretched over the parent, and tip_ is the small box inside it that gets painted,
// so moving the tip needs no moving of the widget.
void HoverTipView::setTip(const std::optional<QString>& text, const std::optional<QPointF>& at)
{
    if (!text || !at || !parentWidget()) {
        hide();
        return;
    }
    // Comes before the origin is worked out, because hoverTipOrigin() is given this view's size.
    setGeometry(parentWidget()->rect());
    text_ = *text;
    const QFontMetrics m(font());
    // The 16 and 12 extra points are the padding that paintEvent() takes off again, 8 at each side
    // and 6 above and below.
    const QSize size(m.horizontalAdvance(text_) + 16, m.height() + 12);
    tip_ = QRect(hoverTipOrigin(*at, size, QSizeF(this->size())).toPoint(), size);
    setVisible(true);
    raise();
    update();
}

void HoverTipView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(12, 16, 14, int(0.92 * 255)));
    p.drawRoundedRect(QRectF(tip_), 4, 4);
    p.setPen(Qt::white);
    p.drawText(tip_.adjusted(8, 6, -8, -6), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

// Returns the text unchanged if it fits in that many lines, else a shortened one ending in an
// ellipsis. Lines before the last allowed one are kept whole; the last one gets all the remaining
// text, elided to the width. With 100 characters, two lines and a first line of 40, line two
// starts at 40; if it holds 38, then 78 < 100 means cut, and the last 60 are elided. No line
// breaks are inserted, so the label must wrap at the same width.
QString elidedToLines(const QString& text, const QFont& font, int width, int lines)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString kept;
    bool cut = false;
    for (int n = 1;; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line has no usable length until it has a width, so this comes before textLength() is
        // read.
        line.setLineWidth(width);
        if (n < lines) {
            kept += text.mid(line.textStart(), line.textLength());
            continue;
        }
        const QString rest = text.mid(line.textStart());
        cut = line.textStart() + line.textLength() < text.size();
        // elidedText() adds its mark only when the text is too wide, so one is appended for a
        // remainder that would fit the width, such as one after a forced line break.
        kept += cut ? QFontMetrics(font).elidedText(rest + QStringLiteral("\u2026"), Qt::ElideRight, width) : rest;
        break;
    }
    layout.endLayout();
    return cut ? kept : text;
}

MapNoticeView::MapNoticeView(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(10);
    row->addWidget(symbolLabel(QStringLiteral("info.circle"), this));
    text_ = whiteLabel({}, this);
    text_->setWordWrap(true);
    row->addWidget(text_, 1);
    button_ = new QPushButton(this);
    row->addWidget(button_);
    setMaximumWidth(620);
    connect(button_, &QPushButton::clicked, this, [this] {
        if (action_)
            action_();
    });
}

// Keeps the full text apart from the label's, which may be shortened. The click handler reads
// action_ when clicked, so each notice brings its own action without a new connection. A button
// with a title but no action is shown disabled.
void MapNoticeView::setNotice(const QString& text, const std::optional<QString>& button, std::function<void()> action)
{
    fullText_ = text;
    text_->setText(text);
    action_ = std::move(action);
    button_->setVisible(button.has_value());
    button_->setText(button.value_or(QString()));
    button_->setEnabled(static_cast<bool>(action_));
    if (width() > 0)
        fitText();
}

// The label's own hint describes wrapped or shortened text, so its width is swapped for that of
// the full text on one line. With a row hint of 300, a label hint of 180 and a text of 400 the
// result is 520; a text of 600 would give 720 and is capped at the maximum of 620. The height then
// follows from the wrapping at that width.
QSize MapNoticeView::sizeHint() const
{
    const QFontMetrics m(text_->font());
    const int oneLine = m.horizontalAdvance(fullText_) + 2 * text_->margin() + 1;
    const int width = std::min(maximumWidth(), layout()->sizeHint().width() - text_->sizeHint().width() + oneLine);
    return {width, layout()->heightForWidth(width)};
}

void MapNoticeView::paintEvent(QPaintEvent*)
{
    plate(*this, 0.78, 8);
}

QString MapNoticeView::shownText() const
{
    return text_->text();
}

void MapNoticeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Fitting starts again from fullText_, so a widened notice gets back words that were cut
    // before.
    fitText();
}

// The notice shows at most two lines at the width the row gives its text.
void MapNoticeView::fitText()
{
    // Runs a pending layout now; otherwise the label could still have its width from before the
    // button was shown or hidden.
    layout()->activate();
    const int width = text_->contentsRect().width();
    if (width > 0)
        text_->setText(elidedToLines(fullText_, text_->font(), width, 2));
}

PlacingBarView::PlacingBarView(std::function<void()> finish, std::function<void()> cancel, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(10);
    row->addWidget(symbolLabel(QStringLiteral("hand.point.up"), this));
    instruction_ = whiteLabel({}, this);
    instruction_->setMinimumWidth(0);
    // Ignoring the hint lets a long instruction be squeezed instead of forcing the bar wider. The
    // layout then counts no width for it, which is why sizeHint() adds the text's width itself.
    instruction_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(instruction_, 1);
    length_ = new QLabel(this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    length_->setFont(mono);
    QPalette palette = length_->palette();
    palette.setColor(QPalette::WindowText, kAmberLight);
    length_->setPalette(palette);
    row->addWidget(length_);
    finish_ = new QPushButton(QStringLiteral("Finish"), this);
    finish_->setDefault(true);
    cancel_ = new QPushButton(this);
    row->addWidget(finish_);
    row->addWidget(cancel_);
    connect(finish_, &QPushButton::clicked, this, [finish = std::move(finish)] {
        if (finish)
            finish();
    });
    connect(cancel_, &QPushButton::clicked, this, [cancel = std::move(cancel)] {
        if (cancel)
            cancel();
    });
}

// Copies the whole state of the bar from the model each time, so nothing is left over from the
// previous tool.
void PlacingBarView::setBar(const PlacingBarModel& bar)
{
    const QString instruction = bar.instruction();
    // The label can be narrower than its text, and the tooltip still gives the whole instruction.
    instruction_->setToolTip(instruction);
    instruction_->setText(instruction);
    length_->setVisible(bar.showsLength());
    length_->setText(bar.lengthText());
    length_->setAccessibleName(bar.lengthAccessibility());
    finish_->setVisible(bar.showsFinish());
    finish_->setEnabled(bar.finishEnabled());
    cancel_->setText(bar.cancelTitle());
}

QSize PlacingBarView::sizeHint() const
{
    const QSize rest = layout()->sizeHint();
    return {rest.width() + QFontMetrics(instruction_->font()).horizontalAdvance(instruction_->text()) + 1,
            rest.height()};
}

void PlacingBarView::paintEvent(QPaintEvent*)
{
    plate(*this, 0.78, 8);
}

// Makes one button for each toolbar item that is not a divider and wires it by kind. The handlers
// refer to actions_ in this object, not to the parameter, which has been moved from.
CanvasToolbarView::CanvasToolbarView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(4);
    using K = ToolbarItem::Kind;
    for (const ToolbarItem& item : canvasToolbarItems()) {
        if (item.kind == K::divider) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFixedHeight(16);
            line->setContentsMargins(4, 0, 4, 0);
            row->addWidget(line);
            continue;
        }
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setToolTip(item.help);
        button->setAccessibleName(toolbarAccessibilityLabel(item));
        // Needed for items without a title; at() throws for a kind that is not listed, so a new
        // untitled kind needs an entry here.
        static const std::map<K, QString> symbols{{K::undo, QStringLiteral("arrow.uturn.backward")},
                                                  {K::redo, QStringLiteral("arrow.uturn.forward")},
                                                  {K::duplicate, QStringLiteral("plus.square.on.square")},
                                                  {K::remove, QStringLiteral("xmark")}};
        if (item.title.isEmpty()) {
            button->setIcon(symbolIcon(symbols.at(item.kind), button->palette().color(QPalette::ButtonText)));
            button->setObjectName(symbols.at(item.kind));
        } else {
            button->setText(literalLabel(item.title));
        }
        if (item.kind == K::settings || item.kind == K::panel)
            button->setCheckable(true);
        // A key runs the button's action at once (a button's own shortcut clicks it later).
        if (!item.shortcut.isEmpty() && item.kind != K::undo && item.kind != K::redo)
            connect(new QShortcut(QKeySequence(item.shortcut), this), &QShortcut::activated, button, [button] {
                if (button->isEnabled())
                    emit button->clicked();
            });
        switch (item.kind) {
        case K::addMenu: {
            auto* menu = new QMenu(button);
            for (const AddMenuItem& add : addMenuItems()) {
                if (add.dividerBefore)
                    menu->addSeparator();
                // The tool is captured by value because the menu item it comes from is gone once
                // the loop ends.
                QAction* action = menu->addAction(add.title, this, [this, tool = add.tool] {
                    if (actions_.setTool)
                        actions_.setTool(tool);
                });
                if (!add.shortcut.isEmpty())
                    action->setShortcut(QKeySequence(add.shortcut));
            }
            button->setMenu(menu);
            button->setPopupMode(QToolButton::InstantPopup);
            break;
        }
        case K::settings: {
            // Keeps the button's checked look and the owner's idea of the settings in step. It is
            // copied into the handlers, so it may outlive this block.
            const auto show = [this, button](bool on) {
                button->setChecked(on);
                if (actions_.showSettings)
                    actions_.showSettings(on);
            };
            // Without a function that makes the settings content, the button is a plain toggle and
            // the owner shows the settings itself. With one, the content is made once here and
            // lives in a popup menu, whose opening and closing drive the checked state.
            if (!actions_.settings) {
                connect(button, &QToolButton::clicked, this, show);
                break;
            }
            auto* popover = new QMenu(button);
            auto* holder = new QWidgetAction(popover);
            settingsContent_ = actions_.settings(popover);
            // The widget action takes ownership of the content, so settingsContent_ is only a
            // pointer for looking it up.
            holder->setDefaultWidget(settingsContent_);
            popover->addAction(holder);
            connect(popover, &QMenu::aboutToShow, this, [show] { show(true); });
            connect(popover, &QMenu::aboutToHide, this, [show] { show(false); });
            button->setMenu(popover);
            button->setPopupMode(QToolButton::InstantPopup);
            break;
        }
        case K::panel:
            // toggled also fires when the state is set from code, which is why setPanelShown()
            // blocks signals.
            connect(button, &QToolButton::toggled, this, [this](bool on) {
                if (actions_.showPanel)
                    actions_.showPanel(on);
            });
            break;
        default: {
            // Points at the member in actions_, which lives as long as this view. Whatever is not
            // undo, redo or duplicate ends at remove, so a new kind needs its own case or branch.
            const std::function<void()>* run = item.kind == K::undo ? &actions_.undo
                : item.kind == K::redo                              ? &actions_.redo
                : item.kind == K::duplicate                         ? &actions_.duplicate
                                                                    : &actions_.remove;
            connect(button, &QToolButton::clicked, this, [run] {
                if (*run)
                    (*run)();
            });
        }
        }
        QPalette palette = button->palette();
        palette.setColor(QPalette::ButtonText, Qt::white);
        button->setPalette(palette);
        row->addWidget(button);
        // Dividers have left the loop by now, so item() finds real buttons only.
        items_.emplace_back(item.kind, button);
    }
    setHasSelection(false);
}

void CanvasToolbarView::setPanelShown(bool shown)
{
    QToolButton* panel = item(ToolbarItem::Kind::panel);
    // The owner is reporting a state it already has; without the block, toggled would send it back
    // through showPanel.
    const QSignalBlocker block(panel);
    panel->setChecked(shown);
}

// Touches only the items marked as needing a selection. Shortcuts made in the constructor test
// isEnabled(), so disabling a button silences its key too.
void CanvasToolbarView::setHasSelection(bool hasSelection)
{
    for (const ToolbarItem& item : canvasToolbarItems())
        if (QToolButton* button = this->item(item.kind); button && item.needsSelection)
            button->setEnabled(hasSelection);
}

// Gives the first button of that kind, or null for a kind without one, such as a divider.
QToolButton* CanvasToolbarView::item(ToolbarItem::Kind kind) const
{
    for (const auto& [k, button] : items_)
        if (k == kind)
            return button;
    return nullptr;
}

void CanvasToolbarView::paintEvent(QPaintEvent*)
{
    plate(*this, 0.72, 8);
}

} // namespace orvane
