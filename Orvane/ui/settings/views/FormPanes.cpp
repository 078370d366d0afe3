// The grouped-form panes of SettingsPaneView: General, Schedule, Voices, Feedback Control,
// Keyboard Shortcuts, Volunteer Mode, Emergency Tone and Log.

#include "Orvane/app/AppModel.h"
#include "Orvane/app/LoginItem.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/base/QtText.h"
#include "Orvane/content/ExternalTTS.h"
#include "Orvane/control/HotKeySetup.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/playback/EmergencyPINSettings.h"
#include "Orvane/ui/kit/MarginMeter.h"
#include "Orvane/ui/settings/SettingsOptions.h"
#include "Orvane/ui/settings/VoiceTest.h"
#include "Orvane/ui/settings/VolunteerCodeModel.h"
#include "Orvane/ui/settings/views/FormKit.h"
#include "Orvane/ui/settings/views/SettingsPaneView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace orvane {

// Builds the Startup and Keep awake sections from the state at this moment, then keeps them
// current through signals. The login toggle works on a LoginItem and stores nothing in defaults
// here, while the crash recovery toggle is an ordinary stored flag.
void SettingsPaneView::general(QVBoxLayout* form)
{
    // The handlers below capture d by reference, so a change is written straight to the app's
    // settings. The app must outlive the widgets built here, and the other panes that capture d
    // depend on the same rule.
    Defaults& d = services_.app.defaults();
    auto* startup = form::section(form, QStringLiteral("Startup"));
    // The factory is optional. If loginItem_ is still null after this, the login toggle and its
    // error line are left out and the rest of the section is built as usual.
    if (services_.makeLoginItem)
        loginItem_ = services_.makeLoginItem();
    if (loginItem_) {
        // Handlers hold this raw pointer while loginItem_ keeps ownership, so the item must not be
        // replaced or destroyed while the toggle can still be clicked.
        LoginItem* item = loginItem_.get();
        auto* login = form::toggle(startup, QStringLiteral("Open Orvane at login"), item->isEnabled(),
                                   [item](bool on) { item->setEnabled(on); });
        login->setObjectName(QStringLiteral("loginToggle"));
        auto* error = form::caption(startup, {}, true);
        // Shows what the item reports, not what was clicked. If switching on did not take effect,
        // the next changed signal puts the box back to isEnabled() and shows the error text, if
        // there is one.
        auto refresh = [item, login, error] {
            // Signals are blocked while the box is set from the item, so that showing its state is
            // not taken for a click and sent back to setEnabled().
            const QSignalBlocker block(login);
            login->setChecked(item->isEnabled());
            error->setVisible(item->error().has_value());
            error->setText(qs(item->error().value_or("")));
        };
        // The checkbox is the context object, so the connection ends with it and refresh cannot
        // run on a deleted login toggle.
        connect(item, &LoginItem::changed, login, refresh);
        refresh();
    }
    form::toggle(startup, QStringLiteral("Go Live again automatically after a crash or power loss"),
                 SettingsOptions::autoRearm(d), [&d](bool on) { d.set(settings_keys::autoRearm, on); })
        ->setObjectName(QStringLiteral("autoRearm"));
    form::caption(startup, SettingsTexts::autoRearmNote);
    auto* awake = form::section(form, QStringLiteral("Keep awake"));
    // What holds now, not what is meant: Go Live may have failed to take the assertion.
    AppModel& app = services_.app;
    auto* awakeState = form::valueRow(awake, QStringLiteral("While Live"), {});
    awakeState->setObjectName(QStringLiteral("keepAwakeState"));
    awakeState->setWordWrap(true);
    // Chooses the line from three facts: whether the app is armed, whether sleep is being
    // prevented, and whether prevention is unavailable. The callback and the reason are copied
    // into the lambda, so it doesn't need services_ later.
    auto followAwake = [&app, awakeState, prevented = services_.idleSleepPrevented,
                        unavailable = services_.idleSleepUnavailable] {
        const bool live = app.isolation().isArmed();
        // A known reason comes first unless prevention demonstrably works. With a reason set, live
        // and prevented() false, the line gives the reason; with the same reason but prevented()
        // true, it falls through to "Idle sleep prevented". The callback is tested before it is
        // called because it may be empty.
        if (unavailable && !(live && prevented && prevented()))
            awakeState->setText(QStringLiteral("Idle sleep can't be prevented on this computer (%1): set its power "
                                               "settings so it never sleeps")
                                    .arg(QString::fromStdString(*unavailable)));
        else
            awakeState->setText(!live || !prevented ? QStringLiteral("Idle sleep will be prevented")
                                    : prevented()
                                    ? QStringLiteral("Idle sleep prevented")
                                    : QStringLiteral("Idle sleep NOT prevented: set this computer's power settings "
                                                     "so it never sleeps"));
    };
    // The line is worked out again only when the armed state changes, so prevented() must already
    // give the new answer when this signal arrives.
    connect(&app.isolation(), &IsolationController::isArmedChanged, awakeState, followAwake);
    followAwake();
    form::caption(awake, SettingsTexts::keepAwakeNote);
}

