/*
 * Lays out one of three pages in a single column, chosen when the view is made, and joins its
 * cards to the app, the engine and the page model. The model holds the passing state: a message or
 * a tone awaiting confirmation is set there first, and the matching alert follows from a zero
 * timer, once the code that set it has returned. Visibility of the live microphone and zone sound
 * cards follows the devices and zones. The page model and the context must exist before any card
 * is built and stay until the last card is gone.
 */
#include "Orvane/ui/sound/views/OutputSettingsView.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/base/QtText.h"
#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/ui/kit/ConsoleKeyStyle.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/ToggleKey.h"
#include "Orvane/ui/sound/SoundPageModel.h"
#include "Orvane/ui/sound/views/CompressorCardView.h"
#include "Orvane/ui/sound/views/ConsoleEQPanel.h"
#include "Orvane/ui/sound/views/LiveMicCard.h"
#include "Orvane/ui/sound/views/MonitorCard.h"
#include "Orvane/ui/sound/views/OutputPageCards.h"
#include "Orvane/ui/sound/views/SoundDialogs.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

// The initialisers depend on each other in the order the members are declared: own dialogs, the
// dialogs reference, the page model, then the context that points to the model. Reordering those
// members would use one before it exists. The view makes its own dialogs only when the services
// bring none.
OutputSettingsView::OutputSettingsView(AppModel& app, Part part, Services services, QWidget* parent)
    : QWidget(parent),
      app_(app),
      part_(part),
      ownDialogs_(services.dialogs ? nullptr : new SoundDialogs(this)),
      dialogs_(services.dialogs ? *services.dialogs : *ownDialogs_),
      page_(std::make_unique<SoundPageModel>(app, dialogs_)),
      context_(std::make_unique<OutputPageContext>(OutputPageContext{
          app, *page_, {}, std::move(services.notListed), std::move(services.openSettings), services.chimes}))
{
    // Cancelling gives none. Confirming with the field left blank gives an empty name, which is
    // not the same as none.
    askPresetName = [this]() -> std::optional<QString> {
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Save Preset"), QStringLiteral("Name"),
                                                   QLineEdit::Normal, QString(), &ok);
        return ok ? std::optional(name) : std::nullopt;
    };
    column_ = new QVBoxLayout(this);
    column_->setSpacing(16);
    switch (part_) {
    case Part::paDevice:
        buildSpeakers();
        break;
    case Part::sound:
        buildSound();
        break;
    case Part::isolation:
        buildIsolation();
        break;
    }
    // Takes up the spare height, so a short page stays at the top instead of spreading its cards.
    column_->addStretch(1);
    // The alert shows once the change that set the message has finished.
    connect(page_.get(), &SoundPageModel::messageChanged, this, [this] {
        if (page_->message())
            QTimer::singleShot(0, this, &OutputSettingsView::showMessage);
    });
}

