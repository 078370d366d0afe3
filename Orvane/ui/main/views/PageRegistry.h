#pragma once
// One factory per sidebar page, filled by the shell: the main window's detail column makes each
// page afresh through it on every switch. A page without a factory shows a plain placeholder.
// Main thread.

#include "Orvane/ui/main/SidebarItem.h"

#include <functional>
#include <map>

class QWidget;

namespace orvane {

class PageRegistry {
public:
    using Factory = std::function<QWidget*(QWidget* parent)>;

    void add(SidebarItem item, Factory factory) { factories_[item] = std::move(factory); }
    bool has(SidebarItem item) const { return factories_.contains(item); }
    // A new page for the item; the placeholder "<title> is not built yet" when none is registered.
    QWidget* make(SidebarItem item, QWidget* parent) const;

private:
    std::map<SidebarItem, Factory> factories_;
};

} // namespace orvane