// Builds the late tolerance stepper and the picker for interrupted sequences. Both write to
// defaults at once; there is no separate apply step.
void SettingsPaneView::schedule(QVBoxLayout* form)
{
    Defaults& d = services_.app.defaults();
    auto* missed = form::section(form, QStringLiteral("Missed announcements"));
    auto* stepper = new QWidget;
    auto* steps = new QHBoxLayout(stepper);
    steps->setContentsMargins(0, 0, 0, 0);
    auto* value = new QLabel;
    value->setObjectName(QStringLiteral("lateToleranceValue"));
    auto* down = new QPushButton(QStringLiteral("−"));
    auto* up = new QPushButton(QStringLiteral("+"));
    down->setObjectName(QStringLiteral("lateToleranceDown"));
    up->setObjectName(QStringLiteral("lateToleranceUp"));
    for (auto* b : {down, up})
        b->setFixedWidth(28);
    steps->addWidget(value);
    steps->addWidget(down);
    steps->addWidget(up);
    // Reads the stored tolerance afresh and derives the label and both button states from it, so
    // the three cannot disagree.
    auto refresh = [&d, value, down, up] {
        const double v = SettingsOptions::lateTolerance(d);
        value->setText(qs(SettingsOptions::lateToleranceText(v)));
        // A trial step finds the limits without repeating them here: if stepping down from v gives
        // v again, v is already the lowest value and the button is disabled. The line below does
        // the same for the top.
        down->setEnabled(SettingsOptions::steppedLateTolerance(v, -1) != v);
        up->setEnabled(SettingsOptions::steppedLateTolerance(v, +1) != v);
    };
    // One handler serves both buttons, with direction -1 or +1 copied into each lambda. The button
    // pointers are also captured inside refresh, which is copied along with it.
    for (auto [button, direction] : {std::pair{down, -1}, std::pair{up, +1}})
        connect(button, &QPushButton::clicked, this, [&d, refresh, direction] {
            // The step starts from the stored value, not from one remembered by the lambda, so
            // repeated clicks build on each other. It has to be stored before refresh(), which
            // reads it back.
            d.set(settings_keys::lateTolerance,
                  SettingsOptions::steppedLateTolerance(SettingsOptions::lateTolerance(d), direction));
            refresh();
        });
    refresh();
    form::row(missed, QStringLiteral("Late tolerance"), stepper);
    form::caption(missed, SettingsTexts::lateNote);

    auto* sequences = form::section(form, QStringLiteral("Sequences"));
    const auto& choices = SettingsOptions::sequenceResumeChoices();
    // The picker hands back the choice's own value, here a bool, and that is what gets stored. The
    // order of the choices can therefore change without altering the meaning of a saved setting.
    form::picker<bool>(sequences, QStringLiteral("After an interruption"), choices,
                       SettingsOptions::choiceIndex(choices, SettingsOptions::sequenceResumeContinues(d)),
                       [&d](const bool& v) { d.set(settings_keys::sequenceResumeContinues, v); })
        ->setObjectName(QStringLiteral("sequenceResume"));
    form::caption(sequences, SettingsTexts::sequenceNote);
}

