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

#include <algorithm>
#include <initializer_list>

namespace orvane {
namespace {

const QColor kGrey = QColor::fromRgbF(0.3, 0.3, 0.3);
constexpr int kLCDIdealWidth = 220;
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

ConsoleKey* makeKey(const QString& label, ConsoleKeyStyle style, std::function<void()> action)
{
    auto* k = new ConsoleKey(label, std::move(style));
    k->setObjectName(label);
    QObject::connect(k, &QAbstractButton::clicked, k, [action = std::move(action)] {
        if (action)
            action();
    });
    return k;
}

void setHelp(QWidget* widget, const QString& help)
{
    if (widget->toolTip() != help)
        widget->setToolTip(help);
}

// Shown or hidden, without a layout pass when nothing changes.
void setShown(QWidget* widget, bool shown)
{
    if (widget && (widget->isHidden() == shown || !widget->testAttribute(Qt::WA_WState_ExplicitShowHide)))
        widget->setVisible(shown);
}

int keyWidth(const QAbstractButton* key)
{
    return key ? key->sizeHint().width() : 0;
}

// The widest of the keys' sets the strip can show, 8 points apart.
int keysWidth(std::initializer_list<std::initializer_list<const QAbstractButton*>> sets)
{
    int widest = 0;
    for (const auto& set : sets) {
        int w = 0;
        int n = 0;
        for (const auto* key : set)
            if (key) {
                w += keyWidth(key);
                ++n;
            }
        widest = std::max(widest, w + 8 * std::max(n - 1, 0));
    }
    return widest;
}

} // namespace

ConsoleStrip::ConsoleStrip(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions))
{
    setFocusPolicy(Qt::StrongFocus);
    // The rows are made when first asked for, and the first resize picks the one shown.
}

ConsoleStrip::Row& ConsoleStrip::row(Variant variant) const
{
    Row& r = rows_[static_cast<int>(variant)];
    if (!r.widget) {
        // Making a row only adds children: the strip's state stays as it was.
        auto* self = const_cast<ConsoleStrip*>(this);
        r = self->buildRow(variant);
        r.widget->hide();
        self->apply(r, variant);
        ++rowsMade_;
    }
    return r;
}

void ConsoleStrip::setFields(const StripFields& fields, std::optional<QString> last)
{
    const bool marginShown = fields.margin.has_value() != fields_.margin.has_value();
    const bool sequenceShown = fields.sequence.has_value() != fields_.sequence.has_value();
    fields_ = fields;
    last_ = std::move(last);
    for (int i = 0; i < 3; ++i)
        if (rows_[i].widget)
            apply(rows_[i], static_cast<Variant>(i));
    // Only the margin meter's or the sequence keys' coming or going changes what a row needs.
    if (marginShown || sequenceShown)
        choose();
}

void ConsoleStrip::setMeterLevel(float db)
{
    fields_.meterDB = db;
    for (auto& row : rows_)
        if (row.meter)
            row.meter->setLevel(db);
}

void ConsoleStrip::setForced(std::optional<Variant> variant)
{
    forced_ = variant;
    choose();
}

