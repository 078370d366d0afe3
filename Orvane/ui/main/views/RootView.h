#pragma once
// The main window's root: the sidebar (the pages, a slot for the remotes footer, the setup-lock
// button) and the detail column on the console backdrop (demo banner, a slot for the status
// header, missed and preview banners, the page). It follows RootPageModel: the sidebar and the
// page change with "sidebarSelection" and the volunteer lock at once; each page is made afresh
// on a switch through the PageRegistry. Escape is STOP unless a text field has the focus;
// Ctrl+1…9 press the Quick Board's pads from anywhere in the window while it is shown.
// Main thread.

#include "Orvane/ui/main/SidebarItem.h"

#include <QWidget>

#include <functional>

class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace orvane {

class AuditionPlayer;
class DemoBanner;
class MissedBanner;
class PageRegistry;
class PreviewBanner;
class RootPageModel;
class Scheduler;

// Whether a key pressed with this widget focused belongs to it: text fields, editable combo
// boxes and spin boxes keep Escape and Return.
bool keepsTextKeys(const QWidget* focused);

class RootView : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        RootPageModel& root;
        const PageRegistry& pages;
        bool isDemo = false;
        std::function<void()> leaveDemo;
        Scheduler* scheduler = nullptr;
        AuditionPlayer* audition = nullptr;
        // STOP: the engine's stop, then the preview player's.
        std::function<void()> stop;
    };
    explicit RootView(Parts parts, QWidget* parent = nullptr);
    ~RootView() override;

    // Places the status header between the demo banner and the missed banner (replacing any).
    void setStatusHeader(QWidget* header);
    // Places the remotes footer above the setup-lock button (replacing any).
    void setSidebarFooter(QWidget* footer);

    QListWidget* sidebar() const { return sidebar_; }
    QPushButton* setupButton() const { return setupButton_; }
    QWidget* page() const { return page_; }
    SidebarItem pageItem() const { return pageItem_; }
    DemoBanner* demoBanner() const { return demo_; }
    MissedBanner* missedBanner() const { return missed_; }
    PreviewBanner* previewBanner() const { return preview_; }
    // At least 1300 x 760, and as large as the shown page needs beside the sidebar.
    QSize minimumSizeHint() const override;

signals:
    void pageMade(orvane::SidebarItem item, QWidget* page);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildSidebar();
    void makePage();

    Parts parts_;
    QListWidget* sidebar_ = nullptr;
    QVBoxLayout* footerSlot_ = nullptr;
    QWidget* footer_ = nullptr;
    QPushButton* setupButton_ = nullptr;
    QWidget* setupFrame_ = nullptr;
    QVBoxLayout* headerSlot_ = nullptr;
    QWidget* header_ = nullptr;
    QVBoxLayout* pageSlot_ = nullptr;
    QWidget* page_ = nullptr;
    SidebarItem pageItem_ = SidebarItem::quickBoard;
    DemoBanner* demo_ = nullptr;
    MissedBanner* missed_ = nullptr;
    PreviewBanner* preview_ = nullptr;
    bool rebuilding_ = false;
};

} // namespace orvane