// Builds the engine picker, the fields for an external command and the voice test. Three lambdas
// divide the work: load fills the fields from defaults, show swaps the system note for the
// external fields, and testState follows the running test.
void SettingsPaneView::voices(QVBoxLayout* form)
{
    Defaults& d = services_.app.defaults();
    AppModel& app = services_.app;
    // The view is the parent, so the tester lives as long as the view and can outlast a single
    // click while a test runs.
    voiceTest_ = new VoiceTest({services_.runner, services_.processes, VoiceTest::playThrough(app)}, this);
    auto* rows = form::section(form, QStringLiteral("Generate from text"));
    const auto& engines = SettingsOptions::ttsEngineChoices();
    auto* engine = form::picker<std::string>(rows, QStringLiteral("Engine"), engines,
                                             SettingsOptions::choiceIndex(engines, SettingsOptions::ttsEngine(d)),
                                             [&d](const std::string& v) { d.set(settings_keys::ttsEngine, v); });
    engine->setObjectName(QStringLiteral("ttsEngine"));
    auto* systemNote = form::caption(rows, SettingsTexts::systemVoicesNote);

    auto* external = new QWidget;
    external->setObjectName(QStringLiteral("externalFields"));
    auto* ext = new QVBoxLayout(external);
    ext->setContentsMargins(0, 0, 0, 0);
    ext->addWidget(new QLabel(QStringLiteral("Command")));
    auto* command = new QPlainTextEdit;
    command->setObjectName(QStringLiteral("ttsCommand"));
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(command->font().pointSizeF() * 0.85);
    command->setFont(mono);
    // The box grows from two to four text lines plus 12 pixels. With a line spacing of 14 that
    // gives a minimum of 40 and a maximum of 68 pixels. It is measured on the smaller mono font
    // set just above, so the font has to be chosen first.
    const int line = QFontMetrics(mono).lineSpacing();
    command->setMinimumHeight(line * 2 + 12);
    command->setMaximumHeight(line * 4 + 12);
    ext->addWidget(command);
    auto* voiceList = new QLineEdit;
    voiceList->setObjectName(QStringLiteral("ttsVoices"));
    auto* voiceRow = new QHBoxLayout;
    voiceRow->addWidget(new QLabel(QStringLiteral("Voices (comma-separated)")));
    voiceRow->addWidget(voiceList, 1);
    ext->addLayout(voiceRow);
    auto* buttons = new QHBoxLayout;
    auto* kokoro = new QPushButton(QStringLiteral("Use Kokoro example"));
    auto* test = new QPushButton(QStringLiteral("Test"));
    test->setObjectName(QStringLiteral("ttsTest"));
    buttons->addWidget(kokoro);
    buttons->addWidget(test);
    buttons->addStretch(1);
    ext->addLayout(buttons);
    auto* result = form::caption(ext, {});
    result->setObjectName(QStringLiteral("ttsResult"));
    form::caption(ext, SettingsTexts::placeholdersNote);
    // The block gets its place in the layout before show() makes it visible. A widget without a
    // parent would open as a window of its own.
    rows->addWidget(external);

    auto load = [&d, command, voiceList] {
        // setPlainText() emits textChanged, which is connected below to a write into defaults.
        // Without the blocker, merely displaying the command would store it as if the user had
        // typed it.
        const QSignalBlocker a(command), b(voiceList);
        command->setPlainText(qs(ExternalTTS::commandTemplate(d)));
        // A missing voices key shows the default list without saving it, so the key stays absent
        // until the user edits the field or presses the example button.
        voiceList->setText(qs(d.stringValue(ExternalTTS::kVoicesKey).value_or(ExternalTTS::kDefaultVoices)));
    };
    // Decides by the stored engine, not by the picker's index. Only the value "external" brings up
    // the command fields, and they are reloaded each time so that they match defaults.
    auto show = [&d, systemNote, external, load] {
        const bool isExternal = SettingsOptions::ttsEngine(d) == "external";
        systemNote->setVisible(!isExternal);
        external->setVisible(isExternal);
        if (isExternal)
            load();
    };
    // show reads the engine back from defaults, so the picker's own handler must have stored the
    // new choice before this runs. The picker is created, with its handler, ahead of this
    // connection.
    connect(engine, &QComboBox::activated, this, show);
    // Each edit is saved as it happens. textChanged also fires for text set by code, unlike
    // textEdited on the voices field, which reports only typing.
    connect(command, &QPlainTextEdit::textChanged, this,
            [&d, command] { d.set(ExternalTTS::kTemplateKey, command->toPlainText().toStdString()); });
    connect(voiceList, &QLineEdit::textEdited, this,
            [&d](const QString& text) { d.set(ExternalTTS::kVoicesKey, text.toStdString()); });
    // Overwrites both the command and the voices with the example. They are stored first because
    // load() blocks the signals that would otherwise save them.
    connect(kokoro, &QPushButton::clicked, this, [&d, load] {
        d.set(ExternalTTS::kTemplateKey, std::string(ExternalTTS::kDefaultTemplate));
        d.set(ExternalTTS::kVoicesKey, std::string(ExternalTTS::kDefaultVoices));
        load();
    });
    VoiceTest* tester = voiceTest_;
    // The command comes from the box and the voices from defaults. Both are what the user sees,
    // since every edit has already been stored.
    connect(test, &QPushButton::clicked, this,
            [&d, tester, command] { tester->start(command->toPlainText().toStdString(), ExternalTTS::voices(d)); });
    // The button is disabled during a test, so a second click cannot start another one over it.
    // The result line is hidden while there is no result.
    auto testState = [tester, test, result] {
        test->setText(tester->testing() ? QStringLiteral("Testing…") : QStringLiteral("Test"));
        test->setEnabled(!tester->testing());
        result->setVisible(tester->result().has_value());
        result->setText(qs(tester->result().value_or("")));
    };
    connect(tester, &VoiceTest::changed, this, testState);
    // The signals only report later changes, so both lambdas run once by hand to set the first
    // state. For an external engine, show() also fills the fields.
    testState();
    show();
}

