/*
 * Makes the library's import, record and generate sheets and the audio file dialog. Each sheet
 * writes what the user enters into its model; the record and generate sheets also listen to the
 * model's `changed` signal and redraw themselves from it in refresh(). The work itself is asked of
 * the model, and these two sheets accept themselves once the model says it is closed. The
 * `closing_` flag keeps that to a single time. The record sheet also owns the recorder that its
 * model refers to, so the model has to be destroyed first.
 */
#include "Orvane/ui/library/views/LibrarySheets.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/base/QtText.h"
#include "Orvane/content/ExternalTTS.h"
#include "Orvane/content/Recorder.h"
#include "Orvane/ui/kit/ChimePicker.h"
#include "Orvane/ui/kit/WaveformView.h"
#include "Orvane/ui/library/GenerateSheetModel.h"
#include "Orvane/ui/library/LibraryPageModel.h"
#include "Orvane/ui/library/RecordSheetModel.h"
#include "Orvane/ui/library/views/LibrarySheetParts.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace orvane {

namespace {

constexpr double kRateScale = 1000; // slider steps per unit of speech rate
constexpr double kTrimScale = 100;  // slider steps per second of a take

// A chime picker with the default row and the emergency tones, bound to `chime`.
ChimePicker* sheetChimePicker(ChimeSource* chimes, std::optional<ChimeChoice>& chime)
{
    // Without a source of chimes there is no picker, so callers check for null before adding it to
    // a layout.
    if (!chimes)
        return nullptr;
    ChimePicker::Options options;
    options.title = QStringLiteral("Chime");
    options.selection = Binding<std::optional<ChimeChoice>>::to(chime);
    options.allowsDefault = true;
    options.allowsEmergency = true;
    return new ChimePicker(chimes, std::move(options));
}

QSlider* speedSlider(double rate)
{
    auto* slider = new QSlider(Qt::Horizontal);
    // The slider runs from 0 to 750, so a rate of 0.5 stands at 500 and a rate above 0.75 is held
    // at 750. Adding 0.5 before the cast rounds to the nearest step, so 499.9999 becomes 500 and
    // not 499.
    slider->setRange(0, int(0.75 * kRateScale));
    slider->setValue(int(rate * kRateScale + 0.5));
    return slider;
}

} // namespace

// ---- chime choice for picked files ----------------------------------------------------------

ImportChimeSheet::ImportChimeSheet(LibraryPageModel& page, ChimeSource* chimes, QWidget* parent) : QDialog(parent)
{
    // With no pending import the heading is made for a count of 0.
    const int count = page.pendingImport() ? int(page.pendingImport()->size()) : 0;
    QBoxLayout* layout = setUpSheet(this, qs(importSheetHeading(count)), 480);
    if (auto* picker = sheetChimePicker(chimes, page.importChime))
        layout->addWidget(picker);
    layout->addWidget(captionLabel(QStringLiteral("You can change it later for each announcement in the side panel.")));
    QBoxLayout* row = nullptr;
    addCancelRow(this, layout, &row);
    import_ = new QPushButton(QStringLiteral("Import"));
    import_->setDefault(true);
    row->addWidget(import_);
    // accept() doesn't emit `rejected`, so a finished import is not followed by cancelImport().
    // The page model is held by reference and must outlive the sheet.
    connect(import_, &QPushButton::clicked, this, [this, &page] {
        page.importPending();
        accept();
    });
    // "Cancel" and Escape both arrive here through QDialog::reject(), so the pending files are
    // dropped either way.
    connect(this, &QDialog::rejected, this, [&page] { page.cancelImport(); });
}

std::vector<std::filesystem::path> chooseAudioFilesDialog(QWidget* parent)
{
    std::vector<std::filesystem::path> files;
    for (const auto& name : QFileDialog::getOpenFileNames(
             parent, QStringLiteral("Import Audio Files"), {},
             QStringLiteral("Audio (*.wav *.aif *.aiff *.caf *.flac *.mp3 *.m4a *.aac *.ogg *.opus);;All files (*)")))
        files.emplace_back(name.toStdString());
    return files;
}

