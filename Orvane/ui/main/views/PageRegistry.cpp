/*
 * Makes the page for a sidebar item by calling its registered factory, and otherwise builds a
 * placeholder label with the item's title.
 */
#include "Orvane/ui/main/views/PageRegistry.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

QWidget* PageRegistry::make(SidebarItem item, QWidget* parent) const
{
    // An empty factory, or one that returns null, also ends at the placeholder, so the caller gets
    // a widget in every case.
    if (auto it = factories_.find(item); it != factories_.end() && it->second)
        if (QWidget* page = it->second(parent))
            return page;
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(QString::fromUtf8(sidebarTitle(item).data(), sidebarTitle(item).size()) +
                                 QStringLiteral(" is not built yet"),
                             page);
    label->setObjectName(QStringLiteral("placeholder"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel { color: rgba(255,255,255,0.5); font-size: 16pt; }"));
    layout->addWidget(label);
    return page;
}

} // namespace orvane