// Shows the two measured margins and the switch for automatic control. The margins are read only
// and come from the engine; the switch goes to defaults.
void SettingsPaneView::feedback(QVBoxLayout* form)
{
    Defaults& d = services_.app.defaults();
    PAEngine& engine = services_.app.engine();
    auto* margins = form::section(form, QStringLiteral("Feedback margin"));
    // Makes a cell that holds both a "not measured" text and a meter, and returns the two for
    // refresh to switch between. Hidden widgets take no space in the layout, so the visible one
    // sits alone in the row.
    auto marginRow = [margins, this](const QString& label, const char* name) {
        auto* cell = new QWidget;
        cell->setObjectName(QString::fromUtf8(name));
        auto* l = new QHBoxLayout(cell);
        l->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(QString::fromUtf8(SettingsTexts::notMeasured));
        text->setStyleSheet(QStringLiteral("color: #a9adb3;"));
        auto* meter = new MarginMeter(0, 8);
        l->addWidget(text);
        l->addWidget(meter);
        form::row(margins, label, cell);
        return std::pair{text, meter};
    };
    auto mic = marginRow(QStringLiteral("Computer mic"), "micMargin");
    auto phone = marginRow(QStringLiteral("iPhone talk"), "phoneMargin");
    auto refresh = [&engine, mic, phone] {
        // Each row is paired with its own margin, read anew on every call. A margin that is lost
        // again brings back the text.
        for (auto [row, value] : {std::pair{mic, engine.micMarginDB()}, std::pair{phone, engine.phoneMarginDB()}}) {
            row.first->setVisible(!value);
            row.second->setVisible(value.has_value());
            // This tests whether a value exists, not whether it is nonzero: a measured margin of 0
            // dB is shown on the meter.
            if (value)
                row.second->setMargin(*value);
        }
    };
    connect(&engine, &PAEngine::marginsChanged, this, refresh);
    refresh();
    form::caption(margins, SettingsTexts::feedbackMarginNote);
    auto* control = form::section(form, QStringLiteral("Feedback control"));
    form::toggle(control, QStringLiteral("Control feedback on live voices automatically"),
                 SettingsOptions::feedbackGuard(d), [&d](bool on) { d.set(settings_keys::feedbackGuard, on); })
        ->setObjectName(QStringLiteral("feedbackGuard"));
    form::caption(control, SettingsTexts::feedbackControlNote);
}