// ---- record sheet -----------------------------------------------------------------------------

// The take's waveform with the parts cut from its start and end shaded.
class TrimmedWaveform : public WaveformView {
public:
    // The model is kept by reference and its trim values are read at each painting, so a moved
    // trim needs just update(), not a new widget. The model must outlive the widget.
    TrimmedWaveform(std::vector<float> points, const RecordSheetModel& model)
        : WaveformView(std::move(points), QColor(64, 156, 255)), model_(model)
    {
        setFixedHeight(60);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The waveform is drawn first so that the faint shade lies over it.
        WaveformView::paintEvent(event);
        QPainter painter(this);
        const double w = width();
        const double d = model_.sliderEnd();
        const QColor shade(255, 255, 255, 20);
        // With a width of 500, a slider end of 10 s and trims at 2 s and 8 s, the first shade
        // covers 0 to 100 and the second starts at 400 and is 100 wide. The part that is kept
        // stays unshaded.
        painter.fillRect(QRectF(0, 0, w * model_.trimStart / d, height()), shade);
        painter.fillRect(QRectF(w * model_.trimEnd / d, 0, (1 - model_.trimEnd / d) * w, height()), shade);
    }

private:
    const RecordSheetModel& model_;
};

RecordSheet::RecordSheet(std::unique_ptr<Recorder> recorder,
                         const std::function<std::unique_ptr<RecordSheetModel>(Recorder&)>& makeModel,
                         ChimeSource* chimes, QWidget* parent)
    : QDialog(parent), recorder_(std::move(recorder)), model_(makeModel(*recorder_))
{
    // The model was made from `*recorder_` in the initialiser list, so `recorder_` has to be
    // declared before `model_` in the class.
    QBoxLayout* layout = setUpSheet(this, QStringLiteral("Record announcement"), 560);
    input_ = captionLabel();
    layout->addWidget(input_);

    auto* areaBox = new QWidget;
    areaBox->setMinimumHeight(140);
    auto* area = new QVBoxLayout(areaBox);
    area->setSpacing(10);
    area_ = new QLabel;
    area_->setObjectName(QStringLiteral("recorderArea"));
    area_->setAlignment(Qt::AlignCenter);
    area_->setWordWrap(true);
    area->addWidget(area_);
    level_ = new QProgressBar;
    level_->setRange(0, 1000);
    level_->setTextVisible(false);
    area->addWidget(level_);
    hint_ = captionLabel(QStringLiteral("Recording\u2026 press Stop when done"));
    hint_->setAlignment(Qt::AlignCenter);
    area->addWidget(hint_);

    take_ = new QWidget;
    auto* take = new QVBoxLayout(take_);
    take->setSpacing(8);
    take->setContentsMargins(0, 0, 0, 0);
    // Builds one trim row and stores its slider and value label through the reference parameters.
    // The pointers to members let the same code serve both ends of the take: `field` is the trim
    // it writes, `guard` the model's check for that end.
    auto trimRow = [&](const char* caption, QSlider*& slider, QLabel*& value, double RecordSheetModel::*field,
                       void (RecordSheetModel::*guard)()) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QString::fromUtf8(caption));
        label->setFixedWidth(40);
        slider = new QSlider(Qt::Horizontal);
        value = new QLabel;
        value->setFixedWidth(56);
        value->setAlignment(Qt::AlignCenter);
        row->addWidget(label);
        row->addWidget(slider, 1);
        row->addWidget(value);
        take->addLayout(row);
        // A step is a hundredth of a second, so 250 is stored as 2.5 s. The refresh() that follows
        // updates the text and the shading while the handle moves.
        connect(slider, &QSlider::valueChanged, this, [this, field](int v) {
            (*model_).*field = v / kTrimScale;
            refresh();
        });
        connect(slider, &QSlider::sliderPressed, this, [this, guard] { ((*model_).*guard)(); });
        // The release comes after the value changes of a drag, so this call sees the trim where
        // the user left it.
        connect(slider, &QSlider::sliderReleased, this, [this, guard] { ((*model_).*guard)(); });
    };
    trimRow("Start", start_, startText_, &RecordSheetModel::trimStart, &RecordSheetModel::guardStart);
    trimRow("End", end_, endText_, &RecordSheetModel::trimEnd, &RecordSheetModel::guardEnd);
    auto* listen =
        new QPushButton(style()->standardIcon(QStyle::SP_MediaVolume), QStringLiteral("Listen on headphones"));
    listen->setAutoDefault(false);
    connect(listen, &QPushButton::clicked, this, [this] { model_->listen(); });
    take->addWidget(listen, 0, Qt::AlignLeft);
    area->addWidget(take_);
    layout->addWidget(areaBox);

    details_ = new QWidget;
    auto* details = new QVBoxLayout(details_);
    details->setContentsMargins(0, 0, 0, 0);
    title_ = new QLineEdit;
    title_->setPlaceholderText(QStringLiteral("Title"));
    // `textEdited` comes from typing and not from setText(), so the title that refresh() puts in
    // doesn't come back here as an edit.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_->title = t.toStdString();
        refresh();
    });
    details->addWidget(title_);
    chime_ = sheetChimePicker(chimes, model_->chime);
    if (chime_)
        details->addWidget(chime_);
    layout->addWidget(details_);
    error_ = captionLabel({}, true);
    layout->addWidget(error_);

    QBoxLayout* row = nullptr;
    addCancelRow(this, layout, &row);
    // Kept because refresh() swaps the buttons after "Cancel" and the stretch as the state
    // changes.
    buttons_ = row;

    connect(model_.get(), &RecordSheetModel::changed, this, &RecordSheet::refresh);
    // Elapsed time and level touch just the area's text and the meter, without a full refresh of
    // fonts, sliders and buttons.
    connect(recorder_.get(), &Recorder::elapsedChanged, this, &RecordSheet::refreshLevel);
    connect(recorder_.get(), &Recorder::levelDBChanged, this, &RecordSheet::refreshLevel);
    // The first refresh hides the parts that don't belong to the starting state and makes its
    // buttons, as the row holds just "Cancel" until then.
    refresh();
}

