/*
 * Converts the sound settings to and from JSON and builds, recognises and derives the graphic EQ
 * layout: one high-pass followed by seven parametric bands. Reading goes down the nested types
 * through Reader, which keeps the first error, and a failed part fails the whole chain. The
 * graphic functions share the order of graphicFrequencies and the same Q, so that what
 * graphicBands builds is what isGraphicLayout accepts. The conversion to graphic bands samples the
 * current curve through eqResponseDB and hands the gains to graphicBands.
 */
#include "Orvane/model/sound/ProcessingChain.h"

#include "Orvane/model/sound/EqResponse.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// Used both to build graphic bands and to recognise them. Stored bands keep the Q they were made
// with, so after a change of 0.01 or more here they would no longer count as graphic.
constexpr double kGraphicQ = 5.0 / 6.0;
constexpr double kDefaultLowCutHz = 120;
constexpr double kGraphicGainLimitDB = 12;

// Reads a required double/bool member into `out`, keeping the first error.
struct Reader {
    // Held by reference, so the JSON must outlive the reader.
    const Json& object;
    std::optional<JsonError> error;

    // Once an error is set, later reads do nothing and leave their target as it was. Callers can
    // therefore list all their reads and check once at the end, and the error reported is that of
    // the first bad member in call order.
    void number(std::string_view key, double& out)
    {
        if (error)
            return;
        if (auto v = json::requireDouble(object, key))
            out = *v;
        else
            error = v.error();
    }
    void integer(std::string_view key, std::int64_t& out)
    {
        if (error)
            return;
        if (auto v = json::requireInt(object, key))
            out = *v;
        else
            error = v.error();
    }
    void flag(std::string_view key, bool& out)
    {
        if (error)
            return;
        if (auto v = json::requireBool(object, key))
            out = *v;
        else
            error = v.error();
    }
    template <typename T> void list(std::string_view key, std::vector<T>& out)
    {
        if (error)
            return;
        auto array = json::requireArray(object, key);
        if (!array) {
            error = array.error();
            return;
        }
        // Elements are added as they are decoded, so after a bad one the list is left partly
        // filled; the error then makes the caller discard the whole object.
        out.clear();
        for (const auto& element : **array) {
            auto item = T::fromJson(element);
            if (!item) {
                error = item.error();
                return;
            }
            out.push_back(std::move(*item));
        }
    }
};

JsonError notAnObject(std::string_view what)
{
    return {fmt::format("Expected an object for {}.", what)};
}

template <typename T> Json listToJson(const std::vector<T>& items)
{
    Json out = Json::array();
    for (const auto& item : items)
        out.push_back(item.toJson());
    return out;
}

// Nearest 0.5 dB, halves away from zero.
double roundToHalfDB(double value)
{
    // Doubling makes the half steps whole numbers: 1.25 becomes 2.5, rounds to 3 and gives 1.5,
    // and -1.25 gives -1.5.
    return std::round(value * 2.0) / 2.0;
}

} // namespace

// ---- EQBand ------------------------------------------------------------------------------

Json ProcessingChain::EQBand::toJson() const
{
    Json out = Json::object();
    out["id"] = id;
    out["kind"] = std::string(rawValue(kind));
    out["frequency"] = frequency;
    out["gainDB"] = gainDB;
    out["q"] = q;
    out["bypass"] = bypass;
    return out;
}

JsonResult<ProcessingChain::EQBand> ProcessingChain::EQBand::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::unexpected(notAnObject("an EQ band"));
    EQBand band;
    Reader r{object, {}};
    r.integer("id", band.id);
    // The kind is read outside Reader, so the check for an earlier error is made by hand; without
    // it a bad kind would replace the error from the id.
    if (!r.error) {
        auto word = json::requireString(object, "kind");
        if (!word)
            r.error = word.error();
        else if (auto kind = eqBandKindFromRaw(*word))
            band.kind = *kind;
        else
            r.error = JsonError{fmt::format("Unknown EQ band kind \"{}\".", *word)};
    }
    r.number("frequency", band.frequency);
    r.number("gainDB", band.gainDB);
    r.number("q", band.q);
    r.flag("bypass", band.bypass);
    if (r.error)
        return std::unexpected(*r.error);
    return band;
}

// ---- Compressor --------------------------------------------------------------------------

Json ProcessingChain::Compressor::toJson() const
{
    Json out = Json::object();
    out["enabled"] = enabled;
    out["thresholdDB"] = thresholdDB;
    out["headroomDB"] = headroomDB;
    out["attackSeconds"] = attackSeconds;
    out["releaseSeconds"] = releaseSeconds;
    out["makeupGainDB"] = makeupGainDB;
    return out;
}

