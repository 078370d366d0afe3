/*
 * Backs the editor card of one pole. Reads go straight to the live objects in the page's context,
 * while each write is a closure handed to the page's commit, with an action name and, for name,
 * zone and height, a key built from the pole's id. The zone is no field of the pole: it is read
 * from the first stored horn and written to all of them. Stored order and label order are
 * therefore kept apart, the first giving the zone and the second the template for a new horn.
 */
#include "Orvane/coverage/ui/PoleEditorModel.h"

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/PoleHornEditing.h"
#include "Orvane/coverage/model/SiteValues.h"

#include <cmath>

namespace orvane {

LiveList<Horn> PoleEditorModel::storedHorns() const
{
    // When hornsOf gives nothing, the pole reads as one without horns, so callers have just the
    // empty list to handle.
    auto horns = hornsOf(page_.host().context(), pole_->id);
    return horns ? *horns : LiveList<Horn>{};
}

LiveList<Horn> PoleEditorModel::horns() const
{
    return inHornLabelOrder(storedHorns());
}

QString PoleEditorModel::displayName() const
{
    return poleDisplayName(page_.host().context(), *pole_);
}

std::optional<CoverageColor> PoleEditorModel::dotColor() const
{
    if (pole_->isFuture)
        return std::nullopt;
    const LiveList<Horn> stored = storedHorns();
    std::optional<QString> zone;
    // A first horn without a zone label leaves zone empty, as a pole without horns does, so
    // zoneColor sees the same input for both.
    if (!stored.empty() && stored.front()->zoneLabel)
        zone = QString::fromStdString(*stored.front()->zoneLabel);
    return zoneColor(zone);
}

void PoleEditorModel::setName(const QString& text)
{
    page_.commit("Rename Pole", uuidKey("name-", pole_->id),
                 [&] { page_.host().context().modify(pole_, [&](Pole& p) { p.label = text.toStdString(); }); });
}

QString PoleEditorModel::zone() const
{
    const LiveList<Horn> stored = storedHorns();
    return stored.empty() ? QString() : QString::fromStdString(stored.front()->zoneLabel.value_or(""));
}

void PoleEditorModel::setZone(const QString& text)
{
    page_.commit("Change Zone", uuidKey("zone-", pole_->id), [&] {
        // A pole without horns has nowhere to keep a zone, so the loop then writes nothing.
        for (const auto& horn : storedHorns())
            page_.host().context().modify(horn, [&](Horn& h) {
                // Empty text is stored as nullopt, so a cleared zone equals one never set; zone()
                // reads both back as "".
                h.zoneLabel = text.isEmpty() ? std::nullopt : std::optional(text.toStdString());
            });
    });
}

QString PoleEditorModel::heightText() const
{
    // The fraction is cut, not rounded: 20.9 shows as "Height 20 ft". A height that is not finite
    // shows as 0.
    const double feet = std::isfinite(pole_->heightFt) ? std::trunc(pole_->heightFt) : 0;
    return QStringLiteral("Height ") + wholeNumberText(feet) + QStringLiteral(" ft");
}

void PoleEditorModel::setHeight(double feet)
{
    // Heights outside the range are pulled to its nearer end: 5 is stored as 8 and 60 as 50.
    const double clamped = std::clamp(feet, kMinHeight, kMaxHeight);
    page_.commit("Change Height", uuidKey("height-", pole_->id),
                 [&] { page_.host().context().modify(pole_, [&](Pole& p) { p.heightFt = clamped; }); });
}

void PoleEditorModel::setFuture(bool future)
{
    page_.commit("Change Future", std::nullopt,
                 [&] { page_.host().context().modify(pole_, [&](Pole& p) { p.isFuture = future; }); });
}

void PoleEditorModel::addHorn()
{
    // The card only shows poles of the page's map.
    const Live<Site> site = page_.site();
    if (!pole_->site || *pole_->site != site->id)
        return;
    ModelContext& context = page_.host().context();
    std::optional<QUuid> added;
    page_.commit("Add Horn", std::nullopt, [&] {
        const LiveList<Horn> stored = storedHorns();
        // The zone comes from the first stored horn, the one zone() reads, which need not be the
        // template chosen below.
        const std::optional<std::string> zone = stored.empty() ? std::nullopt : stored.front()->zoneLabel;
        const LiveList<Horn> ordered = inHornLabelOrder(stored);
        const Live<Horn> model = ordered.empty() ? nullptr : ordered.front();
        Horn horn{QUuid::createUuid(),
                  std::nullopt,
                  model ? model->model : std::nullopt,
                  nextHornLabel(context, *site, zone, *pole_),
                  zone,
                  0,
                  0,
                  15,
                  true};
        if (model) {
            // The new horn faces away from the template: 270 + 180 = 450, which wraps to 90.
            horn.aimDeg = std::fmod(model->aimDeg + 180, 360);
            horn.tiltDeg = model->tiltDeg;
            horn.tapW = model->tapW;
        } else {
            // Without a template the aim is the nearest street's bearing in whole degrees, or 0 if
            // there is none.
            horn.aimDeg = roundHalfAway(nearestStreetBearing(site->streets, pole_->lat, pole_->lon).value_or(0));
            horn.tiltDeg = downtiltDeg(context, *site);
        }
        const Live<Horn> live = context.insert(std::move(horn));
        context.modify(live, [&](Horn& h) { h.pole = pole_->id; });
        added = live->id;
    });
    // added is set inside the closure, so the selection moves to the new horn only after an insert
    // has really run.
    if (added)
        page_.setSelection({page_.selection().pole, added});
}

void PoleEditorModel::deletePole(const std::function<void()>& close)
{
    page_.setSelection({});
    if (close)
        close();
    page_.commit("Delete Pole", std::nullopt, [&] { (void)orvane::deletePole(page_.host().context(), pole_); });
}

void PoleEditorModel::deleteHorn(const Live<Horn>& horn)
{
    // The selected horn is copied out, handed to deleteHorn and written back after the commit with
    // whatever it then holds; the selected pole stays.
    std::optional<QUuid> selected = page_.selection().horn;
    page_.commit("Delete Horn", std::nullopt, [&] { orvane::deleteHorn(page_.host().context(), horn, selected); });
    page_.setSelection({page_.selection().pole, selected});
}

void PoleEditorModel::selectHorn(const Live<Horn>& horn)
{
    page_.setSelection({page_.selection().pole, horn->id});
}

} // namespace orvane