void RecordSheet::reject()
{
    // Set before cancel(): if the model reports its closing from inside that call, refresh() finds
    // the flag set and doesn't accept a sheet that is being rejected.
    closing_ = true;
    model_->cancel(); // stops the recorder and deletes a take
    QDialog::reject();
}

RecordSheet::~RecordSheet()
{
    model_.reset(); // before the recorder it observes
}

std::vector<QPushButton*> RecordSheet::stateButtons() const
{
    std::vector<QPushButton*> out;
    // Items 0 and 1 are "Cancel" and the stretch from addCancelRow(). The cast holds as long as
    // refresh() adds nothing but push buttons to this row.
    for (int i = 2; i < buttons_->count(); ++i)
        out.push_back(static_cast<QPushButton*>(buttons_->itemAt(i)->widget()));
    return out;
}

void RecordSheet::refreshLevel()
{
    area_->setText(qs(model_->areaText()));
    // The bar's share is scaled to the meter's range of 0 to 1000, so 0.5 becomes 500.
    level_->setValue(int(RecordSheetModel::levelBar(recorder_->levelDB()) * 1000));
}

// Brings the whole sheet in line with the model and the recorder's state. It is called again for
// each slider step and typed letter, so the costly or disruptive parts, such as a new waveform,
// title or set of buttons, are done only when something differs.
void RecordSheet::refresh()
{
    auto& m = *model_;
    if (m.closed()) {
        // exchange() sets the flag and returns its old value, so further changes before the sheet
        // is deleted don't accept it again.
        if (!std::exchange(closing_, true))
            accept();
        return;
    }
    const auto kind = recorder_->state().kind;
    using Kind = Recorder::State::Kind;
    input_->setText(qs(m.inputLine()));
    refreshLevel();
    // Starts from the sheet's own font each time, so the large count-in or recording size doesn't
    // carry over into the next state.
    QFont font = this->font();
    QString colour;
    if (kind == Kind::countIn) {
        font.setPointSize(48);
        font.setBold(true);
        colour = QStringLiteral("color: rgb(64,156,255);");
    } else if (kind == Kind::recording) {
        font.setPointSize(28);
        font.setWeight(QFont::DemiBold);
    } else if (kind == Kind::failed || kind == Kind::denied) {
        colour = QStringLiteral("color: rgb(255,140,40);");
    } else {
        colour = QStringLiteral("color: gray;");
    }
    area_->setFont(font);
    area_->setStyleSheet(colour);
    area_->setVisible(kind != Kind::recorded);
    level_->setVisible(kind == Kind::recording);
    hint_->setVisible(kind == Kind::recording);
    take_->setVisible(kind == Kind::recorded);
    details_->setVisible(kind == Kind::recorded);

    if (kind == Kind::recorded) {
        // Dragging a trim comes through here at each step while the points stay the same, so the
        // widget is kept then. A new take has other points and gets a new widget, placed at index
        // 0 above the trim rows.
        if (!waveform_ || waveform_->points() != m.waveform()) {
            delete waveform_;
            waveform_ = new TrimmedWaveform(m.waveform(), m);
            static_cast<QVBoxLayout*>(take_->layout())->insertWidget(0, waveform_);
        }
        // A slider end of 7.25 s gives 725 steps, and both sliders share this range.
        const int end = int(m.sliderEnd() * kTrimScale + 0.5);
        for (auto [slider, value] : {std::pair{start_, m.trimStart}, std::pair{end_, m.trimEnd}}) {
            // Without the blocker, setRange() or setValue() would emit `valueChanged`, which
            // writes the slider's position into the model and calls refresh() again from within
            // itself.
            const QSignalBlocker block(slider);
            slider->setRange(0, end);
            slider->setValue(int(value * kTrimScale + 0.5));
        }
        startText_->setText(qs(RecordSheetModel::secondsText(m.trimStart)));
        endText_->setText(qs(RecordSheetModel::secondsText(m.trimEnd)));
        // The kept widget has to be repainted because the trims may have moved.
        waveform_->update();
    }
    // Setting the text moves the cursor to the end, so it is left alone while it already matches,
    // as it does after the user's own typing.
    if (title_->text().toStdString() != m.title)
        title_->setText(qs(m.title));
    showCaption(error_, m.error() ? qs(*m.error()) : QString());

    // The state's buttons, made afresh when the set changes.
    std::vector<std::string> titles;
    // The titles are read from the "state" property because the visible text of the save button
    // changes to "Saving…". Comparing that text would make the set look different and rebuild it
    // during a save.
    for (auto* b : stateButtons())
        titles.push_back(b->property("state").toString().toStdString());
    const auto wanted = m.buttons();
    if (titles != wanted) {
        for (auto* b : stateButtons()) {
            // Leaving the layout at once matters as deletion comes later: stateButtons() reads the
            // layout and would otherwise still count the old buttons beside the new ones.
            buttons_->removeWidget(b);
            b->hide(); // later: it may be the button whose click got here
            b->deleteLater();
        }
        for (const auto& title : wanted) {
            auto* b = new QPushButton(qs(title));
            b->setProperty("state", qs(title));
            b->setAutoDefault(false);
            if (title == "Record") {
                b->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
                connect(b, &QPushButton::clicked, this, [this] { model_->record(); });
            } else if (title == "Stop") {
                b->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
                connect(b, &QPushButton::clicked, this, [this] { model_->stop(); });
            } else if (title == "Record Again") {
                connect(b, &QPushButton::clicked, this, [this] { model_->recordAgain(); });
            } else {
                // A title other than the three above is treated as the save button.
                connect(b, &QPushButton::clicked, this, [this] { model_->save(); });
            }
            // Return presses "Record", "Stop" or the save button, but not "Record Again", which
            // has to be chosen on purpose.
            b->setDefault(title != "Record Again");
            buttons_->addWidget(b);
        }
    }
    // Runs on each refresh, not just after a rebuild, since saving and the title can change the
    // button while the set stays the same.
    for (auto* b : stateButtons())
        if (b->property("state").toString() == QStringLiteral("Save to Library")) {
            b->setText(m.saving() ? QStringLiteral("Saving\u2026") : QStringLiteral("Save to Library"));
            b->setEnabled(m.canSave());
        }
}

