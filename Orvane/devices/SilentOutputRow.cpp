/*
 * Turns the state of the installer, the device monitor and Live into one line of text and one
 * button, and turns presses into jobs. facts() gathers the inputs and the static display() maps
 * them to what is drawn, without touching any object. Signals from the installer and the monitor
 * are passed on as changed(), which tells the widget to ask again. Removal takes two calls:
 * pressButton() raises the confirmation and confirmRemoval() starts the job.
 */
#include "Orvane/devices/SilentOutputRow.h"

#include "Orvane/devices/AudioDeviceMonitor.h"

namespace orvane {

SilentOutputRow::Display SilentOutputRow::display(const Facts& facts)
{
    using Job = SilentOutputInstaller::Job;
    // The first match wins, so a running job hides the device's state and an outdated driver is
    // named before a working one.
    Display d;
    if (facts.job == Job::removing)
        d.status = "Removing Silent Output… Sound on this computer stops for a few seconds.";
    else if (facts.job == Job::installing)
        d.status = "Installing Silent Output… Sound on this computer stops for a few seconds.";
    else if (facts.present && facts.stale)
        d.status = "Silent Output is from another version of Orvane. Update it.";
    else if (facts.present)
        d.status = "Silent Output is installed: this computer's speakers and headphone jack can be the PA.";
    else if (facts.onDisk)
        d.status = "Silent Output is installed but not running. Install it again, or restart this computer.";
    else
        d.status =
            "Want this computer's speakers or headphone jack as the PA? Install Silent Output: while Live, it takes "
            "this computer's own sounds so they stay off the PA.";

    // Tested before present, so an outdated copy offers the update and not the removal, even while
    // its device is listed. The first three branches leave the action at its default, install.
    if (facts.stale) {
        d.buttonTitle = "Update Silent Output…";
    } else if (!facts.present && facts.onDisk) {
        d.buttonTitle = "Install Again…";
    } else if (!facts.present) {
        d.buttonTitle = "Install Silent Output…";
    } else {
        d.buttonTitle = "Remove Silent Output…";
        d.action = Action::confirmRemoval;
    }
    d.buttonEnabled = !facts.live && !facts.job;
    if (facts.live)
        d.note = std::string(kStandbyNote);
    d.error = facts.lastError;
    return d;
}

SilentOutputRow::SilentOutputRow(std::shared_ptr<SilentOutputInstaller> installer, const AudioDeviceMonitor& monitor,
                                 std::function<bool()> isLive, QObject* parent)
    : QObject(parent), installer_(std::move(installer)), monitor_(monitor), isLive_(std::move(isLive))
{
    // This uses the member, because the parameter of nearly the same name has already been moved
    // from.
    connect(installer_.get(), &SilentOutputInstaller::jobChanged, this, &SilentOutputRow::changed);
    connect(installer_.get(), &SilentOutputInstaller::lastErrorChanged, this, &SilentOutputRow::changed);
    connect(&monitor_, &AudioDeviceMonitor::outputDevicesChanged, this, &SilentOutputRow::changed);
}

SilentOutputRow::Facts SilentOutputRow::facts() const
{
    Facts f;
    f.job = installer_->job();
    f.present = monitor_.hasSilentOutput();
    f.onDisk = installer_->isOnDisk();
    f.stale = installer_->needsUpdate();
    // With no callback given, the row counts as not Live.
    f.live = isLive_ && isLive_();
    f.lastError = installer_->lastError();
    return f;
}

void SilentOutputRow::shown(std::function<void(const std::string&)> operatorLog)
{
    // The installer looks at log when it writes each line, so a job already running reports to the
    // new target too.
    installer_->log = std::move(operatorLog);
}

void SilentOutputRow::pressButton()
{
    // Derived afresh, so a job or Live state that began after the last drawing still blocks the
    // press.
    const Display d = display();
    if (!d.buttonEnabled)
        return;
    if (d.action == Action::confirmRemoval)
        setConfirmRemove(true);
    else
        installer_->install();
}

void SilentOutputRow::confirmRemoval()
{
    if (!confirmRemove_)
        return;
    // Lowered before anything else, so one confirmation starts at most one removal: a second call
    // stops at the check above.
    setConfirmRemove(false);
    // Going Live while the dialog was up makes the row refuse, as its button does.
    if (isLive_ && isLive_())
        return;
    installer_->run(SilentOutputInstaller::Job::removing, installer_->removeCommand());
}

void SilentOutputRow::cancelRemoval()
{
    setConfirmRemove(false);
}

void SilentOutputRow::setConfirmRemove(bool shown)
{
    if (confirmRemove_ == shown)
        return;
    confirmRemove_ = shown;
    emit changed();
}

} // namespace orvane
