/*
 * Lets the operator choose a chime, hear it and import a sound file, while the chosen value stays
 * with the caller behind options_.selection. Selectable rows carry a string tag: a picked tag goes
 * through chooseTag into the binding, and showSelection finds the row again from the binding's
 * value. Playback and the custom chimes belong to the ChimeSource, whose signals bring the play
 * button, warning and error line up to date. An import is asynchronous: chooseTag opens the
 * chooser and finishImport takes the result later.
 */
#include "Orvane/ui/kit/ChimePicker.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/kit/LiteralLabel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kTagRole = Qt::UserRole;
constexpr int kHeaderRole = Qt::UserRole + 1;

// Must give the same strings that rebuildRows stores under kTagRole, because showSelection matches
// the two by equality. No selection becomes "default".
QString tagOf(const std::optional<ChimeChoice>& selection)
{
    return selection ? QString::fromStdString(selection->raw()) : QStringLiteral("default");
}

QString builtInRowText(BuiltInChime chime)
{
    switch (chime) {
    case BuiltInChime::twoTone:
        return QStringLiteral("Two-tone");
    case BuiltInChime::threeToneRising:
        return QStringLiteral("Three-tone rising");
    case BuiltInChime::singleBell:
        return QStringLiteral("Single bell");
    case BuiltInChime::alertWhoop:
        return QStringLiteral("Rising alert (whoop)");
    case BuiltInChime::attention3:
        return QStringLiteral("Emergency attention tone (3 s)");
    case BuiltInChime::attention8:
        return QStringLiteral("Emergency attention tone (8 s)");
    }
    return {};
}

void setOrangeCaption(QLabel* label)
{
    label->setTextFormat(Qt::PlainText); // error texts carry file names: never read as markup
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, systemOrange());
    label->setPalette(pal);
    label->setWordWrap(true);
}

