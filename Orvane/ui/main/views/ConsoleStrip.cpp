#include "Orvane/ui/main/views/ConsoleStrip.h"

#include "Orvane/ui/kit/ConsoleKeyStyle.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/LCD.h"
#include "Orvane/ui/kit/LEDMeter.h"
#include "Orvane/ui/kit/Lamps.h"
#include "Orvane/ui/kit/MarginMeter.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

const QColor kGrey = QColor::fromRgbF(0.3, 0.3, 0.3);
const QColor kLiveGreen = QColor::fromRgbF(0.16, 0.72, 0.32);
const QColor kStandbyYellow = QColor::fromRgbF(0.98, 0.82, 0.18);
const QColor kStandbyText = QColor::fromRgbF(0.12, 0.10, 0.02);
const QColor kStopRed = QColor::fromRgbF(0.85, 0.12, 0.10);

QWidget* section(const QString& heading, QWidget* content, int spacing = 5)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    if (!heading.isEmpty()) {
        auto* label = new QLabel(heading.toUpper());
        QFont font = label->font();
        font.setPointSizeF(9);
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
        label->setFont(font);
        label->setStyleSheet("color: rgba(255,255,255,107);");
        column->addWidget(label);
    }
    column->addWidget(content);
    return box;
}

QWidget* screws()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new Screw);
    column->addStretch();
    column->addWidget(new Screw);
    box->setFixedHeight(50);
    return box;
}

ConsoleKey* makeKey(const QString& label, ConsoleKeyStyle style, QString help, std::function<void()> action)
{
    auto* k = new ConsoleKey(label, std::move(style));
    k->setObjectName(label);
    if (!help.isEmpty())
        k->setToolTip(help);
    QObject::connect(k, &QAbstractButton::clicked, k, [action = std::move(action)] {
        if (action)
            action();
    });
    return k;
}

} // namespace

ConsoleStrip::ConsoleStrip(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions))
{
    setFocusPolicy(Qt::StrongFocus);
    rebuild();
}

void ConsoleStrip::setFields(const StripFields& fields, std::optional<QString> last)
{
    fields_ = fields;
    last_ = std::move(last);
    rebuild();
}

void ConsoleStrip::setForced(std::optional<Variant> variant)
{
    forced_ = variant;
    choose();
}

