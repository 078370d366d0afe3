/*
 * Presents and edits the sound of one zone at a time. Each setter goes through update, which reads
 * the current zone's sound, changes one part and hands the whole back to the application object.
 * Nothing is cached here but the selected id, so a view redraws from fresh values whenever changed
 * is emitted.
 */
#include "Orvane/ui/sound/ZoneSoundCardModel.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/sound/SaveReport.h"
#include "Orvane/ui/sound/ZoneOutputRowModel.h"

#include <fmt/format.h>

#include <algorithm>

namespace orvane {

ZoneSoundCardModel::ZoneSoundCardModel(AppModel& app, QObject* parent) : QObject(parent), app_(app)
{
    // Zone, application and engine signals all end in the one changed signal, as the test button
    // depends on the engine as well as on the zones.
    const auto redraw = [this] { emit changed(); };
    connect(&app, &AppModel::zoneOutputsChanged, this, redraw);
    connect(&app, &AppModel::activeZonesChanged, this, redraw);
    connect(&app, &AppModel::changed, this, redraw);
    connect(&app.engine(), &PAEngine::runningChanged, this, redraw);
    connect(&app.engine(), &PAEngine::playingChanged, this, redraw);
}

const std::vector<ZoneOutput>& ZoneSoundCardModel::zones() const
{
    return app_.zoneOutputs();
}

std::optional<ZoneOutput> ZoneSoundCardModel::currentZone() const
{
    const auto& all = zones();
    if (all.empty())
        return std::nullopt;
    // A selected zone that no longer exists falls back to the first. The id itself is kept, so the
    // zone is current again if it returns.
    if (selected_)
        if (auto at = std::ranges::find(all, *selected_, &ZoneOutput::id); at != all.end())
            return *at;
    return all.front();
}

void ZoneSoundCardModel::select(const QUuid& zone)
{
    selected_ = zone;
    emit changed();
}

ZoneSound ZoneSoundCardModel::storedSound() const
{
    const auto zone = currentZone();
    // Qualified because the member function sound() would otherwise hide the free function.
    return zone ? orvane::sound(*zone) : ZoneSound{};
}

std::vector<double> ZoneSoundCardModel::paddedGains(std::vector<double> gains)
{
    // Cuts as well as pads: three gains get four zeros appended, and nine keep their first seven.
    gains.resize(kBands, 0.0);
    return gains;
}

ZoneSound ZoneSoundCardModel::sound() const
{
    auto s = storedSound();
    s.eqGains = paddedGains(std::move(s.eqGains));
    return s;
}

void ZoneSoundCardModel::update(const std::function<void(ZoneSound&)>& change)
{
    const auto zone = currentZone();
    if (!zone)
        return;
    // Starts from the padded sound, so a change may index any of the seven bands. It also means
    // that a shorter stored list is written back with seven gains on the first edit of any
    // setting.
    auto s = sound();
    change(s);
    app_.updateZoneSound(*zone, s);
    reportFailedSave(app_);
}

void ZoneSoundCardModel::setLevel(double db)
{
    update([db](ZoneSound& s) { s.levelDB = db; });
}

void ZoneSoundCardModel::setEqOn(bool on)
{
    update([on](ZoneSound& s) { s.eqOn = on; });
}

void ZoneSoundCardModel::setGain(std::size_t band, double db)
{
    // Valid bands are 0 to 6; anything higher is ignored without a save.
    if (band >= kBands)
        return;
    update([band, db](ZoneSound& s) { s.eqGains[band] = db; });
}

void ZoneSoundCardModel::setLowCut(bool on)
{
    update([on](ZoneSound& s) { s.lowCut = on; });
}

void ZoneSoundCardModel::setCompressorOn(bool on)
{
    update([on](ZoneSound& s) { s.compressorOn = on; });
}

void ZoneSoundCardModel::setThreshold(double db)
{
    update([db](ZoneSound& s) { s.compressorThresholdDB = db; });
}

std::optional<ChimeChoice> ZoneSoundCardModel::chime() const
{
    // No stored text means the zone has no chime of its own, which differs from a stored choice of
    // no chime.
    const auto raw = storedSound().chimeRaw;
    return raw ? std::optional<ChimeChoice>(ChimeChoice::parse(*raw)) : std::nullopt;
}

void ZoneSoundCardModel::setChime(const std::optional<ChimeChoice>& choice)
{
    update([&](ZoneSound& s) { s.chimeRaw = choice ? std::optional<std::string>(choice->raw()) : std::nullopt; });
}

std::string ZoneSoundCardModel::masterChimeLabel() const
{
    return "Master chime (" + ChimeChoice::parse(app_.store().currentProfile()->chimeRaw).displayName() + ")";
}

bool ZoneSoundCardModel::resetEnabled() const
{
    // Compares the sound as stored, before padding, with the default one.
    return currentZone() && storedSound() != ZoneSound{};
}

void ZoneSoundCardModel::reset()
{
    // Replaces the whole sound, the padded gains included, so the default is stored exactly as
    // resetEnabled compares it.
    update([](ZoneSound& s) { s = ZoneSound{}; });
}

void ZoneSoundCardModel::flat()
{
    update([](ZoneSound& s) {
        s.eqGains.assign(kBands, 0.0);
        s.lowCut = false;
    });
}

bool ZoneSoundCardModel::testEnabled() const
{
    const auto zone = currentZone();
    return zone && ZoneOutputRowModel::testEnabled(app_, zone->id);
}

std::string ZoneSoundCardModel::testToolTip() const
{
    const auto zone = currentZone();
    return "Play the quiet test tone (5 s, \u221230 dBFS) in " + (zone ? zone->name : std::string()) +
        " only, with its settings";
}

void ZoneSoundCardModel::playTest()
{
    // testEnabled is true only with a current zone, so the dereference below has a value.
    if (testEnabled())
        app_.playZoneTestTone(currentZone()->id);
}

std::pair<std::string, bool> ZoneSoundCardModel::levelReadout(double db)
{
    // Exactly 0 is dimmed and has no sign; other levels show their sign and one decimal, so 2.5
    // reads "+2.5 dB" and -3 reads "-3.0 dB".
    if (db == 0)
        return {"0 dB", true};
    return {fmt::format("{:+.1f} dB", db), false};
}

std::string ZoneSoundCardModel::thresholdReadout(double db)
{
    // Rounded to whole decibels: -18.4 reads "-18 dB".
    return fmt::format("{:.0f} dB", db);
}

} // namespace orvane