ConsoleStrip::Row ConsoleStrip::buildRow(Variant variant)
{
    const bool full = variant == Variant::full;
    const bool minimal = variant == Variant::minimal;
    Row r;
    r.widget = new QWidget(this);
    auto* h = new QHBoxLayout(r.widget);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(full ? 16 : 10);
    if (!minimal)
        h->addWidget(screws());
    r.state = new StateLamp(false, false);
    h->addWidget(section("State", r.state));
    r.onAir = new OnAirLight(false, "NOW PLAYING");
    // As wide as its widest text, so that it keeps its place whatever it reads.
    r.onAir->setFixedSize(OnAirLight::sizeFor("NOW PLAYING").expandedTo(OnAirLight::sizeFor("OUTPUT MISSING")));
    h->addWidget(section("Program", r.onAir));
    if (!minimal) {
        auto* leds = new QWidget;
        auto* l = new QHBoxLayout(leds);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(12);
        r.holdLED = new LED(Qt::white, false, QString("Hold"));
        r.hogLED = new LED(Qt::white, false, QString("Hog"));
        r.outputLED = new LED(Qt::red, false, QString("Output"));
        l->addWidget(r.holdLED);
        l->addWidget(r.hogLED);
        l->addWidget(r.outputLED);
        h->addWidget(section("Status", leds, 7));
    }
    r.lcd = new LCD(QString(), std::nullopt, actions_.openLast);
    r.lcd->setObjectName("lcd");
    r.lcd->setSecondLineRoom(true);
    r.lcd->setMinimumWidth(120);
    r.lcd->setMaximumWidth(420);
    auto* readout = section(QStringLiteral("Next up"), r.lcd);
    r.lcdTitle = readout->findChild<QLabel*>();
    // The heading is never cut: the section is as wide as its widest heading at least.
    int headingWidth = 0;
    for (const char* title : {"Next up", "Now playing", "Waiting for GO"})
        headingWidth = std::max(headingWidth, r.lcdTitle->fontMetrics().horizontalAdvance(QString(title).toUpper()));
    r.lcdTitle->setMinimumWidth(headingWidth);
    readout->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    h->addWidget(readout, 1);
    r.readout = readout;
    if (full) {
        r.meter = new LEDMeter(-160, 18, std::nullopt, false);
        h->addWidget(section("PGM", r.meter));
    }
    r.margin = new MarginMeter(0, full ? 10 : 6);
    r.marginSection = section("Feedback margin", r.margin);
    r.marginSection->setToolTip("How many dB the live voice could come up before it howls, measured from the room");
    r.marginSection->hide();
    h->addWidget(r.marginSection);

    // The keys stand at the right edge, under their heading: STOP and MON keep their places
    // whichever keys show, and the box keeps room for the wider of the Standby and Live keys,
    // so that going Live moves no section. GO and NEXT, while a sequence runs, take their room
    // from the LCD (apply widens the box for them; a row that then has no room for the LCD's
    // ideal width gives way to a narrower one).
    auto* keys = new QWidget;
    auto* k = new QHBoxLayout(keys);
    k->setContentsMargins(0, 0, 0, 0);
    k->setSpacing(8);
    r.go = makeKey("GO", {consoleAmber(), false, false, QColor(Qt::black)}, actions_.go);
    k->addWidget(r.go);
    if (!minimal) {
        r.next = makeKey("NEXT", {kGrey}, actions_.next);
        r.next->setToolTip("End this step and play the next one now");
        k->addWidget(r.next);
    }
    r.hold = makeKey("HOLD", {kGrey}, [this] {
        if (actions_.setHeld)
            actions_.setHeld(!fields_.held);
    });
    k->addWidget(r.hold);
    r.standby = makeKey("GO TO STANDBY", {kStandbyYellow, false, false, kStandbyText}, actions_.goToStandby);
    k->addWidget(r.standby);
    r.live = makeKey("GO LIVE", {kLiveGreen}, actions_.goLive);
    r.liveFade = new QGraphicsOpacityEffect(r.live);
    r.liveFade->setOpacity(0.55);
    r.liveFade->setEnabled(false);
    r.live->setGraphicsEffect(r.liveFade);
    k->addWidget(r.live);
    if (!minimal) {
        r.mon = makeKey("MON", {kGrey}, actions_.toggleMonitor);
        k->addWidget(r.mon);
    }
    r.stop = makeKey("STOP", {kStopRed}, actions_.stop);
    k->addWidget(r.stop);
    auto* keysBox = new QWidget;
    auto* box = new QHBoxLayout(keysBox);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addStretch(1);
    box->addWidget(section("Keys", keys));
    keysBox->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    h->addWidget(keysBox);
    r.keysBox = keysBox;
    r.keysRoom = keysWidth({{r.hold, r.standby}, {r.live}}) + keysWidth({{r.mon, r.stop}}) + 8;
    r.sequenceKeysRoom = r.keysRoom + keysWidth({{r.go, r.next}}) + 8;
    if (!minimal)
        h->addWidget(screws());
    return r;
}