JsonResult<ProcessingChain::Compressor> ProcessingChain::Compressor::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::unexpected(notAnObject("the compressor"));
    Compressor c;
    Reader r{object, {}};
    r.flag("enabled", c.enabled);
    r.number("thresholdDB", c.thresholdDB);
    r.number("headroomDB", c.headroomDB);
    r.number("attackSeconds", c.attackSeconds);
    r.number("releaseSeconds", c.releaseSeconds);
    r.number("makeupGainDB", c.makeupGainDB);
    if (r.error)
        return std::unexpected(*r.error);
    return c;
}

// ---- MicEQ -------------------------------------------------------------------------------

Json ProcessingChain::MicEQ::Notch::toJson() const
{
    Json out = Json::object();
    out["id"] = id;
    out["enabled"] = enabled;
    out["frequency"] = frequency;
    out["gainDB"] = gainDB;
    return out;
}

JsonResult<ProcessingChain::MicEQ::Notch> ProcessingChain::MicEQ::Notch::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::unexpected(notAnObject("a notch"));
    Notch n;
    Reader r{object, {}};
    r.integer("id", n.id);
    r.flag("enabled", n.enabled);
    r.number("frequency", n.frequency);
    r.number("gainDB", n.gainDB);
    if (r.error)
        return std::unexpected(*r.error);
    return n;
}

ProcessingChain::MicEQ ProcessingChain::MicEQ::standard()
{
    // All three notches start disabled, so they hold a frequency and a depth ready but are not
    // switched on.
    return MicEQ{120, 3, {{0, false, 250, -12}, {1, false, 1000, -12}, {2, false, 2500, -12}}};
}

Json ProcessingChain::MicEQ::toJson() const
{
    Json out = Json::object();
    out["highPassHz"] = highPassHz;
    out["presenceGainDB"] = presenceGainDB;
    out["notches"] = listToJson(notches);
    return out;
}

JsonResult<ProcessingChain::MicEQ> ProcessingChain::MicEQ::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::unexpected(notAnObject("the microphone EQ"));
    MicEQ m;
    Reader r{object, {}};
    r.number("highPassHz", m.highPassHz);
    r.number("presenceGainDB", m.presenceGainDB);
    r.list("notches", m.notches);
    if (r.error)
        return std::unexpected(*r.error);
    return m;
}

// ---- chain -------------------------------------------------------------------------------

Json ProcessingChain::toJson() const
{
    Json out = Json::object();
    out["eqBands"] = listToJson(eqBands);
    out["eqGlobalGainDB"] = eqGlobalGainDB;
    out["eqBypass"] = eqBypass;
    out["compressor"] = compressor.toJson();
    out["limiterCeilingDB"] = limiterCeilingDB;
    out["masterGainDB"] = masterGainDB;
    out["micEQ"] = micEQ.toJson();
    return out;
}

JsonResult<ProcessingChain> ProcessingChain::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::unexpected(notAnObject("the processing chain"));
    ProcessingChain chain;
    Reader r{object, {}};
    r.list("eqBands", chain.eqBands);
    r.number("eqGlobalGainDB", chain.eqGlobalGainDB);
    r.flag("eqBypass", chain.eqBypass);
    // Same guard as for the band kind: an error from the EQ members must not be overwritten by one
    // from the compressor.
    if (!r.error) {
        auto compressor = json::requireObject(object, "compressor");
        if (!compressor)
            r.error = compressor.error();
        else if (auto c = Compressor::fromJson(**compressor))
            chain.compressor = *c;
        else
            r.error = c.error();
    }
    r.number("limiterCeilingDB", chain.limiterCeilingDB);
    r.number("masterGainDB", chain.masterGainDB);
    if (r.error)
        return std::unexpected(*r.error);
    // The one optional member: a chain stored without it gets the standard microphone EQ. If it is
    // there but cannot be decoded, the whole chain is refused.
    if (const Json* mic = json::member(object, "micEQ")) {
        auto m = MicEQ::fromJson(*mic);
        if (!m)
            return std::unexpected(m.error());
        chain.micEQ = std::move(*m);
    } else {
        chain.micEQ = MicEQ::standard();
    }
    return chain;
}

ProcessingChain ProcessingChain::flat()
{
    ProcessingChain chain;
    chain.eqBands = graphicBands(std::vector<double>(7, 0.0), std::nullopt);
    chain.eqGlobalGainDB = 0;
    chain.eqBypass = false;
    // In member order: enabled, threshold, headroom, attack and release in seconds, makeup gain.
    // These repeat the defaults in the struct, so a change has to be made in both places.
    chain.compressor = Compressor{true, -18, 8, 0.01, 0.12, 4};
    chain.limiterCeilingDB = -1;
    chain.masterGainDB = 0;
    chain.micEQ = MicEQ::standard();
    return chain;
}

std::vector<ProcessingChain::EQBand> ProcessingChain::graphicBands(const std::vector<double>& gains,
                                                                   std::optional<double> lowCut)
{
    std::vector<EQBand> bands;
    bands.reserve(8);
    // The high-pass is added even without a low cut, only bypassed, so that the graphic bands keep
    // positions 1 to 7. A low cut of 150 gives an active band at 150 Hz; none gives a bypassed one
    // at 120 Hz.
    bands.push_back(EQBand{0, EQBand::Kind::highPass, lowCut.value_or(kDefaultLowCutHz), 0, 0.7, !lowCut});
    for (std::size_t i = 0; i < graphicFrequencies.size(); ++i) {
        const double gain = i < gains.size() ? gains[i] : 0.0;
        bands.push_back(
            EQBand{std::int64_t(i + 1), EQBand::Kind::parametric, graphicFrequencies[i], gain, kGraphicQ, false});
    }
    return bands;
}

bool ProcessingChain::isGraphicLayout() const
{
    // The size test comes first because the indexing here and below relies on eight bands. The
    // frequency and bypass state of band 0 are not looked at, so the layout counts as graphic with
    // the low cut on or off.
    if (eqBands.size() != 8 || eqBands[0].kind != EQBand::Kind::highPass)
        return false;
    for (std::size_t i = 1; i < 8; ++i) {
        const auto& band = eqBands[i];
        if (band.kind != EQBand::Kind::parametric || band.bypass)
            return false;
        // Written as a negated "less than" so that a NaN, for which the comparison is false, is
        // rejected too.
        if (!(std::fabs(band.frequency - graphicFrequencies[i - 1]) < 0.5))
            return false;
        // The tolerance lets a rounded value pass: 0.83 is about 0.003 away from 5/6, while a Q of
        // 1 is not accepted.
        if (!(std::fabs(band.q - kGraphicQ) < 0.01))
            return false;
    }
    return true;
}

std::vector<double> ProcessingChain::graphicGains() const
{
    std::vector<double> gains;
    // Band 0 is taken to be the low cut without checking its kind, so the result lines up with
    // graphicFrequencies only when isGraphicLayout holds.
    if (eqBands.size() < 2)
        return gains;
    for (std::size_t i = 1; i < eqBands.size(); ++i)
        gains.push_back(eqBands[i].gainDB);
    return gains;
}

ProcessingChain ProcessingChain::convertedToGraphic() const
{
    // The high-passes are silenced in a copy because the low cut is carried over as a band of its
    // own. Left in, their slope would also be drawn into the low graphic gains and the bass would
    // be cut twice.
    std::vector<EQBand> shaping = eqBands;
    for (auto& band : shaping)
        if (band.kind == EQBand::Kind::highPass)
            band.bypass = true;

    // Searches the original bands, since in the copy every high-pass is bypassed. Only the first
    // active one is kept.
    std::optional<double> lowCut;
    for (const auto& band : eqBands) {
        if (band.kind == EQBand::Kind::highPass && !band.bypass) {
            lowCut = band.frequency;
            break;
        }
    }

    std::vector<double> gains;
    gains.reserve(graphicFrequencies.size());
    for (double f : graphicFrequencies) {
        // The total curve, global gain included, is rounded, and the global gain is then taken off
        // again because the result keeps it. With a global gain of 1.3 dB and bands adding 2.1,
        // the total of 3.4 rounds to 3.5 and the graphic gain becomes 2.2. The limit of 12 dB
        // applies to that last figure, not to the total.
        const double rounded = roundToHalfDB(eqResponseDB(shaping, eqGlobalGainDB, eqBypass, f));
        gains.push_back(std::clamp(rounded - eqGlobalGainDB, -kGraphicGainLimitDB, kGraphicGainLimitDB));
    }

    // Copying first carries over everything but the bands, including the global gain and the EQ
    // bypass.
    ProcessingChain out = *this;
    out.eqBands = graphicBands(gains, lowCut);
    return out;
}

} // namespace orvane
