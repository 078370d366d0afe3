/*
 * Builds the File, Edit and Help menus once, then only changes the state and titles of the actions
 * it keeps. refresh() pulls a MenuState through state_ and applies it to File and Help when either
 * opens and, after follow(), on signals from the application object. Edit takes another path:
 * refreshEdit() reads the undo manager directly as that menu opens.
 */
#include "Orvane/ui/shell/ShellMenus.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/UndoManager.h"
#include "Orvane/ui/kit/LiteralLabel.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace orvane {

ShellMenus::ShellMenus(QMenuBar& bar, MenuCommands commands, std::function<MenuState()> state, QObject* parent)
    : QObject(parent), commands_(std::move(commands)), state_(std::move(state))
{
    file_ = bar.addMenu(QStringLiteral("&File"));
    file_->setObjectName(QStringLiteral("fileMenu"));
    export_ = add(file_, "Export Schedule & Library\u2026", commands_.exportLibrary);
    import_ = add(file_, "Import Schedule & Library\u2026", commands_.beginImport);
    file_->addSeparator();
    for (int i = 0; i < 5; ++i) {
        // The index handed on is the row in kVenueMapTitles, so "Export Work Order…" calls
        // venueMap(2).
        venue_[i] = add(file_, kVenueMapTitles[i], [this, i] {
            if (commands_.venueMap)
                commands_.venueMap(i);
        });
    }
    file_->addSeparator();
    QAction* settings = add(file_, "Settings\u2026", commands_.settings);
    settings->setShortcut(QKeySequence::Preferences);
    // On macOS the role moves the item into the application menu, as does the one for Quit.
    settings->setMenuRole(QAction::PreferencesRole);
    file_->addSeparator();
    QAction* quit = add(file_, "Quit Orvane", commands_.quit);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    // Edit: the shortcuts stay enabled while the menu is closed, so they always reach the undo
    // manager (which does nothing without a step); the menu shows the real state when open.
    edit_ = bar.addMenu(QStringLiteral("&Edit"));
    edit_->setObjectName(QStringLiteral("editMenu"));
    undo_ = add(edit_, "Undo", [this] {
        if (commands_.undo)
            commands_.undo->undo();
    });
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = add(edit_, "Redo", [this] {
        if (commands_.undo)
            commands_.undo->redo();
    });
    redo_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    connect(edit_, &QMenu::aboutToShow, this, &ShellMenus::refreshEdit);
    // A disabled QAction ignores its shortcut. If the state set by refreshEdit() outlasted the
    // menu, opening Edit with nothing to undo would leave Ctrl+Z dead for a step recorded later.
    connect(edit_, &QMenu::aboutToHide, this, [this] {
        undo_->setEnabled(true);
        redo_->setEnabled(true);
    });

    help_ = bar.addMenu(QStringLiteral("&Help"));
    help_->setObjectName(QStringLiteral("helpMenu"));
    add(help_, "Orvane Help", commands_.help)->setShortcut(QKeySequence::HelpContents);
    help_->addSeparator();
    leaveDemo_ = add(help_, "Leave Demo", commands_.leaveDemo);
    openDemo_ = add(help_, "Load Demo Library\u2026", commands_.openDemo);
    addSamples_ = add(help_, "Add Sample Content to My Library\u2026", commands_.addSamples);

    connect(file_, &QMenu::aboutToShow, this, &ShellMenus::refresh);
    connect(help_, &QMenu::aboutToShow, this, &ShellMenus::refresh);
    refresh();
}

QAction* ShellMenus::add(QMenu* menu, const char* title, std::function<void()> run)
{
    // Titles such as "Export Schedule & Library…" hold a real ampersand, which Qt would otherwise
    // take as a mnemonic marker.
    QAction* action = menu->addAction(literalLabel(QString::fromUtf8(title)));
    // The action belongs to its menu, not to this object. Using this as the context ends the
    // connection if this object is destroyed first. An empty callback makes the item do nothing.
    connect(action, &QAction::triggered, this, [run = std::move(run)] {
        if (run)
            run();
    });
    return action;
}

void ShellMenus::refreshEdit()
{
    const UndoManager* undo = commands_.undo;
    // A step named "Move Speaker" gives "Undo Move Speaker"; a missing or empty name leaves the
    // bare verb.
    const auto title = [](const char* verb, const std::optional<std::string>& name) {
        return name && !name->empty() ? QString::fromUtf8(verb) + ' ' + QString::fromStdString(*name)
                                      : QString::fromUtf8(verb);
    };
    undo_->setText(title("Undo", undo ? undo->undoActionName() : std::nullopt));
    redo_->setText(title("Redo", undo ? undo->redoActionName() : std::nullopt));
    undo_->setEnabled(undo && undo->canUndo());
    redo_->setEnabled(undo && undo->canRedo());
}

std::function<MenuState()> ShellMenus::stateOf(AppModel& app)
{
    // Holds a reference, so app must outlive the returned function. The four values follow the
    // field order of MenuState, and since all are bools the compiler would not notice a swap.
    return [&app] {
        return MenuState{app.volunteer().isLocked(), app.coverageFiles().has_value(), app.isDemo(), app.isLiveNow()};
    };
}

void ShellMenus::follow(AppModel& app)
{
    // Call this once per application object: each call adds another set of connections.
    connect(&app.volunteer(), &VolunteerLock::changed, this, &ShellMenus::refresh);
    connect(&app, &AppModel::coverageFilesChanged, this, &ShellMenus::refresh);
    connect(&app, &AppModel::liveChanged, this, &ShellMenus::refresh);
    refresh();
}

void ShellMenus::refresh()
{
    // Without a state callback every flag is false: export and import are enabled, the venue map
    // items are disabled and the demo is offered.
    const MenuState s = state_ ? state_() : MenuState{};
    export_->setEnabled(!s.locked);
    import_->setEnabled(!s.locked);
    for (QAction* a : venue_)
        a->setEnabled(s.venueMap && !s.locked);
    // Leave Demo and the two items that bring demo content in are never visible together.
    leaveDemo_->setVisible(s.demo);
    openDemo_->setVisible(!s.demo);
    addSamples_->setVisible(!s.demo);
    // Switching the library restarts the program: not while Live, nor while locked.
    leaveDemo_->setEnabled(!s.locked && !s.live);
    openDemo_->setEnabled(!s.locked && !s.live);
    // Adding samples waits for the lock but, unlike the two items above, not for the show to leave
    // Live.
    addSamples_->setEnabled(!s.locked);
}

} // namespace orvane
