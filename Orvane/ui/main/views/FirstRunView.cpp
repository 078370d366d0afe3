/*
 * Runs the first setup as a modal dialog with a fixed header and footer around one page that
 * changes with the model's step. Buttons and fields only call the model; its changed signal leads
 * to rebuild(), which renews the header and footer and swaps in a new page from stepContent(). No
 * page is kept, so whatever must survive a rebuild has to be in the model. The dialog accepts
 * itself on the model's done signal, and it refuses to be closed by hand unless the application is
 * quitting.
 */
#include "Orvane/ui/main/views/FirstRunView.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/HelpButton.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/main/FirstRunModel.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace orvane {

namespace {

// Wrapping makes a label's height depend on its width, which is why rebuild() asks the layout for
// its height at the dialog's width.
QLabel* text(const QString& s, bool secondary = false)
{
    auto* label = new QLabel(s);
    label->setWordWrap(true);
    label->setStyleSheet(secondary ? QStringLiteral("color: rgba(255,255,255,140)") : QStringLiteral("color: white"));
    return label;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,40)"));
    return line;
}

} // namespace

// Each part is tested before it is used, so a part left empty only leaves out its controls, or
// makes its button do nothing.
FirstRunView::FirstRunView(FirstRunModel& model, QWidget* parent) : FirstRunView(model, Parts{}, parent)
{
}

FirstRunView::FirstRunView(FirstRunModel& model, Parts parts, QWidget* parent)
    : QDialog(parent), model_(model), parts_(std::move(parts))
{
    setWindowTitle(QStringLiteral("Set up Orvane"));
    setModal(true);
    setFixedWidth(620);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(18);
    layout->setContentsMargins(28, 28, 28, 28);

    auto* header = new QHBoxLayout;
    auto* title = text(QStringLiteral("Set up Orvane"));
    QFont tf = title->font();
    tf.setPointSizeF(18);
    tf.setBold(true);
    title->setFont(tf);
    header->addWidget(title);
    header->addStretch(1);
    stepLabel_ = text({}, true);
    // text() turns wrapping on; beside the header's stretch the step text could then be squeezed
    // into several lines.
    stepLabel_->setWordWrap(false);
    header->addWidget(stepLabel_);
    help_ = new HelpButton(model_.helpAnchor().toStdString());
    header->addWidget(help_);
    layout->addLayout(header);
    layout->addWidget(divider());

    content_ = new QVBoxLayout;
    content_->setSpacing(12);
    auto* area = new QWidget;
    // Short steps share this least height, so the footer does not jump between them; taller steps
    // still grow the dialog.
    area->setMinimumHeight(240);
    area->setLayout(content_);
    layout->addWidget(area, 1);
    layout->addWidget(divider());

    auto* footer = new QHBoxLayout;
    back_ = new QPushButton(QStringLiteral("Back"));
    demo_ = new QPushButton(QStringLiteral("Try the Demo First\u2026"));
    demo_->setToolTip(QStringLiteral("Open a sample festival library to try the app. Your own setup starts here when "
                                     "you leave the demo."));
    skip_ = new QPushButton(QStringLiteral("Skip Setup"));
    skip_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,140); background: transparent; border: none;"));
    continue_ = new QPushButton;
    continue_->setDefault(true);
    continue_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: black; padding: 4px 14px; "
                                            "border-radius: 4px; } QPushButton:disabled { background: #555; }")
                                 .arg(consoleAmber().name()));
    footer->addWidget(back_);
    footer->addWidget(demo_);
    footer->addStretch(1);
    footer->addWidget(skip_);
    footer->addWidget(continue_);
    layout->addLayout(footer);

    connect(back_, &QPushButton::clicked, &model_, &FirstRunModel::back);
    connect(skip_, &QPushButton::clicked, &model_, &FirstRunModel::finish);
    connect(continue_, &QPushButton::clicked, &model_, &FirstRunModel::advance);
    connect(demo_, &QPushButton::clicked, this, &FirstRunView::demoRequested);
    // The anchor is read at the click, so the help that opens is the one for the step shown then.
    connect(help_, &HelpButton::clicked, this, [this] { emit helpRequested(model_.helpAnchor()); });
    connect(&model_, &FirstRunModel::changed, this, &FirstRunView::rebuild);
    connect(&model_, &FirstRunModel::done, this, &QDialog::accept);
    // The filter sits on the application object because that is where the Quit event arrives. Qt
    // drops it by itself when the dialog is destroyed.
    QCoreApplication::instance()->installEventFilter(this);
    // Comes last because it uses the header, footer and content layout made above; it also fills
    // in the texts left empty there.
    rebuild();
}

// Refusing the event keeps the setup open when the window's close button is used. During a quit it
// must be accepted, since a window that refuses to close can stop the application from quitting.
void FirstRunView::closeEvent(QCloseEvent* event)
{
    if (quitting_)
        event->accept();
    else
        event->ignore();
}

