/*
 * Shows the MIDI settings as a widget tree that is thrown away and built again whenever the page
 * model reports a change. User actions go to the model only, and its changed signal brings the new
 * state back through rebuild(). The activity light takes a separate path: a timer polls the model
 * and repaints just that widget, so blinking never costs a rebuild. light_ links the two paths and
 * is null while MIDI is switched off.
 */
#include "Orvane/ui/settings/views/MIDISettingsView.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/settings/MIDIPageModel.h"
#include "Orvane/ui/settings/views/FormKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

ActivityLightWidget::ActivityLightWidget(QWidget* parent) : QWidget(parent)
{
    setFixedSize(9, 9);
    setAccessibleName(QString::fromUtf8(ActivityLight::accessibilityLabel(false)));
}

// Called on every tick, so an unchanged state returns early and costs no repaint. The accessible
// name changes together with the colour, which keeps screen readers in step.
void ActivityLightWidget::setLit(bool lit)
{
    if (lit == lit_)
        return;
    lit_ = lit;
    setAccessibleName(QString::fromUtf8(ActivityLight::accessibilityLabel(lit)));
    update();
}

void ActivityLightWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(lit_ ? consoleAmber() : withOpacity(QColor(169, 173, 179), 0.3));
    p.drawEllipse(rect());
}

// The model is a child of this view and is destroyed with it; midi and clock are only passed on.
// The first rebuild() is explicit because changed reports only later changes.
MIDISettingsView::MIDISettingsView(MIDIControl& midi, const Clock& clock, QWidget* parent)
    : QWidget(parent), model_(new MIDIPageModel(midi, clock, this))
{
    setObjectName(QStringLiteral("midiSettings"));
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(0, 0, 0, 0);
    timer_ = new QTimer(this);
    timer_->setInterval(int(ActivityLight::kTick.count()));
    connect(timer_, &QTimer::timeout, this, &MIDISettingsView::tick);
    timer_->start();
    connect(model_, &MIDIPageModel::changed, this, &MIDISettingsView::rebuild);
    rebuild();
}

// The timer keeps running while MIDI is off, hence the null check.
void MIDISettingsView::tick()
{
    if (light_)
        light_->setLit(model_->lightLit());
}

// content_ is the single root of everything that gets replaced, while body_ and the timer survive.
// Pointers to old child widgets must not be used after this.
void MIDISettingsView::rebuild()
{
    // Rebuilt after the signal that asked for it has returned: the button that was clicked may
    // be one of the widgets that go.
    if (content_)
        content_->deleteLater();
    content_ = new QWidget(this);
    body_->addWidget(content_);
    auto* form = new QVBoxLayout(content_);
    form->setContentsMargins(0, 0, 0, 0);
    auto* main = form::section(form, QStringLiteral("MIDI controllers"));
    form::toggle(main, QStringLiteral("Use MIDI controllers"), model_->enabled(), [this](bool on) {
        model_->setEnabled(on);
    })->setObjectName(QStringLiteral("midiEnabled"));
    // The old light goes away with the old content, so the pointer is cleared here and set again
    // only if the new content has a light.
    light_ = nullptr;
    if (model_->enabled()) {
        const auto sources = model_->sourceChoices();
        std::vector<std::string> labels;
        // Stays empty if the model's source is not in the list, and the picker then gets no index.
        // If the second entry matches, it becomes 1.
        std::optional<std::size_t> index;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            labels.push_back(sources[i].label);
            if (sources[i].value == model_->source())
                index = i;
        }
        // The list is copied into the handler because the local one ends with rebuild(), and i
        // must refer to the same list the labels came from.
        form::pickerOf(main, QStringLiteral("Listen to"), labels, index, [this, sources](std::size_t i) {
            model_->setSource(sources[i].value);
        })->setObjectName(QStringLiteral("midiSource"));
        auto* heard = new QWidget;
        auto* h = new QHBoxLayout(heard);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        light_ = new ActivityLightWidget;
        h->addWidget(light_);
        auto* text = new QLabel(QString::fromStdString(model_->heardText()));
        text->setObjectName(QStringLiteral("midiHeard"));
        h->addWidget(text);
        form::row(main, QStringLiteral("Heard"), heard);
        if (model_->noDevices())
            form::caption(main, MIDIPageModel::kNoDevice);
    }
    form::caption(main, MIDIPageModel::kSafetyNote);

    if (model_->enabled()) {
        auto* pads = form::section(form, QStringLiteral("Pads"));
        for (const auto& row : model_->rows()) {
            auto* line = new QHBoxLayout;
            line->addWidget(new QLabel(QString::fromStdString(row.title)));
            line->addStretch(1);
            // Copied out of the row so that the click handlers don't hold a reference to a loop
            // element that is gone by then.
            const MIDIAction action = row.action;
            if (row.learning) {
                auto* waiting = new QLabel(QStringLiteral("Press a pad…"));
                waiting->setStyleSheet(QStringLiteral("color: %1;").arg(consoleAmber().name()));
                line->addWidget(waiting);
                auto* cancel = new QPushButton(QStringLiteral("Cancel"));
                connect(cancel, &QPushButton::clicked, this, [this] { model_->cancelLearning(); });
                line->addWidget(cancel);
            } else {
                auto* bound = new QLabel(QString::fromStdString(row.binding));
                bound->setStyleSheet(QStringLiteral("color: #a9adb3;"));
                line->addWidget(bound);
                auto* learn = new QPushButton(QStringLiteral("Learn"));
                learn->setObjectName(QStringLiteral("learn-") + QString::fromUtf8(rawValue(action).data()));
                connect(learn, &QPushButton::clicked, this, [this, action] { model_->learn(action); });
                line->addWidget(learn);
                auto* clear = new QPushButton(QStringLiteral("Clear"));
                clear->setEnabled(row.canClear);
                connect(clear, &QPushButton::clicked, this, [this, action] { model_->clear(action); });
                line->addWidget(clear);
            }
            pads->addLayout(line);
        }
        if (const auto result = model_->lastResult()) {
            auto* label = form::caption(pads, QString::fromStdString(*result));
            label->setObjectName(QStringLiteral("midiResult"));
            // Limits the result to about two lines, so a long message doesn't push the page
            // around: a line spacing of 15 gives 34 pixels.
            label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 4);
        }
    }
    form->addStretch(1);
    // A new light starts unlit. Setting it now avoids a dark gap until the next timer tick if the
    // model says it is lit.
    tick();
}

} // namespace orvane
