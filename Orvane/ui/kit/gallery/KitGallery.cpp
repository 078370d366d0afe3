// Renders every control of the console kit in its states to PNG files, offscreen, for review:
//   kit-gallery [output folder]   (default: ./kit-gallery)
// One sheet per family of controls and one sheet with all of them.

#include "Orvane/ui/kit/ConsoleKeyStyle.h"
#include "Orvane/ui/kit/ConsolePad.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/ConsoleWell.h"
#include "Orvane/ui/kit/Faders.h"
#include "Orvane/ui/kit/FlowRow.h"
#include "Orvane/ui/kit/GlassSurface.h"
#include "Orvane/ui/kit/LCD.h"
#include "Orvane/ui/kit/LEDMeter.h"
#include "Orvane/ui/kit/Lamps.h"
#include "Orvane/ui/kit/Look.h"
#include "Orvane/ui/kit/MarginMeter.h"
#include "Orvane/ui/kit/Readout.h"
#include "Orvane/ui/kit/ToggleKey.h"
#include "Orvane/ui/kit/WaveformView.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <deque>

using namespace orvane;

namespace {

// Values the bound controls show; they live as long as the program.
std::deque<double> boundValues;
// A deque keeps references to its elements valid while push_back grows it, so bindings made
// earlier still reach their values. A vector could move them when it reallocates.
Binding<double> bound(double initial)
{
    boundValues.push_back(initial);
    return Binding<double>::to(boundValues.back());
}

// Starts from the label's own palette and replaces one colour, so the other roles stay as the
// application set them.
QWidget* caption(const QString& text)
{
    auto* label = new QLabel(text);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, labelDim());
    label->setPalette(pal);
    return label;
}

// The layout makes each widget a child of the host, so deleting the host deletes the whole row.
// The host itself has no parent until the caller puts it in a layout.
QWidget* row(std::initializer_list<QWidget*> widgets)
{
    auto* host = new QWidget;
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // Centring keeps a short lamp at its own height beside a tall meter instead of stretching it
    // to the row's height.
    for (QWidget* w : widgets)
        layout->addWidget(w, 0, Qt::AlignVCenter);
    // Takes up the spare width on the right, so the widgets stay packed to the left.
    layout->addStretch();
    return host;
}

// Returns a new widget tree at each call, as the other section builders do. This matters because
// render destroys the tree it is given, and main needs each section twice: once for its own sheet
// and once for the combined one.
QWidget* lamps()
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->addWidget(caption("Screw, LED, on-air light, state lamp"));
    v->addWidget(row({new Screw, new LED(lampGreen(), true), new LED(lampGreen(), false, QString("mic")),
                      new LED(systemRed(), true, QString("clip")), new OnAirLight(true, "NOW PLAYING"),
                      new OnAirLight(false, "OUTPUT MISSING")}));
    v->addWidget(row({new StateLamp(false, false), new StateLamp(true, false), new StateLamp(true, true)}));
    v->addWidget(caption("LED meters at -60, -30, -6, 0 dB; tinted; vertical"));
    v->addWidget(row({new LEDMeter(-60, 10, std::nullopt, false), new LEDMeter(-30, 10, std::nullopt, false),
                      new LEDMeter(-6, 10, std::nullopt, false), new LEDMeter(0, 10, std::nullopt, false),
                      new LEDMeter(-20, 10, QColor(90, 200, 250), false), new LEDMeter(-12, 12, std::nullopt, true)}));
    auto* lcd = new LCD("NEXT 3:00 PM GATES CLOSE", QString::fromUtf8("LAST 2:07 PM WELCOME \u00B7 PLAYED"), [] {});
    v->addWidget(caption("LCD with and without its second line"));
    v->addWidget(row({new LCD("STANDBY", std::nullopt, {}), lcd}));
    return box;
}