// ---- generate sheet ---------------------------------------------------------------------------

GenerateSheet::GenerateSheet(std::unique_ptr<GenerateSheetModel> model, Defaults& defaults, ChimeSource* chimes,
                             std::function<void()> betterVoices, QWidget* parent)
    : QDialog(parent), model_(std::move(model)), defaults_(defaults)
{
    // The stored choices go into the model before the controls are made, because the engine box
    // and fillVoices() take their selection from it.
    auto& m = *model_;
    m.engine = defaults_.stringValue("ttsEngine").value_or("system");
    m.voiceID = defaults_.stringValue("generateVoice").value_or("");
    m.externalVoice = defaults_.stringValue("generateExternalVoice").value_or("");

    QBoxLayout* layout = setUpSheet(this, QStringLiteral("Generate from text"), 560);
    layout->setSpacing(14);
    text_ = new QPlainTextEdit;
    text_->setPlaceholderText(QStringLiteral("The pancake breakfast has moved to the fire station."));
    text_->setMinimumHeight(120);
    QFont big = text_->font();
    big.setPointSizeF(big.pointSizeF() * 1.25);
    text_->setFont(big);
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        model_->text = text_->toPlainText().toStdString();
        refresh();
    });
    layout->addWidget(text_);

    auto* form = new QFormLayout;
    // The engine can be chosen only when a template for the external command is stored; otherwise
    // `engine_` is not created here.
    if (defaults_.contains("externalTTSTemplate")) {
        engine_ = new QComboBox;
        engine_->addItem(QStringLiteral("System voices"), QStringLiteral("system"));
        engine_->addItem(QStringLiteral("External command"), QStringLiteral("external"));
        engine_->setCurrentIndex(m.engine == "external" ? 1 : 0);
        // `activated` is emitted for the user's choice and not for setCurrentIndex(), so setting
        // up the box doesn't write to the defaults.
        connect(engine_, &QComboBox::activated, this, [this](int index) {
            model_->setEngine(engine_->itemData(index).toString().toStdString());
            // Stores the engine as the model holds it after setEngine(), then refills the voices,
            // because the two engines have separate lists.
            defaults_.set("ttsEngine", model_->engine);
            fillVoices();
        });
        form->addRow(QStringLiteral("Engine"), engine_);
    }
    auto* voiceRow = new QHBoxLayout;
    voice_ = new QComboBox;
    connect(voice_, &QComboBox::activated, this, [this](int index) {
        const std::string value = voice_->itemData(index).toString().toStdString();
        // Each engine has its own field and key, so switching to the other and back keeps both
        // voices.
        if (model_->engine == "external") {
            model_->externalVoice = value;
            defaults_.set("generateExternalVoice", value);
        } else {
            model_->voiceID = value;
            defaults_.set("generateVoice", value);
        }
    });
    betterVoices_ = new QPushButton(QStringLiteral("Get Better Voices\u2026"));
    betterVoices_->setAutoDefault(false);
    betterVoices_->setToolTip(QStringLiteral("Where to get more and better voices for speech"));
    connect(betterVoices_, &QPushButton::clicked, this, [betterVoices = std::move(betterVoices)] {
        if (betterVoices)
            betterVoices();
    });
    voiceRow->addWidget(voice_, 1);
    voiceRow->addWidget(betterVoices_);
    form->addRow(QStringLiteral("Voice"), voiceRow);
    rate_ = speedSlider(m.rate);
    // Connected after speedSlider() has set the position, so opening the sheet doesn't write the
    // rounded step back into the model. Step 500 gives a rate of 0.5.
    connect(rate_, &QSlider::valueChanged, this, [this](int v) { model_->rate = v / kRateScale; });
    form->addRow(QStringLiteral("Speed"), rate_);
    layout->addLayout(form);
    title_ = new QLineEdit;
    title_->setPlaceholderText(QStringLiteral("Title (defaults to the first words)"));
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& t) { model_->title = t.toStdString(); });
    layout->addWidget(title_);
    if (auto* picker = sheetChimePicker(chimes, m.chime))
        layout->addWidget(picker);
    error_ = captionLabel({}, true);
    layout->addWidget(error_);

    QBoxLayout* row = nullptr;
    addCancelRow(this, layout, &row);
    listen_ = new QPushButton(style()->standardIcon(QStyle::SP_MediaVolume), QStringLiteral("Listen on headphones"));
    listen_->setAutoDefault(false);
    connect(listen_, &QPushButton::clicked, this, [this] { model_->listen(); });
    save_ = new QPushButton;
    // Return presses this button from the title line, whereas in the text box it starts a new
    // line.
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { model_->save(); });
    row->addWidget(listen_);
    row->addWidget(save_);
    connect(model_.get(), &GenerateSheetModel::changed, this, &GenerateSheet::refresh);
    fillVoices();
    // Also gives the save button its first text, as it was made without one.
    refresh();
}

