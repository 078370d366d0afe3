#pragma once
// MenuAccess over the toolkit's menus: an action's objectName is its action name. Main thread.

#include "Orvane/app/MenuCleaner.h"

#include <QList>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace orvane {

class QtMenuAccess final : public MenuAccess {
public:
    explicit QtMenuAccess(QWidget* menu); // a QMenu or a QMenuBar

    int count() const override;
    std::string actionName(int index) const override;
    bool isSeparator(int index) const override;
    bool isVisible(int index) const override;
    std::unique_ptr<MenuAccess> submenu(int index) override;
    void remove(int index) override;

private:
    QList<QAction*> actions() const;
    QWidget* menu_;
};

} // namespace orvane

namespace orvane {

// Calls `added` whenever an item is added to the menu bar or to any menu under it, menus added
// later included (the cleaner's observer). Lives as long as the bar.
void watchAddedMenuItems(QMenuBar* bar, std::function<void()> added);

} // namespace orvane
