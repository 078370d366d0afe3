#include "Orvane/ui/shell/ShellMenus.h"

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
        venue_[i] = add(file_, kVenueMapTitles[i], [this, i] {
            if (commands_.venueMap)
                commands_.venueMap(i);
        });
    }
    file_->addSeparator();
    QAction* settings = add(file_, "Settings\u2026", commands_.settings);
    settings->setShortcut(QKeySequence::Preferences);
    settings->setMenuRole(QAction::PreferencesRole);
    file_->addSeparator();
    QAction* quit = add(file_, "Quit Orvane", commands_.quit);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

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
    QAction* action = menu->addAction(QString::fromUtf8(title));
    connect(action, &QAction::triggered, this, [run = std::move(run)] {
        if (run)
            run();
    });
    return action;
}

void ShellMenus::refresh()
{
    const MenuState s = state_ ? state_() : MenuState{};
    export_->setEnabled(!s.locked);
    import_->setEnabled(!s.locked);
    for (QAction* a : venue_)
        a->setEnabled(s.venueMap && !s.locked);
    leaveDemo_->setVisible(s.demo);
    openDemo_->setVisible(!s.demo);
    addSamples_->setVisible(!s.demo);
}

} // namespace orvane
