#pragma once
// The main window's frame without widgets: which page the detail column shows, the sidebar's
// rows and highlighted row, the setup-lock button, the start of the window and the volunteer
// lock engaging. The chosen page lives under "sidebarSelection"; a write from any view reaches
// here through the defaults' change notification. Main thread.

#include "Orvane/ui/main/SidebarItem.h"

#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace orvane {

class Defaults;
class VolunteerLock;

// The page shown for a chosen page: the Quick Board in place of a page the lock keeps out.
SidebarItem routedPage(SidebarItem selection, bool locked);
// The sidebar's rows: every page, or only the locked set while the lock is locked.
std::vector<SidebarItem> sidebarRows(bool locked);

class RootPageModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kFirstRunCompleteKey = "firstRunComplete";

    struct SetupButton {
        std::string title;  // "Lock Setup" or "Setup…"
        std::string symbol; // "lock.open" or "lock"
        bool operator==(const SetupButton&) const = default;
    };

    RootPageModel(Defaults& defaults, VolunteerLock& lock, bool isDemo, QObject* parent = nullptr);
    ~RootPageModel() override;

    SidebarItem selection() const;
    SidebarItem page() const { return page_; }
    std::vector<SidebarItem> rows() const;
    // The row shown selected: none while the chosen page is not listed.
    std::optional<SidebarItem> highlighted() const;
    // A row chosen in the sidebar; none (a click beside the rows) keeps the current page.
    void choose(std::optional<SidebarItem> item);

    // Shown only while the lock is armed and a code is set.
    std::optional<SetupButton> setupButton() const;
    // Unlocked: locks at once. Locked: asks for the code.
    void pressSetupButton();

    bool askingCode() const { return askingCode_; }
    void setAskingCode(bool asking);
    bool showFirstRun() const { return showFirstRun_; }
    // The first-run sheet's completion: stored as done and lowered.
    void completeFirstRun();

    // The window comes on screen: the first-run sheet when setup never finished (not in the
    // demo), and the Quick Board whatever page was shown before.
    void appear();

signals:
    // The routed page changed: the detail column makes the page afresh.
    void pageChanged();
    // The rows, the highlighted row or the setup-lock button changed.
    void sidebarChanged();
    void askingCodeChanged();
    void showFirstRunChanged();

private:
    void selectionWritten();
    void lockChanged();
    void reroute();

    Defaults& defaults_;
    VolunteerLock& lock_;
    bool isDemo_;
    SidebarItem page_;
    bool wasLocked_;
    bool askingCode_ = false;
    bool showFirstRun_ = false;
    std::uint64_t observer_ = 0;
};

} // namespace orvane