// Filters run before the application object handles the event, so the flag is already set when the
// quit asks this window to close. The event is only noted, not consumed, and the quit goes on.
bool FirstRunView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
        quitting_ = true;
    return QDialog::eventFilter(watched, event);
}

// Escape is swallowed, since QDialog would reject the dialog on it. Return goes straight to the
// model and not on to QDialog, which would click the default button.
void FirstRunView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        model_.advance();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Called for each change of the model and after a device is chosen, so it must be able to run at
// any step and repeatedly. Widgets inside the page, with their focus and cursor, do not outlive
// it.
void FirstRunView::rebuild()
{
    stepLabel_->setText(model_.stepText());
    help_->setAnchor(model_.helpAnchor().toStdString());
    back_->setVisible(model_.showsBack());
    demo_->setVisible(model_.showsDemo());
    continue_->setText(model_.continueTitle());
    continue_->setEnabled(model_.continueEnabled());
    if (current_) {
        content_->removeWidget(current_);
        current_->hide();
        // Often the call comes from a signal of a button on this very page, so deleting it at once
        // would destroy the sender in the middle of its handler. It is taken out of the layout and
        // hidden now, and deleted once control is back in the event loop.
        current_->deleteLater();
    }
    current_ = stepContent();
    content_->addWidget(current_);
    current_->show();
    // The sheet takes the height of the step it shows, its wrapped texts at the sheet's width.
    layout()->activate();
    // The width is fixed at 620, so only the height follows the step. With wrapped labels
    // sizeHint() need not match the height at that width, so it serves only when nothing in the
    // layout depends on width.
    resize(width(), layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height());
    // Runs on each rebuild of step 4, not just on entering it. It stands last so that, should the
    // model signal a change from inside it, the nested rebuild finds the new page already in
    // place.
    if (model_.step() == 4)
        model_.hostStepShown();
}