GenerateSheet::~GenerateSheet() = default;

void GenerateSheet::fillVoices()
{
    auto& m = *model_;
    voice_->clear();
    const bool external = m.engine == "external";
    betterVoices_->setVisible(!external);
    if (external) {
        const auto names = ExternalTTS::voices(defaults_);
        // A remembered voice that the external command no longer lists is replaced by the first
        // one, and the replacement is stored. With no names at all the box stays empty.
        if (std::find(names.begin(), names.end(), m.externalVoice) == names.end()) {
            m.externalVoice = names.empty() ? std::string() : names.front();
            defaults_.set("generateExternalVoice", m.externalVoice);
        }
        for (const auto& name : names)
            voice_->addItem(qs(name), qs(name));
        voice_->setCurrentIndex(voice_->findData(qs(m.externalVoice)));
        return;
    }
    voice_->addItem(QStringLiteral("System default"), QString());
    // The quality mark is part of the shown text alone; the item's data is the identifier, which
    // is what gets stored and searched for.
    for (const auto& v : m.voices()) {
        const char* mark = v.quality == VoiceQuality::premium ? " (Premium)"
            : v.quality == VoiceQuality::enhanced             ? " (Enhanced)"
                                                              : "";
        voice_->addItem(qs(v.name + mark), qs(v.identifier));
    }
    // A stored voice that is no longer installed leaves the picker without a selection.
    voice_->setCurrentIndex(voice_->findData(qs(m.voiceID)));
}

void GenerateSheet::refresh()
{
    auto& m = *model_;
    if (m.closed()) {
        // The flag keeps a second `changed` signal from accepting the sheet again before it is
        // deleted.
        if (!std::exchange(closing_, true))
            accept();
        return;
    }
    // Listening and saving share one condition, so both buttons go on and off together.
    listen_->setEnabled(m.canRun());
    save_->setEnabled(m.canRun());
    save_->setText(qs(m.mainButtonTitle()));
    showCaption(error_, m.error() ? qs(*m.error()) : QString());
}

} // namespace orvane
