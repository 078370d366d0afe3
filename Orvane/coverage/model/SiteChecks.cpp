/*
 * Builds the check lines and the Go Live refusal from stored data, and picks the site they apply
 * to. The figures come from ampLoad and wireRunFacts and the wording from ampLoadCheck,
 * wireRunCheck and overloadMessage, so loads are not compared with ratings here. Both
 * activeCoverageSite overloads end in the same selection, and nothing here changes the context.
 */
#include "Orvane/coverage/model/SiteChecks.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/base/Json.h"
#include "Orvane/coverage/model/CoverageChecks.h"
#include "Orvane/coverage/model/SiteLoad.h"
#include "Orvane/model/text/LocalizedCompare.h"

#include <algorithm>

namespace orvane {

std::vector<IsolationCheck> coverageChecks(ModelContext& context, const Site* site)
{
    if (!site)
        return {};
    std::vector<IsolationCheck> checks{ampLoadCheck(ampLoad(context, *site))};

    auto runs = wireRunsOf(context, site->id);
    if (!runs)
        return checks;
    // The future flag filters runs only; the amp line built above still counts horns on future
    // poles.
    std::erase_if(*runs, [](const Live<WireRun>& run) { return run->isFuture; });
    // UTF-8 text compares byte by byte in the order of its scalar values.
    std::stable_sort(runs->begin(), runs->end(), [](const Live<WireRun>& a, const Live<WireRun>& b) {
        return a->zoneLabel.value_or(std::string()) < b->zoneLabel.value_or(std::string());
    });
    for (const auto& run : *runs) {
        std::optional<QString> zone;
        // A missing label sorts together with an empty one, but stays missing in the check itself.
        if (run->zoneLabel)
            zone = QString::fromStdString(*run->zoneLabel);
        checks.push_back(wireRunCheck(run->id, zone, wireRunFacts(context, *run, *site)));
    }
    return checks;
}

std::optional<QString> goLiveOverloadMessage(ModelContext& context, const Site* site)
{
    if (!site)
        return std::nullopt;
    return overloadMessage(QString::fromStdString(site->name), ampLoad(context, *site));
}

Live<Site> activeCoverageSite(ModelContext& context, const QUuid& profileID, const std::optional<QString>& savedID)
{
    auto sites = context.fetch<Site>();
    if (!sites)
        return nullptr;
    std::erase_if(*sites, [&](const Live<Site>& site) { return site->profileID != profileID; });
    // Sorting must come before the search below, because front() is the fallback when no id
    // matches. Sites whose names compare equal keep their fetched order.
    std::stable_sort(sites->begin(), sites->end(), [](const Live<Site>& a, const Live<Site>& b) {
        return localizedStandardCompare(a->name, b->name) < 0;
    });
    if (savedID) {
        const std::string wanted = savedID->toStdString();
        for (const auto& site : *sites) {
            // The comparison is on text, so a saved id in another spelling than uuidText writes
            // does not match.
            if (json::uuidText(site->id) == wanted)
                return site;
        }
    }
    return sites->empty() ? nullptr : sites->front();
}

Live<Site> activeCoverageSite(ModelContext& context, const QUuid& profileID, const Defaults& defaults)
{
    std::optional<QString> saved;
    if (const auto text = defaults.stringValue(kCoverageSiteKey))
        saved = QString::fromStdString(*text);
    return activeCoverageSite(context, profileID, saved);
}

} // namespace orvane