QWidget* ConsoleStrip::buildRow(Variant variant)
{
    const bool full = variant == Variant::full;
    const bool minimal = variant == Variant::minimal;
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(full ? 16 : 10);
    if (!minimal)
        h->addWidget(screws());
    h->addWidget(section("State", new StateLamp(fields_.live, fields_.held)));
    const bool onAir = fields_.outputMissing || fields_.playing;
    h->addWidget(section("Program", new OnAirLight(onAir, fields_.outputMissing ? "OUTPUT MISSING" : "NOW PLAYING")));
    if (!minimal) {
        auto* leds = new QWidget;
        auto* l = new QHBoxLayout(leds);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(12);
        l->addWidget(new LED(Qt::white, fields_.held, QString("Hold")));
        l->addWidget(new LED(Qt::white, fields_.hogLocked, QString("Hog")));
        l->addWidget(new LED(Qt::red, fields_.outputMissing, QString("Output")));
        h->addWidget(section("Status", leds, 7));
    }
    auto* lcd = new LCD(QString::fromStdString(fields_.lcd), minimal ? std::nullopt : last_, actions_.openLast);
    lcd->setObjectName("lcd");
    lcd->setMinimumWidth(120);
    lcd->setMaximumWidth(420);
    auto* readout = section(QString::fromStdString(fields_.lcdTitle), lcd);
    readout->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    h->addWidget(readout, 1);
    if (full)
        h->addWidget(section("PGM", new LEDMeter(fields_.meterDB, 18, std::nullopt, false)));
    if (fields_.margin) {
        auto* margin = section("Feedback margin", new MarginMeter(*fields_.margin, full ? 10 : 6));
        margin->setToolTip("How many dB the live voice could come up before it howls, measured from the room");
        h->addWidget(margin);
    }

    auto* keys = new QWidget;
    auto* k = new QHBoxLayout(keys);
    k->setContentsMargins(0, 0, 0, 0);
    k->setSpacing(8);
    if (const auto& seq = fields_.sequence) {
        const QString goHelp = seq->waitingForGo
            ? QString("Play step %1: %2 (Return)").arg(seq->step + 1).arg(QString::fromStdString(seq->title))
            : QString("GO lights up when a step is waiting for it");
        auto* go = makeKey("GO", {consoleAmber(), seq->waitingForGo, false, QColor(Qt::black)}, goHelp, actions_.go);
        go->setEnabled(seq->waitingForGo);
        k->addWidget(go);
        if (!minimal)
            k->addWidget(makeKey("NEXT", {kGrey}, "End this step and play the next one now", actions_.next));
    }
    if (fields_.live) {
        const bool held = fields_.held;
        k->addWidget(makeKey("HOLD", {held ? consoleAmber() : kGrey, held}, {}, [this, held] {
            if (actions_.setHeld)
                actions_.setHeld(!held);
        }));
        k->addWidget(makeKey("GO TO STANDBY", {kStandbyYellow, false, false, kStandbyText},
                             fields_.restricted ? "Needs the setup code"
                                                : "Stop the schedule and put this computer's sound settings back",
                             actions_.goToStandby));
    } else {
        auto* live = makeKey("GO LIVE", {kLiveGreen},
                             fields_.engineRunning ? "Start the schedule and keep other sound off the PA"
                                                   : "Choose the PA device in Settings \u25b8 Speakers first",
                             actions_.goLive);
        if (!fields_.canGoLive) {
            auto* effect = new QGraphicsOpacityEffect(live);
            effect->setOpacity(0.55);
            live->setGraphicsEffect(effect);
        }
        k->addWidget(live);
    }
    if (fields_.monitorOn && !minimal) {
        const bool on = *fields_.monitorOn;
        auto* mon = makeKey(
            "MON", {on ? consoleAmber() : kGrey, on, false, on ? std::optional<QColor>(Qt::black) : std::nullopt},
            on ? "Monitor on: this computer plays what the PA gets. Click to turn it off."
               : "Monitor: hear what the PA gets on this computer",
            actions_.toggleMonitor);
        mon->setAccessibleName(on ? "Monitor on" : "Monitor off");
        k->addWidget(mon);
    }
    k->addWidget(makeKey("STOP", {kStopRed, fields_.playing}, {}, actions_.stop));
    h->addWidget(section("Keys", keys));
    if (!minimal)
        h->addWidget(screws());
    return row;
}

void ConsoleStrip::rebuild()
{
    for (int i = 0; i < 3; ++i) {
        if (rows_[i]) {
            rows_[i]->hide();
            rows_[i]->deleteLater();
        }
        rows_[i] = buildRow(static_cast<Variant>(i));
        rows_[i]->hide();
    }
    updateGeometry();
    choose();
}

void ConsoleStrip::choose()
{
    Variant pick = Variant::minimal;
    if (forced_) {
        pick = *forced_;
    } else {
        for (int i = 0; i < 3; ++i)
            if (rowMinimumWidth(static_cast<Variant>(i)) <= width()) {
                pick = static_cast<Variant>(i);
                break;
            }
    }
    // The rows are placed by hand, not by a layout, so that the widest row's minimum never
    // becomes the strip's own.
    shown_ = pick;
    for (int i = 0; i < 3; ++i) {
        if (i == static_cast<int>(pick))
            rows_[i]->setGeometry(0, 0, width(), height());
        rows_[i]->setVisible(i == static_cast<int>(pick));
    }
}

int ConsoleStrip::rowMinimumWidth(Variant variant) const
{
    return rows_[static_cast<int>(variant)]->minimumSizeHint().width();
}

QAbstractButton* ConsoleStrip::key(const QString& label) const
{
    return rows_[static_cast<int>(shown_)]->findChild<QAbstractButton*>(label);
}

QSize ConsoleStrip::sizeHint() const
{
    return rows_[0]->sizeHint();
}

QSize ConsoleStrip::minimumSizeHint() const
{
    return {rows_[2]->minimumSizeHint().width(), rows_[0]->minimumSizeHint().height()};
}

void ConsoleStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    choose();
}

void ConsoleStrip::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // GO answers Return only while a step waits for it.
            if (fields_.sequence && fields_.sequence->waitingForGo && actions_.go)
                actions_.go();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            if (actions_.stop)
                actions_.stop();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvane
