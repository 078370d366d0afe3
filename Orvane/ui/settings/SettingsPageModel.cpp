/*
 * Keeps the selected pane in Defaults and not in a member: select writes the key, and the observer
 * on that key emits paneChanged whoever wrote it. The search text and its filtered list do live
 * here, and a search can move the selection through the same select path.
 */
#include "Orvane/ui/settings/SettingsPageModel.h"

#include "Orvane/ui/main/SidebarItem.h"

#include <algorithm>

namespace orvane {

SettingsPageModel::SettingsPageModel(Defaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), filtered_(filteredPanes(""))
{
    // The callback holds this, so the destructor has to remove it, and the Defaults must outlive
    // the model.
    observer_ = defaults_.observe(kSettingsPaneKey, [this] { emit paneChanged(); });
}

SettingsPageModel::~SettingsPageModel()
{
    defaults_.stopObserving(observer_);
}

SettingsPane SettingsPageModel::pane() const
{
    const auto raw = defaults_.stringValue(kSettingsPaneKey);
    return raw ? settingsPaneFromRaw(*raw).value_or(SettingsPane::general) : SettingsPane::general;
}

void SettingsPageModel::select(std::optional<SettingsPane> pane)
{
    if (!pane)
        return;
    defaults_.set(kSettingsPaneKey, std::string(rawValue(*pane)));
}

void SettingsPageModel::setSearch(const QString& text)
{
    if (text == search_)
        return;
    search_ = text;
    filtered_ = filteredPanes(text.toStdString());
    emit searchChanged();
    if (!filtered_.empty() && std::ranges::find(filtered_, pane()) == filtered_.end())
        select(filtered_.front());
}

} // namespace orvane