QWidget* keys()
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->addWidget(caption("Console keys: unlit, lit, pressed, compact, toggle off and on"));
    auto* pressed = new ConsoleKey("NEXT", {consoleAmber(), false, false, std::nullopt, false});
    // Shows the pressed look without a mouse; setting the down state emits neither pressed nor
    // clicked.
    pressed->setDown(true);
    // The toggle keys get an empty action, since nothing presses them here and ToggleKey checks
    // for one before calling it.
    v->addWidget(row({new ConsoleKey("GO LIVE", {lampGreen(), false, false, std::nullopt, false}),
                      new ConsoleKey("GO LIVE", {lampGreen(), true, false, std::nullopt, false}), pressed,
                      new ConsoleKey("SMALL", {consoleAmber(), true, false, std::nullopt, true}),
                      new ToggleKey("HOLD", false, {}), new ToggleKey("HOLD", true, {})}));
    v->addWidget(new ConsoleKey("STOP", {systemRed(), true, true, std::nullopt, false}));
    v->addWidget(caption("Pads: empty, assigned, playing at 40 %, compact"));
    auto* pads = new QWidget;
    auto* grid = new QHBoxLayout(pads);
    // Fixes the size of each pad, so the layout cannot stretch it and the drawing is the same on
    // its own sheet and on the combined one.
    const auto pad = [](ConsolePadState s, QSize size) {
        auto* p = new ConsolePad(std::move(s));
        p->setFixedSize(size);
        return p;
    };
    // The slot number is passed twice, once in the state and once to padColorForSlot; keep the two
    // equal when adding a pad.
    grid->addWidget(pad({1, std::nullopt, {}, padColorForSlot(1), false, 0, {}, false}, {220, 170}));
    grid->addWidget(pad({2, QString("Lost child at the information tent"), "figure.and.child.holdinghands",
                         padColorForSlot(2), false, 0, QString::fromUtf8("Announcement \u00B7 0:24"), false},
                        {220, 170}));
    grid->addWidget(
        pad({3, QString("Parade on Main Street"), "music.note", padColorForSlot(3), true, 0.4, "Sequence", false},
            {220, 170}));
    grid->addWidget(
        pad({8, QString("Raffle winner"), "ticket.fill", padColorForSlot(8), false, 0, {}, true}, {150, 110}));
    grid->addStretch();
    v->addWidget(pads);
    v->addWidget(caption("Long titles: wrapped, shrunk to 75 %, then cut"));
    // The same title goes on a 220 by 170 pad and on a compact 150 by 110 one, so the sheet shows
    // how each size copes with identical text.
    auto* longPads = new QWidget;
    auto* longRow = new QHBoxLayout(longPads);
    const QString longTitle("Reminder: the pancake breakfast in the fire hall closes in fifteen minutes");
    longRow->addWidget(
        pad({4, longTitle, "fork.knife", padColorForSlot(4), false, 0, "Announcement", false}, {220, 170}));
    longRow->addWidget(pad({5, longTitle, "fork.knife", padColorForSlot(5), false, 0, {}, true}, {150, 110}));
    longRow->addStretch();
    v->addWidget(longPads);
    return box;
}

QWidget* faders()
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->addWidget(caption("Faders and knobs; the last of each disabled"));
    auto* h = new ConsoleFader(bound(0.62), {0, 1}, 0.01, 12);
    h->setFixedWidth(260);
    auto* hOff = new ConsoleFader(bound(0.3), {0, 1}, 0.01, 12);
    hOff->setFixedWidth(260);
    // A widget disabled explicitly stays disabled when a layout later gives it an enabled parent,
    // so this can come before row.
    hOff->setEnabled(false);
    v->addWidget(row({h, hOff}));
    auto* vOff = new VerticalFader(bound(-12), {-30, 6}, 0.5, 0.0, 140, 14);
    vOff->setEnabled(false);
    auto* kOff = new ConsoleKnob(bound(0.5), {0, 1}, 0, false, std::nullopt, 44);
    kOff->setEnabled(false);
    // The first three faders share one range and show a middle value, the top end and a low value.
    // The enabled knobs show the two ends of 20 to 20000 and their geometric mean, about 632,
    // which is the same ratio of about 31.6 away from each end.
    v->addWidget(row({new VerticalFader(bound(0), {-30, 6}, 0.5, 0.0, 140, 14),
                      new VerticalFader(bound(6), {-30, 6}, 0.5, 0.0, 140, 14),
                      new VerticalFader(bound(-18), {-30, 6}, 0.5, 0.0, 140, 14),
                      new VerticalFader(bound(60), {20, 100}, 1, std::nullopt, 140, 14), vOff,
                      new ConsoleKnob(bound(20), {20, 20000}, 0, true, 1000.0, 44),
                      new ConsoleKnob(bound(std::sqrt(20.0 * 20000)), {20, 20000}, 0, true, 1000.0, 44),
                      new ConsoleKnob(bound(20000), {20, 20000}, 0, true, 1000.0, 44), kOff}));
    return box;
}