// The base class would delete the children only after this class's members are gone, which is too
// late for the cards. Direct children are enough, as each one takes its own descendants with it.
OutputSettingsView::~OutputSettingsView()
{
    // The cards first: they read the page model, which goes with the members.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

// Accepts the nullptr of a maker that leaves its place empty, so callers needn't check.
void OutputSettingsView::add(QWidget* widget)
{
    if (widget)
        column_->addWidget(widget);
}

void OutputSettingsView::showMessage()
{
    // The call was queued, so the message may have been cleared in the meantime.
    if (!page_->message())
        return;
    dialogs_.alert({*page_->message(), "", {"OK"}});
    // Clearing the message can't bring up another alert, because the handler in the constructor
    // queues one only while a message is present.
    page_->setMessage(std::nullopt); // "OK" or closed: either way it is gone
}

// ---- Speakers and Isolation -----------------------------------------------------------------------------

void OutputSettingsView::buildSpeakers()
{
    add(makeSpeakersCard(*context_));
    // Passes a copy of the callback; the context keeps its own.
    add(new MonitorCard(app_.paMonitor(), app_.monitor(), context_->openSettings));
    // The card sits in a holder, and refreshSpeakers() shows or hides the holder. The card's own
    // visibility is left alone.
    liveMicPlace_ = new QWidget;
    auto* holder = new QVBoxLayout(liveMicPlace_);
    holder->setContentsMargins(0, 0, 0, 0);
    liveMic_ = new LiveMicCard(app_);
    holder->addWidget(liveMic_);
    add(liveMicPlace_);
    add(makeDetailsCard(*context_));
    connect(&app_.engine(), &PAEngine::pinnedDeviceChanged, this, &OutputSettingsView::refreshSpeakers);
    connect(&app_.monitor(), &AudioDeviceMonitor::outputDevicesChanged, this, &OutputSettingsView::refreshSpeakers);
    // Sets the first visibility; the two connections above only report later changes.
    refreshSpeakers();
}

void OutputSettingsView::refreshSpeakers()
{
    // The live microphone needs a connected PA device with an input.
    const auto uid = app_.engine().pinnedDeviceUID();
    // No device results both when none is pinned and when the pinned one isn't in the list, and
    // the holder is hidden either way. A connected device with 0 inputs hides it too; 1 input is
    // enough to show it.
    const auto device = uid ? app_.monitor().device(*uid) : std::nullopt;
    liveMicPlace_->setVisible(device && device->inputChannels >= 1);
}

void OutputSettingsView::buildIsolation()
{
    add(makeIsolationCard(*context_));
}

// ---- Sound ------------------------------------------------------------------------------------------------

void OutputSettingsView::buildSound()
{
    add(topRow());
    eqPanel_ = new ConsoleEQPanel(*page_);
    add(eqPanel_);
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(16);
    rowLayout->setAlignment(Qt::AlignTop);
    compressor_ = new CompressorCardView(*page_);
    rowLayout->addWidget(compressor_, 1, Qt::AlignTop);
    // Both cards have stretch 1 and share the width equally. Without a chime source there is no
    // second card and the compressor has the row to itself.
    if (QWidget* chime = makeChimeGapCard(*context_))
        rowLayout->addWidget(chime, 1, Qt::AlignTop);
    add(row);
    zoneSound_ = makeZoneSoundCard(*context_);
    // The card exists only with a chime source, so the handler that uses it is connected only
    // inside this branch.
    if (zoneSound_) {
        add(zoneSound_);
        // Shown only while at least one zone output exists. It is called once below for the state
        // at the start, then on each change of the zones.
        const auto follow = [this] { zoneSound_->setVisible(!app_.zoneOutputs().empty()); };
        connect(&app_, &AppModel::zoneOutputsChanged, this, follow);
        follow();
    }
}

// Returns the row without a parent; add() puts it in the column, which gives it one.
QWidget* OutputSettingsView::topRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    presetButton_ = new QToolButton;
    presetButton_->setPopupMode(QToolButton::InstantPopup);
    presetMenu_ = new QMenu(presetButton_);
    presetButton_->setMenu(presetMenu_);
    layout->addWidget(presetButton_);

    saveKey_ = new ConsoleKey(QStringLiteral("Save Preset\u2026"),
                              ConsoleKeyStyle{greyWhite(0.28), false, false, std::nullopt, true});
    connect(saveKey_, &QAbstractButton::clicked, this, &OutputSettingsView::savePresetFlow);
    layout->addWidget(saveKey_);

    // The handlers below capture this reference. It refers to the app's engine and not to a local
    // object, so it stays usable after this method has returned.
    PAEngine& engine = app_.engine();
    // A click asks the engine for the opposite of its present state. The connection below sets the
    // key from the engine, so the key also follows a bypass changed elsewhere.
    abKey_ = new ToggleKey(QStringLiteral("A / B Bypass"), engine.abBypass(),
                           [&engine] { engine.setAbBypass(!engine.abBypass()); });
    abKey_->setToolTip(QStringLiteral("Hear the output with EQ and compressor out; limiter and master gain stay in"));
    connect(&engine, &PAEngine::abBypassChanged, abKey_, [this, &engine] { abKey_->setOn(engine.abBypass()); });
    layout->addWidget(abKey_);

    toneButton_ = new QToolButton;
    toneButton_->setText(QStringLiteral("Test Tone\u2026"));
    toneButton_->setPopupMode(QToolButton::InstantPopup);
    auto* tones = new QMenu(toneButton_);
    for (TestTone tone : SoundPageModel::menuTones())
        connect(tones->addAction(qs(std::string(label(tone)))), &QAction::triggered, this, [this, tone] {
            page_->chooseTone(tone);
            // The menu's handler only records the tone. The question waits for the event loop, so
            // it doesn't open inside the menu action, and confirmTone() reads the choice back from
            // the page model.
            QTimer::singleShot(0, this, &OutputSettingsView::confirmTone);
        });
    toneButton_->setMenu(tones);
    // The test tone menu can be opened only while the engine runs.
    const auto running = [this, &engine] { toneButton_->setEnabled(engine.isRunning()); };
    connect(&engine, &PAEngine::runningChanged, toneButton_, running);
    running();
    layout->addWidget(toneButton_);
    layout->addStretch(1);

    rebuildPresetMenu();
    connect(page_.get(), &SoundPageModel::presetsChanged, this, &OutputSettingsView::rebuildPresetMenu);
    connect(&app_, &AppModel::presetNameChanged, this, &OutputSettingsView::rebuildPresetMenu);
    // A change in the chain can alter which preset the label names, but not the list of presets.
    // Only the button's text is renewed, and the menu is left as it is.
    connect(&engine, &PAEngine::chainChanged, this,
            [this] { presetButton_->setText(QStringLiteral("Preset: ") + qs(page_->presetChoice().label)); });
    return row;
}

