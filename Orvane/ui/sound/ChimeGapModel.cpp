/*
 * Reads and edits the chime and pre-roll gap of the store's current profile, keeping no copy here.
 * Both setters go through write(), which changes the profile, saves the store, signals the change
 * and only then reports a failed save.
 */
#include "Orvane/ui/sound/ChimeGapModel.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/sound/SaveReport.h"

#include <algorithm>

namespace orvane {

std::optional<ChimeChoice> ChimeGapModel::chime() const
{
    return ChimeChoice::parse(app_.store().currentProfile()->chimeRaw);
}

void ChimeGapModel::setChime(const std::optional<ChimeChoice>& choice)
{
    const std::string raw = choice ? choice->raw() : ChimeChoice::none().raw();
    write([&](OutputProfile& p) { p.chimeRaw = raw; });
}

std::int64_t ChimeGapModel::gap() const
{
    return app_.store().currentProfile()->preRollGapMS;
}

std::string ChimeGapModel::gapLabel() const
{
    return "Pre-roll gap: " + std::to_string(gap()) + " ms";
}

void ChimeGapModel::setGap(std::int64_t ms)
{
    write([&](OutputProfile& p) { p.preRollGapMS = ms; });
}

void ChimeGapModel::write(const std::function<void(OutputProfile&)>& change)
{
    app_.store().context().modify(app_.store().currentProfile(), change);
    app_.store().save();
    emit app_.changed();
    reportFailedSave(app_);
}

void ChimeGapModel::stepBy(std::int64_t delta)
{
    // A gap of 150 stepped up gives 250, raised to 300; at 1500 a step up changes nothing, so
    // nothing is saved.
    const auto next = std::clamp(gap() + delta, kMinGap, kMaxGap);
    if (next != gap())
        setGap(next);
}

} // namespace orvane