QWidget* parts()
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->addWidget(caption("Readouts, margin meters, flow row, well, glass, waveform"));
    v->addWidget(row({new Readout("-12.5 dB", false), new Readout("OFF", true), new MarginMeter(-3.2, 10),
                      new MarginMeter(5.9, 10), new MarginMeter(14, 10)}));
    auto* flowHost = new QWidget;
    auto* flow = new FlowRow(8, 6, flowHost);
    // Even word lengths are switched on to mix the states: LOW CUT has 7 characters and is off,
    // HIGH CUT has 8 and is on.
    for (const char* word : {"LOW CUT", "HIGH CUT", "DE-ESS", "COMPRESSOR", "LIMITER", "GATE", "DUCKING", "EQ"})
        flow->addWidget(new ToggleKey(word, std::string_view(word).size() % 2 == 0, {}));
    flowHost->setFixedWidth(330);
    // Makes a repeatable test waveform: rectified sine humps over a floor of 0.15, fading as i
    // grows. The values stay between 0.15 and 0.95, so no bar is taller than the canvas.
    std::vector<float> points(256);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = float(0.15 + 0.8 * std::fabs(std::sin(double(i) / 11.0)) * (1 - double(i) / 300));
    auto* wave = new WaveformView(points, consoleAmber());
    // At width 240 the 256 points become 80 bars with a pitch of 3, each 2 wide.
    wave->setFixedSize(240, 36);
    auto* wellContent = new Readout("IN THE WELL", false);
    wellContent->setFixedSize(150, 60);
    auto* glassContent = new Readout("ON GLASS", false);
    glassContent->setFixedSize(150, 60);
    v->addWidget(
        row({flowHost, consoleWell(wellContent, 16), glassSurface(glassContent, 14, lampGreen(), false), wave}));
    return box;
}

// Takes ownership of content: the layout makes it a child of page, which lives on the stack and
// deletes it on return. Callers must not use the widget afterwards.
void render(QWidget* content, const QString& path, int width)
{
    Backdrop page(Look::console);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(content);
    // The height can depend on the width, so the width is applied first and the height worked out
    // for it next. heightForWidth gives -1 when the layout has no such dependence, and the size
    // hint is used then.
    page.resize(width, page.sizeHint().height());
    page.resize(width, page.heightForWidth(width) > 0 ? page.heightForWidth(width) : page.sizeHint().height());
    // grab draws the widget without showing it. A failed save is reported and the remaining sheets
    // are still rendered.
    if (!page.grab().save(path))
        std::fprintf(stderr, "kit-gallery: could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    // Must run before QApplication is constructed, because the constructor picks the platform
    // plugin. A value already set in the environment wins, so the program can also run on another
    // platform.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QPalette dark = app.palette();
    dark.setColor(QPalette::Window, panelDark());
    dark.setColor(QPalette::WindowText, Qt::white);
    // Set before any section is built, because caption copies the palette its label has at that
    // moment.
    app.setPalette(dark);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kit-gallery");
    // mkpath creates missing parent folders too and succeeds when the folder already exists, so
    // repeated runs can use one folder.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "kit-gallery: could not make %s\n", qPrintable(folder));
        return 1;
    }
    render(lamps(), folder + "/lamps-meters-lcd.png", 1100);
    render(keys(), folder + "/keys-pads.png", 1100);
    render(faders(), folder + "/faders-knobs.png", 1100);
    render(parts(), folder + "/readouts-wells-glass-waveform.png", 1100);
    auto* all = new QWidget;
    auto* v = new QVBoxLayout(all);
    // The earlier sections are gone with their pages by now, so the combined sheet builds its own
    // set.
    for (QWidget* section : {lamps(), keys(), faders(), parts()})
        v->addWidget(section);
    render(all, folder + "/all.png", 1100);
    return 0;
}
