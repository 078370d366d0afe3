/*
 * Walks the operator through five setup steps and applies the choices as the steps are left. step_
 * drives the texts and buttons; advance applies the preset or the volunteer code before it moves
 * on, and on the last step hands over to finish. The device rows and warning are worked out afresh
 * from the app's current device list at each call. The host check arrives later through a
 * callback, with checking_ allowing one read at a time. Views follow changed() and read the state
 * again.
 */
#include "Orvane/ui/main/FirstRunModel.h"

#include "Orvane/app/VolunteerLock.h"
#include "Orvane/model/sound/PresetStore.h"
#include "Orvane/model/store/LibraryStore.h"

#include <QPointer>

namespace orvane {

FirstRunModel::FirstRunModel(FirstRunApp& app, VolunteerLock& volunteer, LibraryStore& store, QObject* parent)
    : QObject(parent), app_(app), volunteer_(volunteer), store_(store)
{
}

const QStringList& FirstRunModel::titles()
{
    // stepText indexes this list by step_ and advance stops at kStepCount, so the number of titles
    // must stay equal to kStepCount.
    static const QStringList t{"PA device", "Test tone", "Profile", "Volunteer code", "This Computer"};
    return t;
}

QString FirstRunModel::stepText() const
{
    return QStringLiteral("Step %1 of %2 \u00B7 %3").arg(step_ + 1).arg(titles().size()).arg(titles()[step_]);
}

QString FirstRunModel::helpAnchor() const
{
    return step_ <= 1 ? QStringLiteral("hardware") : QStringLiteral("first-run");
}

QString FirstRunModel::continueTitle() const
{
    return step_ + 1 == kStepCount ? QStringLiteral("Finish") : QStringLiteral("Continue");
}

bool FirstRunModel::continueEnabled() const
{
    // Only the device step can block: it needs a pinned device, while the later steps can be
    // passed without an answer.
    return step_ != 0 || app_.pinnedDeviceUID().has_value();
}

std::vector<std::string> FirstRunModel::presetNames()
{
    std::vector<std::string> names;
    for (const auto& p : PresetStore::builtInPresets())
        names.push_back(p.name);
    return names;
}

void FirstRunModel::advance()
{
    if (!continueEnabled() || finished_)
        return;
    if (step_ == 2) {
        // applyPreset expects the name of a built-in preset, so the name is looked up first. An
        // unknown name applies nothing, yet the step still moves on.
        const auto names = presetNames();
        if (std::find(names.begin(), names.end(), presetName_) != names.end())
            app_.applyPreset(presetName_);
    }
    if (step_ == 3) {
        const std::string typed = code_.toStdString();
        // An empty code takes neither branch: the step is optional, and a code set earlier stays
        // as it is. The check is needed even for four characters, because filterCode also lets
        // through numeric characters other than 0 to 9.
        if (VolunteerLock::isValidCode(typed)) {
            volunteer_.setCode(typed);
            codeError_.reset();
        } else if (!code_.isEmpty()) {
            // A code that is not four digits 0-9 would be dropped without a word while the
            // operator believes the lock is set: say so and stay.
            codeError_ = QStringLiteral("Use exactly four digits.");
            emit changed();
            return;
        }
    }
    // On step_ 4 the sum is 5, so setup ends here and step_ never runs past the last title.
    if (step_ + 1 == kStepCount) {
        finish();
        return;
    }
    ++step_;
    emit changed();
}

void FirstRunModel::back()
{
    if (step_ == 0)
        return;
    --step_;
    emit changed();
}

void FirstRunModel::finish()
{
    if (finished_)
        return;
    // Set before done() so that a slot calling finish or advance again returns at once and the
    // event is logged a single time. The code below still uses members after the signal, so a slot
    // run directly must not delete the model.
    finished_ = true;
    emit done();
    QStringList parts;
    if (const auto name = app_.pinnedDeviceName())
        parts << "PA: " + QString::fromStdString(*name);
    parts << "preset " + QString::fromStdString(presetName_);
    if (volunteer_.hasCode())
        parts << QStringLiteral("volunteer code set");
    store_.logSystemEvent("First-run setup finished", SystemEventOutcome::ok, "Operator",
                          parts.join(QStringLiteral(" \u00B7 ")).toStdString());
}

std::vector<DeviceHints::DeviceRow> FirstRunModel::deviceRows() const
{
    return DeviceHints::deviceRows(app_.outputDevices(), app_.pinnedDeviceUID());
}

std::optional<QString> FirstRunModel::deviceWarning() const
{
    return DeviceHints::deviceWarning(app_.outputDevices(), app_.pinnedDeviceUID());
}

bool FirstRunModel::keepAwakeRowVisible() const
{
    return DeviceHints::keepAwakeRowVisible(app_.outputDevices(), app_.pinnedDeviceUID());
}

void FirstRunModel::setHeard(bool heard)
{
    heard_ = heard;
    emit changed();
}

std::optional<QString> FirstRunModel::cableHint() const
{
    // An unanswered heard_ is an empty optional, which compares unequal to false; the hint
    // therefore needs an explicit no.
    if (heard_ != false)
        return std::nullopt;
    return QStringLiteral("Check the cable from the USB device to the amp's AUX input, the amp's input selector, and "
                          "that the right device is chosen in step 1.");
}

QString FirstRunModel::filterCode(const QString& typed)
{
    QString out;
    int kept = 0;
    // Goes by whole code points, so a numeric character stored as a surrogate pair is neither
    // split nor counted twice. For example "12a345" gives "1234".
    for (const char32_t c : typed.toUcs4()) {
        if (kept == 4)
            break;
        if (!QChar::isNumber(c))
            continue;
        out += QString::fromUcs4(&c, 1);
        ++kept;
    }
    return out;
}

void FirstRunModel::setCode(const QString& typed)
{
    code_ = filterCode(typed);
    codeError_.reset();
    emit changed();
}

std::vector<FirstRunModel::CheckLine> FirstRunModel::checkLines(const HostChecks& c)
{
    // A laptop gets fixed advice in place of the sleep and restart checks. The empty ok marks a
    // line with no pass or fail.
    if (c.isLaptop)
        return {
            {std::nullopt, "Keep the lid open",
             "This is a laptop. Closing the lid sleeps it and no app can stop that. Keep it open, or run it closed "
             "only with power and an external display attached."},
            {true, "Idle sleep prevented while Live",
             "Orvane keeps the computer awake between announcements whenever it's Live."},
        };
    const bool sleepOff = c.systemSleepMinutes == 0;
    const bool restarts = c.autoRestart == true;
    return {
        {sleepOff, "Prevent automatic sleeping",
         sleepOff ? QStringLiteral("System sleep is off.")
                  : QStringLiteral("Turn on \"Prevent automatic sleeping when the display is off\" in the desktop's "
                                   "power settings.")},
        {restarts, "Start up automatically after a power failure",
         restarts ? QStringLiteral("On.")
                  : QStringLiteral("Turn it on in the desktop's power settings so a power blip doesn't end the day.")},
    };
}

std::vector<FirstRunModel::CheckLine> FirstRunModel::checkLines() const
{
    return checks_ ? checkLines(*checks_) : std::vector<CheckLine>{};
}

void FirstRunModel::hostStepShown()
{
    // Showing the step again keeps the earlier result; checkAgain skips the checks_ test to force
    // a new read.
    if (!checks_ && !checking_)
        readHost();
}

void FirstRunModel::checkAgain()
{
    if (!checking_)
        readHost();
}

void FirstRunModel::readHost()
{
    // Set before the call, so that a callback run at once still leaves it false at the end.
    checking_ = true;
    // The read may finish after the sheet is gone; the QPointer turns null when the model is
    // destroyed, and the callback then does nothing.
    QPointer<FirstRunModel> self(this);
    app_.readHostChecks([self](HostChecks result) {
        if (!self)
            return;
        self->checks_ = result;
        self->checking_ = false;
        emit self->changed();
    });
}

} // namespace orvane
