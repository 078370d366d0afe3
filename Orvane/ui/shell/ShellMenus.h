#pragma once
// The main window's menus: File (export and import of the schedule and library, the venue
// map's five file commands, Settings, Quit), Edit (Undo and Redo of the window's undo manager,
// titled with the step's action name) and Help (the help book, then the demo library's
// commands). Items are enabled from a MenuState read each time a menu opens and whenever the
// owner calls refresh: an item that would refuse now (the lock is locked, the show is Live) is
// shown disabled rather than doing nothing. Main thread.

#include <QObject>

#include <array>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace orvane {

class AppModel;
class UndoManager;

struct MenuState {
    bool locked = false;   // the volunteer lock is locked
    bool venueMap = false; // the venue-map page offers its file actions
    bool demo = false;     // the open library is the demo library
    bool live = false;     // the show is Live: the library cannot be switched now
};

struct MenuCommands {
    std::function<void()> exportLibrary;
    std::function<void()> beginImport;
    std::function<void(int)> venueMap; // 0 importKML … 4 exportPlan
    std::function<void()> settings;
    std::function<void()> quit;
    std::function<void()> help;
    std::function<void()> openDemo;
    std::function<void()> leaveDemo;
    std::function<void()> addSamples;
    // The window's undo manager; none: the Edit menu offers nothing to undo.
    UndoManager* undo = nullptr;
};

class ShellMenus : public QObject {
    Q_OBJECT

public:
    static constexpr std::array<const char*, 5> kVenueMapTitles{
        "Import KML into Venue Map\u2026", "Export Venue Map as KML\u2026", "Export Work Order\u2026",
        "Import Layout (.json)\u2026", "Export Layout (.json)\u2026"};

    ShellMenus(QMenuBar& bar, MenuCommands commands, std::function<MenuState()> state, QObject* parent = nullptr);

    // Sets enabled and visible from the state now.
    void refresh();

    // The menus over the application object: its state, read afresh, and a refresh whenever
    // the lock, the venue map or Live changes (not only when a menu opens: a desktop's global
    // menu may never say that it opens).
    static std::function<MenuState()> stateOf(AppModel& app);
    void follow(AppModel& app);

    QMenu* fileMenu() const { return file_; }
    QMenu* helpMenu() const { return help_; }
    QMenu* editMenu() const { return edit_; }
    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }

private:
    QAction* add(QMenu* menu, const char* title, std::function<void()> run);
    void refreshEdit();

    MenuCommands commands_;
    std::function<MenuState()> state_;
    QMenu* file_ = nullptr;
    QMenu* help_ = nullptr;
    QMenu* edit_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* export_ = nullptr;
    QAction* import_ = nullptr;
    std::array<QAction*, 5> venue_{};
    QAction* leaveDemo_ = nullptr;
    QAction* openDemo_ = nullptr;
    QAction* addSamples_ = nullptr;
};

} // namespace orvane
