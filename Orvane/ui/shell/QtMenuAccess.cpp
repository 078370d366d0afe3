/*
 * Presents a QMenu or QMenuBar as an indexed list of items, and reports items added to a menu
 * tree. An index is a position in the widget's current action list, which is read again on each
 * call, so removing an item moves every later one down by one. The watcher is a separate event
 * filter that installs itself on submenus recursively.
 */
#include "Orvane/ui/shell/QtMenuAccess.h"

#include <QAction>
#include <QActionEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace orvane {

QtMenuAccess::QtMenuAccess(QWidget* menu) : menu_(menu)
{
}

QList<QAction*> QtMenuAccess::actions() const
{
    return menu_->actions();
}

int QtMenuAccess::count() const
{
    return static_cast<int>(actions().size());
}

std::string QtMenuAccess::actionName(int index) const
{
    return actions().at(index)->objectName().toStdString();
}

bool QtMenuAccess::isSeparator(int index) const
{
    return actions().at(index)->isSeparator();
}

bool QtMenuAccess::isVisible(int index) const
{
    return actions().at(index)->isVisible();
}

std::unique_ptr<MenuAccess> QtMenuAccess::submenu(int index)
{
    // A plain item has no menu and yields null.
    QMenu* sub = actions().at(index)->menu();
    return sub ? std::make_unique<QtMenuAccess>(sub) : nullptr;
}

void QtMenuAccess::remove(int index)
{
    QAction* action = actions().at(index);
    menu_->removeAction(action);
    // removeAction only detaches the action, so one owned by this menu is also freed, but deferred
    // in case its own signal is still running. A submenu's action belongs to the submenu and is
    // left alone.
    if (action->parent() == menu_)
        action->deleteLater();
}

} // namespace orvane

namespace orvane {

namespace {

class AddedItemWatcher final : public QObject {
public:
    AddedItemWatcher(QWidget* root, std::function<void()> added) : QObject(root), added_(std::move(added))
    {
        watch(root);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ActionAdded) {
            // The new submenu is watched before the callback runs, so items the callback adds to
            // it are reported too.
            if (QMenu* sub = static_cast<QActionEvent*>(event)->action()->menu())
                watch(sub);
            added_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watch(QWidget* menu)
    {
        // Qt keeps one registration per filter and object, so watching a menu again does not
        // double its reports.
        menu->installEventFilter(this);
        for (QAction* a : menu->actions())
            if (QMenu* sub = a->menu())
                watch(sub);
    }

    std::function<void()> added_;
};

} // namespace

void watchAddedMenuItems(QMenuBar* bar, std::function<void()> added)
{
    new AddedItemWatcher(bar, std::move(added));
}

} // namespace orvane
