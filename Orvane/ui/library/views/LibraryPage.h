#pragma once
// The Library page as the main window shows it: the library list over the application object's
// store, previews through its playback service and audition player, and the page's alerts
// (a preview that could not start, an import's result) shown as the application's toasts.
// Main thread.

#include <QWidget>

#include <memory>

namespace orvane {

class AppModel;
class LibraryView;
class PageRegistry;
class UndoManager;

class LibraryPage : public QWidget {
    Q_OBJECT
public:
    // `undo` (optional) outlives the page.
    LibraryPage(AppModel& app, UndoManager* undo, QWidget* parent = nullptr);
    ~LibraryPage() override;

    LibraryView& view() { return *view_; }

private:
    struct Models;
    std::unique_ptr<Models> models_;
    LibraryView* view_ = nullptr;
};

// Registers the Library page of the main window: each switch makes it afresh over the
// application object. `app` and `undo` (optional) outlive the registry.
void addLibraryPage(PageRegistry& pages, AppModel& app, UndoManager* undo = nullptr);

} // namespace orvane