// Builds the hotkey pickers, which store the chosen combination as a string, and shows any problem
// the app reports with the keys. Nothing is registered here; the pane only writes settings and
// listens for hotKeyProblemChanged.
void SettingsPaneView::shortcuts(QVBoxLayout* form)
{
    Defaults& d = services_.app.defaults();
    AppModel& app = services_.app;
    auto* keys = form::section(form, QStringLiteral("Global hotkeys"));
    const auto stop = SettingsOptions::hotKeyChoices(HotKeyCombo::stopAllChoices());
    form::picker<std::string>(keys, QStringLiteral("Stop All"), stop,
                              SettingsOptions::choiceIndex(stop, SettingsOptions::stopKey(d)),
                              [&d](const std::string& v) { d.set(hotkey_keys::stopAll, v); })
        ->setObjectName(QStringLiteral("stopKey"));
    const auto ptt = SettingsOptions::hotKeyChoices(HotKeyCombo::pushToTalkChoices());
    form::picker<std::string>(keys, QStringLiteral("Push-to-talk (hold)"), ptt,
                              SettingsOptions::choiceIndex(ptt, SettingsOptions::pttKey(d)),
                              [&d](const std::string& v) { d.set(hotkey_keys::pushToTalk, v); })
        ->setObjectName(QStringLiteral("pttKey"));
    // The modifier picker sits in its own holder so that its whole row, label included, can be
    // hidden at once. It is built before the toggle because the toggle's handler needs the
    // pointer, but added after it so that it appears below.
    auto* boardHolder = new QWidget;
    auto* boardRow = new QVBoxLayout(boardHolder);
    boardRow->setContentsMargins(0, 0, 0, 0);
    const auto board = SettingsOptions::boardModifierChoices();
    form::picker<std::string>(boardRow, QStringLiteral("Quick Board keys"), board,
                              SettingsOptions::choiceIndex(board, SettingsOptions::boardModifiers(d)),
                              [&d](const std::string& v) { d.set(hotkey_keys::quickBoardModifiers, v); })
        ->setObjectName(QStringLiteral("boardModifiers"));
    form::toggle(keys, QStringLiteral("Quick Board keys in other apps"), SettingsOptions::boardKeysOn(d),
                 [&d, boardHolder](bool on) {
                     d.set(hotkey_keys::quickBoard, on);
                     // Only the row is hidden. The chosen modifiers stay in defaults and are there
                     // again when the keys are switched back on.
                     boardHolder->setVisible(on);
                 })
        ->setObjectName(QStringLiteral("boardKeysOn"));
    keys->addWidget(boardHolder);
    // Sets the first state, which the toggle's handler covers only for later clicks. It comes
    // after addWidget() so that the holder is not shown as a separate window.
    boardHolder->setVisible(SettingsOptions::boardKeysOn(d));
    auto* problem = form::caption(keys, {}, true);
    problem->setObjectName(QStringLiteral("hotKeyProblem"));
    auto refresh = [&app, problem] {
        problem->setVisible(app.hotKeyProblem().has_value());
        problem->setText(qs(app.hotKeyProblem().value_or("")));
    };
    connect(&app, &AppModel::hotKeyProblemChanged, this, refresh);
    refresh();
    form::caption(keys, SettingsTexts::hotKeyNote);

    auto* more = form::section(form, QStringLiteral("Shortcuts and Stream Deck"));
    // This desktop has no Shortcuts app to open: the button is shown and does nothing.
    auto* open = new QPushButton(QStringLiteral("Open Shortcuts"));
    auto* openRow = new QHBoxLayout;
    openRow->addWidget(open);
    openRow->addStretch(1);
    more->addLayout(openRow);
    form::caption(more, SettingsTexts::shortcutsNote);
}

// The field, buttons and note are a view over VolunteerCodeModel. Typing goes to the model through
// edit(), clicks go to save() and remove(), and changed leads back to refresh.
void SettingsPaneView::volunteer(QVBoxLayout* form)
{
    auto* rows = form::section(form, QStringLiteral("Volunteer mode"));
    auto* model = new VolunteerCodeModel(services_.app.volunteer(), this);
    auto* line = new QWidget;
    auto* l = new QHBoxLayout(line);
    l->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("volunteerCode"));
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(QStringLiteral("4 digits"));
    field->setFixedWidth(90);
    auto* save = new QPushButton(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("volunteerSave"));
    auto* remove = new QPushButton(QStringLiteral("Remove"));
    remove->setObjectName(QStringLiteral("volunteerRemove"));
    l->addWidget(field);
    l->addWidget(save);
    l->addWidget(remove);
    auto* label = new QLabel;
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(line);
    rows->addLayout(row);
    auto* note = form::caption(rows, {});
    note->setObjectName(QStringLiteral("volunteerNote"));
    form::caption(rows, SettingsTexts::volunteerNote);
    auto refresh = [model, field, save, remove, label, note] {
        label->setText(model->rowLabel());
        // The text is set only if it differs, because setText() moves the cursor to the end and
        // would disturb someone typing in the middle.
        if (field->text() != model->newCode())
            field->setText(model->newCode());
        save->setEnabled(model->canSave());
        remove->setVisible(model->canRemove());
        note->setVisible(model->note().has_value());
        note->setText(model->note().value_or(QString()));
    };
    // edit() decides how much of the typed text is kept, and the field is corrected if it differs.
    // textEdited is not emitted by setText(), so the correction doesn't call this handler again.
    connect(field, &QLineEdit::textEdited, model, [model, field](const QString& t) {
        const QString kept = model->edit(t);
        if (kept != field->text())
            field->setText(kept);
    });
    connect(save, &QPushButton::clicked, model, &VolunteerCodeModel::save);
    connect(remove, &QPushButton::clicked, model, &VolunteerCodeModel::remove);
    connect(model, &VolunteerCodeModel::changed, this, refresh);
    refresh();
}