// Returns while the dialog is still open; the answer arrives through done when the dialog
// finishes. Cancelling gives nullopt, so the caller hears about that too.
void defaultFileChooser(QWidget* parent, std::function<void(std::optional<QString>)> done)
{
    auto* dialog = new QFileDialog(parent, QObject::tr("Add Your Own Sound"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(
        QObject::tr("Sounds (*.wav *.aif *.aiff *.caf *.flac *.mp3 *.m4a *.aac *.ogg *.opus);;All files (*)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && files.size() == 1)
            done(files.front());
        else
            done(std::nullopt);
    });
    dialog->open();
}

} // namespace

// ---- ChimePlayButton ------------------------------------------------------------------------

ChimePlayButton::ChimePlayButton(ChimeSource* audition, QUuid id, bool disabled, std::function<void()> action,
                                 QWidget* parent)
    : QAbstractButton(parent), audition_(audition), id_(id), disabled_(disabled)
{
    setToolTip(tr("Hear this chime on this computer (not the PA)"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
    connect(audition_, &ChimeSource::playingChanged, this, &ChimePlayButton::refresh);
    refresh();
}

// Asks the source each time and keeps no flag, so buttons with different ids on one source stay
// right when another preview takes over. The source is not owned and must outlive the button, as
// painting reads it too.
bool ChimePlayButton::isPlaying() const
{
    return audition_->playingID() == id_;
}

QString ChimePlayButton::symbolName() const
{
    return isPlaying() ? QStringLiteral("stop.fill") : QStringLiteral("play.fill");
}

void ChimePlayButton::setDisabledUnlessPlaying(bool disabled)
{
    disabled_ = disabled;
    refresh();
}

void ChimePlayButton::refresh()
{
    const bool playing = isPlaying();
    // A playing chime keeps its button enabled even when disabled_ is set, otherwise it could not
    // be stopped from here.
    setEnabled(!disabled_ || playing);
    setAccessibleName(playing ? tr("Stop chime") : tr("Play chime"));
    update();
}

void ChimePlayButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor color = palette().color(QPalette::ButtonText);
    if (!isEnabled())
        color.setAlphaF(0.35f);
    else if (isDown())
        color = color.darker(130);
    // Centres the 12 point symbol vertically: a height of 20 puts its top at 4.
    paintSymbol(p, QRectF(1, (height() - 12) / 2.0, 12, 12), symbolName(), color);
}

// ---- ChimePicker ----------------------------------------------------------------------------

const QString& ChimePicker::emergencyWarningText()
{
    static const QString text = QStringLiteral(
        "Only for real emergencies. Don't use it if the PA also feeds a livestream, radio or TV broadcast: "
        "broadcasting this tone outside a real emergency or authorised test is against FCC rules.");
    return text;
}

// previewID_ is initialised from options_, so options_ must be declared before it in the class.
// Without an id from the caller, a fresh UUID keeps this picker's preview apart from those of
// other pickers on the same source.
ChimePicker::ChimePicker(ChimeSource* source, Options options, QWidget* parent)
    : QWidget(parent),
      source_(source),
      options_(std::move(options)),
      previewID_(options_.previewID.value_or(QUuid::createUuid()))
{
    if (!options_.chooseFile)
        options_.chooseFile = defaultFileChooser;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    // Shown verbatim: plain text, and "&" is not a mnemonic marker.
    auto* title = new QLabel(literalLabel(options_.title));
    title->setTextFormat(Qt::PlainText);
    combo_ = new QComboBox;
    // rebuildRows casts the combo's model to QStandardItemModel without a check, so the model must
    // stay of this type.
    combo_->setModel(new QStandardItemModel(combo_));
    combo_->setAccessibleName(options_.title);
    title->setBuddy(combo_);
    play_ = new ChimePlayButton(source_, previewID_, false, [this] { preview(); });
    if (options_.titleAbove) {
        // The title and the play button on a line, the pop-up below with the whole width.
        auto* header = new QHBoxLayout;
        header->addWidget(title, 1);
        header->addWidget(play_);
        column->addLayout(header);
        row->addWidget(combo_, 1);
    } else {
        row->addWidget(title);
        row->addWidget(combo_, 1);
        row->addWidget(play_);
    }
    column->addLayout(row);

    warning_ = new QWidget;
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->setSpacing(4);
    auto* icon = new QLabel;
    QPixmap mark(12, 12);
    mark.fill(Qt::transparent);
    {
        QPainter p(&mark);
        paintSymbol(p, QRectF(0, 0, 12, 12), QStringLiteral("exclamationmark.triangle.fill"), systemOrange());
    }
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(mark);
    icon->setAlignment(Qt::AlignTop);
    auto* warningText = new QLabel(emergencyWarningText());
    setOrangeCaption(warningText);
    warningRow->addWidget(icon, 0, Qt::AlignTop);
    warningRow->addWidget(warningText, 1);
    column->addWidget(warning_);

    errorLine_ = new QLabel;
    setOrangeCaption(errorLine_);
    column->addWidget(errorLine_);

    // activated comes only from the operator, not from setCurrentIndex, and also when the shown
    // row is picked again.
    connect(combo_, &QComboBox::activated, this,
            [this](int index) { chooseTag(combo_->itemData(index, kTagRole).toString()); });
    connect(source_, &ChimeSource::playingChanged, this, [this] { updateLines(); });
    connect(source_, &ChimeSource::systemOutputChanged, this, &ChimePicker::forgetOutdatedRefusal);

    // The baseline that refresh compares with; taken before the first rows so that a later refresh
    // reacts only to a real change.
    lastSelection_ = options_.selection.get();
    rebuildRows();
    updateLines();
}

// The chime a preview sounds: the explicit choice first, then the caller's own default, then the
// profile's chime. The result is worked out at each call, so a change of profile takes effect
// without a new selection.
ChimeChoice ChimePicker::effectiveChime() const
{
    if (const auto selection = options_.selection.get())
        return *selection;
    if (options_.defaultChoice)
        return *options_.defaultChoice;
    return source_->profileChime();
}

// An explicit choice is judged by itself. With none, the profile's chime counts only where the
// picker offers no default row; a picker that offers one stays silent about an emergency tone
// inherited from the profile.
bool ChimePicker::warningShown() const
{
    const auto selection = options_.selection.get();
    if (selection)
        return selection->isEmergencyTone();
    return !options_.allowsDefault && source_->profileChime().isEmergencyTone();
}

// Builds the whole list anew from the options and the source. Clearing the model loses the current
// row, so this has to end with showSelection.
void ChimePicker::rebuildRows()
{
    auto* model = static_cast<QStandardItemModel*>(combo_->model());
    model->clear();
    const auto addRow = [&](const QString& text, const QString& tag) {
        auto* item = new QStandardItem(text);
        item->setData(tag, kTagRole);
        model->appendRow(item);
    };
    const auto addHeader = [&](const QString& text) {
        auto* item = new QStandardItem(text);
        // Headings end up neither enabled nor selectable, so they cannot be picked; they get no
        // tag either.
        item->setFlags(Qt::ItemIsEnabled);
        item->setSelectable(false);
        item->setEnabled(false);
        item->setData(true, kHeaderRole);
        QFont font = combo_->font();
        font.setBold(true);
        item->setFont(font);
        model->appendRow(item);
    };

    if (options_.allowsDefault) {
        QString text;
        if (options_.defaultLabel) {
            text = *options_.defaultLabel;
        } else {
            const QString name = QString::fromStdString(source_->profileChime().displayName());
            text = source_->hasZoneOutputs() ? QStringLiteral("Default (each zone's, else %1)").arg(name)
                                             : QStringLiteral("Default chime (%1)").arg(name);
        }
        addRow(text, QStringLiteral("default"));
    }
    addRow(tr("No chime"), QStringLiteral("none"));
    const auto builtIn = [&](BuiltInChime chime) {
        addRow(builtInRowText(chime), QString::fromStdString(ChimeChoice::builtIn(chime).raw()));
    };
    addHeader(tr("Chimes"));
    builtIn(BuiltInChime::twoTone);
    builtIn(BuiltInChime::threeToneRising);
    builtIn(BuiltInChime::singleBell);
    addHeader(tr("Alert tones"));
    builtIn(BuiltInChime::alertWhoop);
    // Leaving these out hides the rows but does not change a stored choice: if the binding already
    // holds attention3, the combo shows no row while the warning still appears.
    if (options_.allowsEmergency) {
        builtIn(BuiltInChime::attention3);
        builtIn(BuiltInChime::attention8);
    }
    const std::vector<ChimeChoice> custom = source_->customChimes();
    if (!custom.empty()) {
        addHeader(tr("Your sounds"));
        for (const ChimeChoice& chime : custom) {
            QString text = QString::fromStdString(chime.displayName());
            // The group heading already says whose sounds these are, so "Your chime: Bell" is
            // listed as "Bell".
            text.remove(QStringLiteral("Your chime: "));
            addRow(text, QString::fromStdString(chime.raw()));
        }
    }
    // Inserting at count() appends the line after the last row. It has no tag, and rows()
    // recognises it by the "separator" description that QComboBox stores with it.
    combo_->insertSeparator(combo_->count());
    addRow(tr("Add Your Own Sound\u2026"), QStringLiteral("add"));
    showSelection();
}

void ChimePicker::showSelection()
{
    const QString tag = tagOf(options_.selection.get());
    // Stays -1 when no row has the tag, for example with no selection in a picker without a
    // default row; the combo then shows no current row.
    int index = -1;
    for (int i = 0; i < combo_->count(); ++i) {
        if (combo_->itemData(i, kTagRole).toString() == tag && !combo_->itemData(i, kHeaderRole).toBool()) {
            index = i;
            break;
        }
    }
    // Following the binding is not a choice by the operator, so the combo's signals are held back
    // while the index moves.
    const QSignalBlocker blocker(combo_);
    combo_->setCurrentIndex(index);
}

QString ChimePicker::shownTag() const
{
    return combo_->currentIndex() < 0 ? QString() : combo_->currentData(kTagRole).toString();
}

std::vector<ChimePicker::Row> ChimePicker::rows() const
{
    std::vector<Row> out;
    for (int i = 0; i < combo_->count(); ++i) {
        Row row;
        row.text = combo_->itemText(i);
        row.tag = combo_->itemData(i, kTagRole).toString();
        row.header = combo_->itemData(i, kHeaderRole).toBool();
        row.divider = combo_->itemData(i, Qt::AccessibleDescriptionRole).toString() == QStringLiteral("separator");
        out.push_back(row);
    }
    return out;
}

// Turns a picked row into a change of the binding. "add" is an action and not a value, so it
// leaves the binding alone and waits for the chooser; an empty tag is ignored.
void ChimePicker::chooseTag(const QString& tag)
{
    if (tag.isEmpty())
        return;
    if (tag == QStringLiteral("add")) {
        // Set before updateLines, which disables the play button while it holds. Only finishImport
        // clears it, so a chooser must call back on cancel as well, or the button stays disabled.
        importing_ = true;
        showSelection(); // the previous choice stays shown while the chooser is open
        updateLines();
        // The chooser may answer after the picker is gone; the QPointer is then null and the
        // answer is dropped.
        options_.chooseFile(this, [picker = QPointer<ChimePicker>(this)](std::optional<QString> path) {
            if (picker)
                picker->finishImport(path);
        });
        return;
    }
    // The default is stored as no value, not as a copy of today's chime, so effectiveChime goes on
    // following the profile.
    if (tag == QStringLiteral("default"))
        options_.selection.set(std::nullopt);
    else
        options_.selection.set(ChimeChoice::parse(tag.toStdString()));
    selectionChanged();
}

// Three ways out: a cancelled chooser changes neither selection nor error line, a failed import
// keeps the selection and shows the source's error text, and a successful one selects the new
// chime.
void ChimePicker::finishImport(const std::optional<QString>& path)
{
    importing_ = false;
    if (path) {
        auto imported = source_->importChime(*path);
        if (imported) {
            // The binding is set before the rows are rebuilt, so that the showSelection at the end
            // of rebuildRows already looks for the new chime.
            options_.selection.set(*imported);
            ++customVersion_;
            error_.reset();
            rebuildRows();
            selectionChanged();
            return;
        }
        error_ = QString::fromStdString(imported.error());
    }
    showSelection();
    updateLines();
}

// For a caller that changed the bound value itself. A different value takes the full path, which
// also stops a preview; an equal one only redraws. The rows are not rebuilt here.
void ChimePicker::refresh()
{
    if (options_.selection.get() != lastSelection_) {
        selectionChanged();
        return;
    }
    showSelection();
    updateLines();
}

void ChimePicker::setDefaultLabel(const std::optional<QString>& label)
{
    if (label == options_.defaultLabel)
        return;
    options_.defaultLabel = label;
    // The label is part of the row's text, so the list has to be made again to show it.
    rebuildRows();
}

void ChimePicker::selectionChanged()
{
    // Recorded first, so that a later refresh with the same value does not count as another
    // change.
    lastSelection_ = options_.selection.get();
    // A preview never goes on sounding a chime that is no longer chosen.
    if (source_->playingID() == previewID_)
        source_->stopPreview();
    showSelection();
    updateLines();
}

// Runs when the system output changes. The source decides from the text itself whether the message
// still applies; otherwise the line stays.
void ChimePicker::forgetOutdatedRefusal()
{
    if (error_ && source_->refusalOutdated(*error_)) {
        error_.reset();
        updateLines();
    }
}

// The play button's action for both starting and stopping. A refusal replaces the error line and
// success clears it, while noSound returns early and leaves an earlier message standing.
void ChimePicker::preview()
{
    const auto outcome = source_->togglePreview(previewID_, effectiveChime());
    switch (outcome.kind) {
    case ChimeSource::PreviewOutcome::Kind::noSound:
        return;
    case ChimeSource::PreviewOutcome::Kind::refused:
        error_ = QString::fromStdString(outcome.refusal);
        break;
    case ChimeSource::PreviewOutcome::Kind::done:
        error_.reset();
        break;
    }
    updateLines();
}

// Derives the button, warning and error line from the current state, so it must follow any change
// to importing_, error_ or the selection. Comparing the effective chime also disables play when
// the default itself resolves to no chime, not just when "No chime" is picked.
void ChimePicker::updateLines()
{
    play_->setDisabledUnlessPlaying(importing_ || effectiveChime() == ChimeChoice::none());
    warning_->setVisible(warningShown());
    errorLine_->setVisible(error_.has_value());
    errorLine_->setText(error_.value_or(QString()));
}

} // namespace orvane
