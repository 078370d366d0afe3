#include "Orvane/ui/shell/QtMenuAccess.h"

#include <QAction>
#include <QMenu>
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
    QMenu* sub = actions().at(index)->menu();
    return sub ? std::make_unique<QtMenuAccess>(sub) : nullptr;
}

void QtMenuAccess::remove(int index)
{
    QAction* action = actions().at(index);
    menu_->removeAction(action);
    if (action->parent() == menu_)
        action->deleteLater();
}

} // namespace orvane