// Builds the page for the current step from the model's present values; the caller puts it into
// the layout and so gives it its parent. The optional parts are factories called for each new
// page, and the page owns and deletes what they return, so they must hand over a fresh widget each
// time.
QWidget* FirstRunView::stepContent()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    switch (model_.step()) {
    case 0: {
        v->addWidget(text(QStringLiteral("Choose the audio device that feeds the PA amplifier. It's usually the USB "
                                         "audio interface plugged into the amp's AUX input.")));
        const auto rows = model_.deviceRows();
        if (rows.empty())
            v->addWidget(text(QStringLiteral("No external audio device found. Plug in the USB audio device, or "
                                             "install Silent Output below to use this computer's own speakers or "
                                             "headphone jack."),
                              true));
        for (const auto& row : rows) {
            // Both places are filled in one call, so a percent sign in a name does no harm: with
            // two chained calls, a device named "Desk %2" would have the subtitle put into its
            // name.
            auto* button = new QPushButton(QStringLiteral("%1\n%2").arg(row.name, row.subtitle));
            button->setObjectName(QStringLiteral("deviceRow"));
            // A radio mark: the chosen row is the checked one, for the eye and for assistive tools.
            button->setCheckable(true);
            // A click flips a checkable button by itself, even the chosen one to off; the rebuild
            // after the click sets the marks from the model again.
            button->setChecked(row.chosen);
            button->setIcon(symbolIcon(
                row.chosen ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"), Qt::white, 18));
            button->setIconSize(QSize(18, 18));
            button->setStyleSheet(
                QStringLiteral("text-align: left; padding: 10px; border-radius: 10px; color: white; "
                               "background: %1")
                    .arg(row.chosen ? QStringLiteral("rgba(10,132,255,64)") : QStringLiteral("rgba(255,255,255,20)")));
            // A copy, because the handler outlives the list of rows, which is gone when this step
            // has been built.
            const std::string uid = row.uid;
            connect(button, &QPushButton::clicked, this, [this, uid] {
                model_.choose(uid);
                rebuild();
            });
            v->addWidget(button);
        }
        if (const auto warning = model_.deviceWarning()) {
            // The label shows rich text because of the symbol, so the warning is escaped to keep
            // characters such as < and & as they are.
            auto* w = text(symbolRichText(QStringLiteral("exclamationmark.triangle.fill"), systemOrange(),
                                          warning->toHtmlEscaped()));
            w->setStyleSheet(QStringLiteral("color: %1").arg(systemOrange().name()));
            v->addWidget(w);
        }
        v->addWidget(new DeviceHints::NotListed(false, parts_.openSettings));
        if (parts_.bluetoothRows)
            v->addWidget(parts_.bluetoothRows());
        if (parts_.silentOutputRow)
            v->addWidget(parts_.silentOutputRow());
        break;
    }
    case 1:
        v->addWidget(text(QStringLiteral("Turn the amp's AUX level down, then play a 1 kHz tone at \u221220 dBFS. "
                                         "Bring the AUX level up until it's comfortably loud in the room.")));
        if (parts_.toneControls)
            v->addWidget(parts_.toneControls());
        v->addWidget(text(QStringLiteral("Did it come out of the PA speakers (and not this computer)?")));
        {
            auto* answers = new QHBoxLayout;
            auto* yes = new QPushButton(QStringLiteral("Yes"));
            auto* no = new QPushButton(QStringLiteral("No"));
            connect(yes, &QPushButton::clicked, this, [this] { model_.setHeard(true); });
            connect(no, &QPushButton::clicked, this, [this] { model_.setHeard(false); });
            answers->addWidget(yes);
            answers->addWidget(no);
            answers->addStretch(1);
            v->addLayout(answers);
        }
        if (const auto hint = model_.cableHint())
            v->addWidget(text(*hint, true));
        break;
    case 2: {
        v->addWidget(text(QStringLiteral("Pick a starting voicing. It can be changed any time in Settings \u25B8 "
                                         "Sound.")));
        for (const auto& name : FirstRunModel::presetNames()) {
            auto* radio = new QRadioButton(QString::fromStdString(name));
            radio->setStyleSheet(QStringLiteral("color: white"));
            // Set before the handler is connected, so that building the page does not write the
            // preset back to the model.
            radio->setChecked(name == model_.presetName());
            // One choice toggles two buttons, the old one off and the new one on; only the one
            // going on reaches the model. The buttons exclude each other because they share the
            // page as parent.
            connect(radio, &QRadioButton::toggled, this, [this, name](bool on) {
                if (on)
                    model_.setPresetName(name);
            });
            v->addWidget(radio);
        }
        v->addWidget(text(QStringLiteral("\"VOD AUX1 (Kestrelton)\" is flat (the amp does the room EQ) with the "
                                         "compressor on and the level trimmed for the amp's 350 mV input."),
                          true));
        break;
    }
    case 3: {
        v->addWidget(text(QStringLiteral("Volunteers run the day. While Live they see Quick Board, Schedule and Log; "
                                         "Output, Settings, the Library and Go to Standby need a four-digit code.")));
        auto* field = new QLineEdit(model_.code());
        field->setObjectName(QStringLiteral("codeField"));
        field->setEchoMode(QLineEdit::Password);
        field->setPlaceholderText(QStringLiteral("Four digits (leave empty for no code)"));
        field->setFixedWidth(260);
        connect(field, &QLineEdit::textEdited, this, [this, field](const QString& typed) {
            // With the model's signals on, a change would rebuild the page and take the field away
            // while the operator is typing in it. The blocker lasts to the end of the handler; the
            // field is brought in line by hand with what the model kept, and setText() does not
            // emit textEdited again.
            const QSignalBlocker block(&model_);
            model_.setCode(typed);
            field->setText(model_.code());
        });
        v->addWidget(field);
        if (const auto error = model_.codeError()) {
            auto* e = text(*error);
            e->setObjectName(QStringLiteral("codeError"));
            e->setStyleSheet(QStringLiteral("color: %1").arg(systemOrange().name()));
            v->addWidget(e);
        }
        v->addWidget(text(QStringLiteral("Not a security feature: a guard against a well-meaning tap."), true));
        break;
    }
    default:
        // While there is progress to tell, the page is only the bar and its text; the results and
        // the buttons below come with a later rebuild, when the progress text is gone.
        if (const auto progress = model_.progressText()) {
            auto* bar = new QProgressBar;
            // An empty range makes the bar a busy indicator without a percentage.
            bar->setRange(0, 0);
            v->addWidget(bar);
            v->addWidget(text(*progress, true));
            break;
        }
        for (const auto& line : model_.checkLines()) {
            // The result has three states: none gives the information symbol, true the checkmark
            // and false the warning triangle. Only false is tinted orange; a check without a
            // result stays white and does not look like a failure.
            const QString symbol = !line.ok ? QStringLiteral("info.circle")
                : *line.ok                  ? QStringLiteral("checkmark")
                                            : QStringLiteral("exclamationmark.triangle.fill");
            const QColor tint = line.ok && !*line.ok ? systemOrange() : QColor(Qt::white); // as the text
            v->addWidget(text(symbolRichText(
                symbol, tint,
                QStringLiteral("<b>%1</b><br>%2").arg(line.title.toHtmlEscaped(), line.detail.toHtmlEscaped()))));
        }
        auto* buttons = new QHBoxLayout;
        auto* energy = new QPushButton(QStringLiteral("Open Energy Settings"));
        energy->setObjectName(QStringLiteral("openEnergySettings"));
        connect(energy, &QPushButton::clicked, this, [this] {
            if (parts_.openSettings)
                parts_.openSettings(SystemSettings::Pane::energy);
        });
        auto* again = new QPushButton(QStringLiteral("Check Again"));
        connect(again, &QPushButton::clicked, &model_, &FirstRunModel::checkAgain);
        buttons->addWidget(energy);
        buttons->addWidget(again);
        buttons->addStretch(1);
        v->addLayout(buttons);
        break;
    }
    // Takes the height left over in a short step, so that its controls stay together at the top.
    v->addStretch(1);
    return page;
}

} // namespace orvane
