/*
 * Edits one announcement's speech draft held by a RegenerateModel and starts listening or
 * regenerating from it. The constructor fills the widgets from the draft before connecting them,
 * so filling them writes nothing back. From then on each edit goes into the model first and
 * refresh() follows, which reads titles, enabled states and messages back out. The model's changed
 * signal leads to the same refresh(), so changes the model makes on its own show too.
 */
#include "Orvane/ui/library/views/RegenerateSection.h"

#include "Orvane/ui/library/RegenerateModel.h"
#include "Orvane/ui/library/views/LibrarySheetParts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr double kSliderScale = 1000; // the slider's steps per unit of rate

QSlider* rateSlider()
{
    auto* slider = new QSlider(Qt::Horizontal);
    // Steps 0 to 750 stand for rates 0 to 0.75; a larger rate in the draft shows at the right end
    // and stays in the draft until the slider moves.
    slider->setRange(0, int(0.75 * kSliderScale));
    return slider;
}

} // namespace

RegenerateSection::RegenerateSection(std::unique_ptr<RegenerateModel> model, QWidget* parent)
    : QGroupBox(QStringLiteral("Spoken text"), parent), model_(std::move(model))
{
    auto* layout = new QVBoxLayout(this);
    auto& m = *model_;
    older_ = captionLabel(
        QStringLiteral("This announcement was made before its text was kept. Type the text to make it again."));
    layout->addWidget(older_);
    text_ = new QPlainTextEdit(QString::fromStdString(m.draft.text));
    text_->setAccessibleName(QStringLiteral("Spoken text"));
    text_->setMinimumHeight(90);
    text_->setMaximumHeight(120);
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        model_->draft.text = text_->toPlainText().toStdString();
        refresh();
    });
    layout->addWidget(text_);

    auto* form = new QFormLayout;
    if (m.draft.engine == "external") {
        externalVoice_ = new QLabel(QString::fromStdString(m.draft.voiceName));
        form->addRow(QStringLiteral("Voice"), externalVoice_);
    } else {
        voice_ = new QComboBox;
        voice_->addItem(QStringLiteral("System default"), QString());
        // Row 0, "System default", stays chosen when no listed voice matches the draft.
        int shown = 0;
        for (const auto& v : m.voices()) {
            voice_->addItem(QString::fromStdString(v.name), QString::fromStdString(v.identifier));
            // The stored identifier decides; the name counts only when the draft has no
            // identifier.
            if (v.identifier == m.draft.voice || (m.draft.voice.empty() && v.name == m.draft.voiceName))
                shown = voice_->count() - 1;
        }
        voice_->setCurrentIndex(shown);
        connect(voice_, &QComboBox::activated, this, [this](int index) {
            model_->chooseVoice(voice_->itemData(index).toString().toStdString());
            refresh();
        });
        form->addRow(QStringLiteral("Voice"), voice_);
    }
    rate_ = rateSlider();
    // Adding 0.5 rounds to the nearest step: 0.58 as a float scales to 579.99998, which int()
    // alone would cut to 579.
    rate_->setValue(int(m.draft.rate * kSliderScale + 0.5));
    connect(rate_, &QSlider::valueChanged, this, [this](int value) {
        model_->draft.rate = float(value / kSliderScale);
        refresh();
    });
    form->addRow(QStringLiteral("Speed"), rate_);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    listen_ = new QPushButton(style()->standardIcon(QStyle::SP_MediaVolume), QStringLiteral("Listen on this computer"));
    connect(listen_, &QPushButton::clicked, this, [this] { model_->listen(); });
    regenerate_ = new QPushButton;
    connect(regenerate_, &QPushButton::clicked, this, [this] { model_->regenerate(); });
    buttons->addWidget(listen_);
    buttons->addWidget(regenerate_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    error_ = captionLabel({}, true);
    note_ = captionLabel();
    layout->addWidget(error_);
    layout->addWidget(note_);
    layout->addWidget(captionLabel(QStringLiteral(
        "Regenerate replaces the audio; its schedules, Quick Board button and sequences use the new version.")));
    connect(model_.get(), &RegenerateModel::changed, this, &RegenerateSection::refresh);
    refresh();
}

// Defined here, where RegenerateModel is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
RegenerateSection::~RegenerateSection() = default;

// Leaves the text, voice and speed widgets alone, so running it on every keystroke disturbs
// neither the cursor nor the selection.
void RegenerateSection::refresh()
{
    const auto& m = *model_;
    older_->setVisible(!m.hasStoredRecipe());
    listen_->setEnabled(m.canListen());
    regenerate_->setEnabled(m.canRegenerate());
    regenerate_->setText(QString::fromStdString(m.regenerateTitle()));
    showCaption(error_, m.error() ? QString::fromStdString(*m.error()) : QString());
    showCaption(note_, m.note() ? QString::fromStdString(*m.note()) : QString());
}

} // namespace orvane