// Builds the whole menu anew from one reading of the preset choice, so the label, the sections and
// the Delete list agree with each other.
void OutputSettingsView::rebuildPresetMenu()
{
    const PresetChoice choice = page_->presetChoice();
    presetButton_->setText(QStringLiteral("Preset: ") + qs(choice.label));
    // Actions made by addAction() are deleted here along with their connections, so handlers don't
    // pile up from one rebuild to the next.
    presetMenu_->clear();
    // Each handler holds its own copy of the preset, since the lists passed in are gone by the
    // time an entry is clicked.
    const auto addPresets = [this](const QString& title, const std::vector<PresetStore::Preset>& presets) {
        presetMenu_->addSection(title);
        for (const auto& p : presets)
            connect(presetMenu_->addAction(qs(p.name)), &QAction::triggered, this,
                    [this, p] { page_->applyPreset(p); });
    };
    addPresets(QStringLiteral("Built in"), choice.builtIn());
    // Two saved presets give a Saved section with two entries and a Delete menu with the same two
    // names. With none saved, both are left out. Built-in presets are never offered for deletion.
    const auto saved = choice.saved();
    if (!saved.empty())
        addPresets(QStringLiteral("Saved"), saved);
    presetMenu_->addSeparator();
    connect(presetMenu_->addAction(QStringLiteral("Export Current\u2026")), &QAction::triggered, this,
            [this] { page_->exportCurrent(); });
    connect(presetMenu_->addAction(QStringLiteral("Import\u2026")), &QAction::triggered, this,
            [this] { page_->importPreset(); });
    if (!saved.empty()) {
        QMenu* remove = presetMenu_->addMenu(QStringLiteral("Delete"));
        for (const auto& p : saved)
            connect(remove->addAction(qs(p.name)), &QAction::triggered, this,
                    [this, name = p.name] { page_->deletePreset(name); });
    }
}

void OutputSettingsView::savePresetFlow()
{
    // None means the operator cancelled, and nothing is saved.
    if (const auto name = askPresetName())
        page_->savePreset(name->toStdString());
}

void OutputSettingsView::confirmTone()
{
    // Runs from a timer, so the pending tone may already be gone; then there is nothing to ask.
    const auto tone = page_->pendingTone();
    if (!tone)
        return;
    const int answer = dialogs_.alert(
        {SoundPageModel::confirmTitle(*tone), SoundPageModel::kConfirmMessage, {"Play for 20 s", "Cancel"}});
    // The answer is the index of the button: 0 is "Play for 20 s". Any other answer drops the
    // tone, so it doesn't stay pending.
    if (answer == 0)
        page_->playPendingTone();
    else
        page_->cancelTone();
}

} // namespace orvane
