#pragma once
// The Isolation page's logic: the level and the three lockdown options (written straight to the
// isolation controller, which the application object stores), the texts, the shortcut button
// and its install flow: the two Do Not Disturb shortcuts written into the library's
// "Shortcuts" folder, the operator's message, and four status refreshes 5, 15, 30 and 60 s
// later on the main executor (they outlive the page). Qt Core; main thread.

#include "Orvane/devices/FocusShortcutInstaller.h"
#include "Orvane/model/values/IsolationLevel.h"
#include "Orvane/model/values/LockdownOptions.h"

#include <QObject>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class IsolationController;
class MainExecutor;

class IsolationPageModel : public QObject {
    Q_OBJECT

public:
    using Install =
        std::function<std::expected<void, FocusShortcutInstaller::InstallError>(const std::filesystem::path& folder)>;

    static constexpr const char* kIntro = "Keeps every other sound this computer makes off the PA while Live.";
    static constexpr const char* kStandbyLine = "Go to Standby to change these.";
    static constexpr const char* kFooter =
        "The checks these settings make are on Pre-Show Check. With the PA device locked, no other process can open "
        "it. Audio arriving at the amp from another source or a mixer's hardware mix-in is outside the app's control.";
    static constexpr int kRefreshSeconds[] = {5, 15, 30, 60};

    // `libraryFolder` is the library's base folder; `install` writes and opens the shortcuts.
    IsolationPageModel(IsolationController& isolation, MainExecutor& executor, std::filesystem::path libraryFolder,
                       Install install, QObject* parent = nullptr);

    IsolationLevel level() const;
    void setLevel(IsolationLevel level);
    static std::string levelText(IsolationLevel level);
    bool optionsShown() const;
    const LockdownOptions& lockdown() const;
    void setLockdown(const LockdownOptions& options);
    bool locked() const;
    std::optional<std::string> standbyLine() const;

    // None: no shortcut button.
    std::optional<std::string> shortcutButtonTitle() const;
    void installShortcuts();
    static std::string installedMessage(const std::vector<std::string>& oldShortcuts);

    const std::optional<std::string>& message() const { return message_; }
    void dismissMessage();

signals:
    void changed();

private:
    void setMessage(std::optional<std::string> message);

    IsolationController& isolation_;
    MainExecutor& executor_;
    std::filesystem::path libraryFolder_;
    Install install_;
    std::optional<std::string> message_;
};

} // namespace orvane