// Works like the volunteer pane, but the two PIN fields are mirrored into plain members of the
// model. Its submit() takes no arguments, so the members must be current before the button is
// clicked.
void SettingsPaneView::emergency(QVBoxLayout* form)
{
    auto* model = new EmergencyPINSettings(services_.app.emergencyPIN(), this);
    auto* rows = form::section(form, QString::fromUtf8(EmergencyPINSettings::kHeader));
    auto* status = form::valueRow(rows, QStringLiteral("Emergency PIN"), {});
    auto* entry = new QLabel;
    rows->addWidget(entry);
    auto* first = new QLineEdit;
    first->setObjectName(QStringLiteral("newPIN"));
    first->setPlaceholderText(QStringLiteral("New PIN (4 to 6 digits)"));
    auto* again = new QLineEdit;
    again->setObjectName(QStringLiteral("againPIN"));
    again->setPlaceholderText(QStringLiteral("New PIN again"));
    for (auto* f : {first, again}) {
        f->setEchoMode(QLineEdit::Password);
        rows->addWidget(f);
    }
    auto* buttons = new QHBoxLayout;
    auto* submit = new QPushButton;
    submit->setObjectName(QStringLiteral("submitPIN"));
    auto* remove = new QPushButton(QStringLiteral("Remove PIN"));
    buttons->addWidget(submit);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    rows->addLayout(buttons);
    auto* message = form::caption(rows, {});
    message->setObjectName(QStringLiteral("pinMessage"));
    form::caption(rows, QString::fromUtf8(EmergencyPINSettings::kExplanation));
    auto refresh = [model, status, entry, first, again, submit, remove, message] {
        status->setText(qs(model->statusText()));
        entry->setText(qs(model->entryHeader()));
        submit->setText(qs(model->submitTitle()));
        submit->setEnabled(model->submitEnabled());
        remove->setVisible(model->removeVisible());
        message->setVisible(model->message().has_value());
        message->setText(qs(model->message().value_or("")));
        // Carries changes made by the model, such as emptied entries, back into the field. Equal
        // text is left alone to keep the cursor where it is.
        if (first->text().toStdString() != model->newPIN)
            first->setText(qs(model->newPIN));
        if (again->text().toStdString() != model->again)
            again->setText(qs(model->again));
    };
    // Writing the member directly emits no changed signal, so refresh doesn't run and the button
    // state has to be updated here.
    connect(first, &QLineEdit::textEdited, model, [model, submit](const QString& t) {
        model->newPIN = t.toStdString();
        submit->setEnabled(model->submitEnabled());
    });
    connect(again, &QLineEdit::textEdited, model, [model](const QString& t) { model->again = t.toStdString(); });
    connect(submit, &QPushButton::clicked, model, &EmergencyPINSettings::submit);
    connect(remove, &QPushButton::clicked, model, &EmergencyPINSettings::removePIN);
    connect(model, &EmergencyPINSettings::changed, this, refresh);
    refresh();
}

// Stores how long entries are kept, as a whole number of days taken from the chosen item. Picking
// a value removes nothing in this pane.
void SettingsPaneView::log(QVBoxLayout* form)
{
    Defaults& d = services_.app.defaults();
    auto* rows = form::section(form, QStringLiteral("Log"));
    const auto& choices = SettingsOptions::retentionChoices();
    form::picker<std::int64_t>(rows, QStringLiteral("Keep log entries"), choices,
                               SettingsOptions::choiceIndex(choices, SettingsOptions::retentionDays(d)),
                               [&d](const std::int64_t& days) { d.set(settings_keys::retentionDays, days); })
        ->setObjectName(QStringLiteral("retention"));
    form::caption(rows, SettingsTexts::logNote);
}

} // namespace orvane