void ConsoleStrip::apply(Row& r, Variant variant)
{
    const bool minimal = variant == Variant::minimal;
    const StripFields& f = fields_;
    r.state->setState(f.live, f.held);
    const bool onAir = f.outputMissing || f.playing;
    r.onAir->setState(onAir, f.outputMissing ? "OUTPUT MISSING" : "NOW PLAYING");
    if (r.holdLED) {
        r.holdLED->setOn(f.held);
        r.hogLED->setOn(f.hogLocked);
        r.outputLED->setOn(f.outputMissing);
    }
    const QString title = QString::fromStdString(f.lcdTitle).toUpper();
    if (r.lcdTitle->text() != title)
        r.lcdTitle->setText(title);
    r.lcd->setLines(QString::fromStdString(f.lcd), minimal ? std::nullopt : last_);
    r.lcd->setWhenCut(f.lcdWhenCut.empty() ? std::nullopt : std::optional(QString::fromStdString(f.lcdWhenCut)));
    if (r.meter)
        r.meter->setLevel(f.meterDB);
    if (f.margin)
        r.margin->setMargin(*f.margin);
    setShown(r.marginSection, f.margin.has_value());

    const auto& seq = f.sequence;
    // Never less than every key it shows at its whole width: a key's text is not cut.
    const int keysRoom = seq ? r.sequenceKeysRoom : r.keysRoom;
    if (r.keysBox->minimumWidth() != keysRoom)
        r.keysBox->setMinimumWidth(keysRoom);
    setShown(r.go, seq.has_value());
    setShown(r.next, seq.has_value());
    if (seq) {
        r.go->setKeyStyle({consoleAmber(), seq->waitingForGo, false, QColor(Qt::black)});
        r.go->setEnabled(seq->waitingForGo);
        setHelp(r.go,
                seq->waitingForGo
                    ? QString("Play step %1: %2 (Return)").arg(seq->step + 1).arg(QString::fromStdString(seq->title))
                    : QString("GO lights up when a step is waiting for it"));
    }
    // The keys that go are hidden before those that come are shown: showing a key lays the row
    // out at once, and with both sets in it the keys' box would keep the room of both.
    if (f.live) {
        setShown(r.live, false);
        setShown(r.hold, true);
        setShown(r.standby, true);
    } else {
        setShown(r.hold, false);
        setShown(r.standby, false);
        setShown(r.live, true);
    }
    r.hold->setKeyStyle({f.held ? consoleAmber() : kGrey, f.held});
    setHelp(r.standby,
            f.restricted ? "Needs the setup code" : "Stop the schedule and put this computer's sound settings back");
    setHelp(r.live,
            f.engineRunning ? "Start the schedule and keep other sound off the PA"
                            : "Choose the PA device in Settings \u25b8 Speakers first");
    if (r.liveFade->isEnabled() == f.canGoLive)
        r.liveFade->setEnabled(!f.canGoLive);
    if (r.mon) {
        setShown(r.mon, f.monitorOn.has_value());
        const bool on = f.monitorOn.value_or(false);
        r.mon->setKeyStyle(
            {on ? consoleAmber() : kGrey, on, false, on ? std::optional<QColor>(Qt::black) : std::nullopt});
        setHelp(r.mon,
                on ? "Monitor on: this computer plays what the PA gets. Click to turn it off."
                   : "Monitor: hear what the PA gets on this computer");
        const QString name = on ? "Monitor on" : "Monitor off";
        if (r.mon->accessibleName() != name)
            r.mon->setAccessibleName(name);
    }
    r.stop->setKeyStyle({kStopRed, f.playing});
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
    const bool changed = pick != shown_;
    shown_ = pick;
    QWidget* shown = row(pick).widget;
    if (shown->geometry() != QRect(0, 0, width(), height()))
        shown->setGeometry(0, 0, width(), height());
    for (const Row& other : rows_)
        if (other.widget && other.widget != shown)
            setShown(other.widget, false);
    setShown(shown, true);
    if (changed)
        emit variantChanged();
}

int ConsoleStrip::rowMinimumWidth(Variant variant) const
{
    // A row fits when its LCD can have its ideal width; the LCD gives way down to its least
    // only in the narrowest row.
    const Row& r = row(variant);
    const int least = r.readout->minimumSizeHint().width();
    return r.widget->minimumSizeHint().width() - least + std::max(least, kLCDIdealWidth);
}

QAbstractButton* ConsoleStrip::key(const QString& label) const
{
    QWidget* shown = row(shown_).widget;
    auto* k = shown->findChild<QAbstractButton*>(label);
    return k && k->isVisibleTo(shown) ? k : nullptr;
}

LCD* ConsoleStrip::lcd() const
{
    return row(shown_).lcd;
}

QSize ConsoleStrip::sizeHint() const
{
    return row(Variant::full).widget->sizeHint();
}

QSize ConsoleStrip::minimumSizeHint() const
{
    return {row(Variant::minimal).widget->minimumSizeHint().width(),
            row(Variant::full).widget->minimumSizeHint().height()};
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
