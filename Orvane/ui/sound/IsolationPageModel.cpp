/*
 * Puts the isolation controller's state into page terms and passes edits back to it. The page
 * keeps only the message itself; level, options and armed state are read from the controller on
 * each call. Changes to the controller and to the message both come out as the one changed()
 * signal. Installing runs in order: write the shortcuts, show the message, then schedule the
 * status refreshes.
 */
#include "Orvane/ui/sound/IsolationPageModel.h"

#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/IsolationController.h"

#include <QPointer>

namespace orvane {

IsolationPageModel::IsolationPageModel(IsolationController& isolation, MainExecutor& executor,
                                       std::filesystem::path libraryFolder, Install install, QObject* parent)
    : QObject(parent),
      isolation_(isolation),
      executor_(executor),
      libraryFolder_(std::move(libraryFolder)),
      install_(std::move(install))
{
    // With this object as the connection's context, Qt drops the connections when the page model
    // is destroyed.
    const auto redraw = [this] { emit changed(); };
    connect(&isolation, &IsolationController::levelChanged, this, redraw);
    connect(&isolation, &IsolationController::lockdownChanged, this, redraw);
    connect(&isolation, &IsolationController::isArmedChanged, this, redraw);
    connect(&isolation, &IsolationController::oldFocusShortcutsChanged, this, redraw);
    connect(&isolation, &IsolationController::focusShortcutInstalledChanged, this, redraw);
}

IsolationLevel IsolationPageModel::level() const
{
    return isolation_.level();
}

void IsolationPageModel::setLevel(IsolationLevel level)
{
    // Edits are ignored while the controller is armed, even if a control still sends one.
    if (!locked())
        isolation_.setLevel(level);
}

std::string IsolationPageModel::levelText(IsolationLevel level)
{
    return level == IsolationLevel::routing
        ? "Moves this computer's sound and alerts to its own speakers. Good for a laptop someone also uses."
        : "Routing, plus the options below. For a computer that does nothing but announcements.";
}

bool IsolationPageModel::optionsShown() const
{
    return level() == IsolationLevel::lockdown;
}

const LockdownOptions& IsolationPageModel::lockdown() const
{
    return isolation_.lockdown();
}

void IsolationPageModel::setLockdown(const LockdownOptions& options)
{
    if (!locked())
        isolation_.setLockdown(options);
}

bool IsolationPageModel::locked() const
{
    return isolation_.isArmed();
}

std::optional<std::string> IsolationPageModel::standbyLine() const
{
    return locked() ? std::optional<std::string>(kStandbyLine) : std::nullopt;
}

std::optional<std::string> IsolationPageModel::shortcutButtonTitle() const
{
    // The button needs all three: lockdown level, the focus shortcut option on, and the shortcut
    // not yet installed.
    if (!optionsShown() || !lockdown().runFocusShortcut || isolation_.focusShortcutInstalled())
        return std::nullopt;
    return isolation_.oldFocusShortcuts().empty() ? "Install shortcuts\u2026" : "Replace old shortcuts\u2026";
}

std::string IsolationPageModel::installedMessage(const std::vector<std::string>& oldShortcuts)
{
    std::string text = "Shortcuts will ask to add \"" + std::string(FocusShortcutInstaller::kLiveName) + "\" and \"" +
        std::string(FocusShortcutInstaller::kStandbyName) +
        "\". Click Add Shortcut for each; the Do Not Disturb line on Pre-Show Check lights white when both are in.";
    if (!oldShortcuts.empty()) {
        text += " Then delete the old ones (";
        for (std::size_t i = 0; i < oldShortcuts.size(); ++i)
            text += (i ? ", " : "") + std::string("\u201C") + oldShortcuts[i] + "\u201D";
        text += ") in the Shortcuts app: Orvane no longer runs them.";
    }
    return text;
}

void IsolationPageModel::installShortcuts()
{
    const auto done = install_(libraryFolder_ / "Shortcuts");
    // A failed install shows its error and schedules no refreshes.
    if (!done) {
        setMessage(done.error().operatorText());
        return;
    }
    setMessage(installedMessage(isolation_.oldFocusShortcuts()));
    // The controller outlives the page; the refreshes go on after the page has closed.
    QPointer<IsolationController> isolation(&isolation_);
    // The task captures only the guarded pointer, not this object, so it can run after the page
    // model is gone.
    for (const int seconds : kRefreshSeconds)
        executor_.postDelayed(std::chrono::seconds(seconds), [isolation] {
            // The pointer turns null if the controller is destroyed first, and the refresh is then
            // skipped.
            if (isolation)
                isolation->refreshShortcutStatus();
        });
}

void IsolationPageModel::dismissMessage()
{
    setMessage(std::nullopt);
}

void IsolationPageModel::setMessage(std::optional<std::string> message)
{
    // Stored before the signal, so that a slot reading message() gets the new text.
    message_ = std::move(message);
    emit changed();
}

} // namespace orvane
