/*
 * Connects the pure check rules to the running services. Lines are worked out from a fresh
 * snapshot at each request, and jumps are made by writing the stored selection and then signalling
 * the page. The services are held by reference and must outlive the model.
 */
#include "Orvane/ui/main/PreShowPageModel.h"

#include "Orvane/app/AppLog.h"
#include "Orvane/app/VolunteerLock.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/ui/main/Clipboard.h"
#include "Orvane/ui/main/PreShowReport.h"

namespace orvane {

PreShowPageModel::PreShowPageModel(Services services, Calendar calendar, QString version, QString host, QObject* parent)
    : QObject(parent),
      services_(services),
      calendar_(std::move(calendar)),
      version_(std::move(version)),
      host_(std::move(host))
{
}

std::vector<PreShowItem> PreShowPageModel::items() const
{
    return PreShowCheck::items(services_.state.preShowState());
}

bool PreShowPageModel::locked() const
{
    // A null lock counts as unlocked.
    return services_.volunteer && services_.volunteer->isLocked();
}

std::optional<QString> PreShowPageModel::fixButtonTitle(const PreShowItem& item) const
{
    return PreShowCheck::fixButtonTitle(item, locked());
}

void PreShowPageModel::copyReport(const std::vector<PreShowItem>& shown)
{
    const auto rows = PreShowReport::recentRows(services_.store);
    // The lines come from the caller as displayed, while the Live and hold state in the report's
    // head is read anew here.
    const auto state = services_.state.preShowState();
    const QString text =
        PreShowReport::reportText(shown, state, rows, version_, host_, services_.clock.now(), calendar_);
    services_.clipboard.setText(text);
    // The flag is never reset, so the signal goes out on the first copy only; later copies still
    // replace the clipboard and add a log line.
    if (!copied_) {
        copied_ = true;
        emit copiedChanged();
    }
    services_.log.add("Pre-Show Check report copied");
}

void PreShowPageModel::fix(const PreShowItem& item)
{
    // Tested again here, because the lock may have closed after the button was drawn.
    if (locked())
        return;
    if (item.pane)
        openSettingsPane(*item.pane);
    else if (item.opensCoverage)
        switchPage(QStringLiteral("coverage"));
}

void PreShowPageModel::openSettingsPane(SettingsPane pane)
{
    // The pane is stored before the page switch is signalled, so a listener that reads it on the
    // switch finds the new value.
    services_.defaults.set("settingsPane", std::string(rawValue(pane)));
    switchPage(QStringLiteral("settings"));
}

void PreShowPageModel::switchPage(const QString& page)
{
    services_.defaults.set("sidebarSelection", page.toStdString());
    emit pageSwitched(page);
}

} // namespace orvane
