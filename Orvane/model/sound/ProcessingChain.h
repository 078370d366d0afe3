#pragma once
// The sound settings of the PA output: master EQ, compressor, limiter ceiling, master level
// and the live microphone's EQ. Stored as JSON in the output profile, in preset files and in
// the show export.

#include "Orvane/base/Json.h"
#include "Orvane/model/values/RawWords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvane {

struct ProcessingChain {
    struct EQBand {
        enum class Kind { highPass, lowShelf, parametric, highShelf, lowPass };

        std::int64_t id = 0;
        Kind kind = Kind::parametric;
        double frequency = 1000; // Hz
        double gainDB = 0;
        double q = 1;
        bool bypass = false;

        Json toJson() const;
        static JsonResult<EQBand> fromJson(const Json& object);
        bool operator==(const EQBand&) const = default;
    };

    struct Compressor {
        bool enabled = true;
        double thresholdDB = -18;
        double headroomDB = 8;
        double attackSeconds = 0.01;
        double releaseSeconds = 0.12;
        double makeupGainDB = 4;

        Json toJson() const;
        static JsonResult<Compressor> fromJson(const Json& object);
        bool operator==(const Compressor&) const = default;
    };

    struct MicEQ {
        struct Notch {
            std::int64_t id = 0;
            bool enabled = false;
            double frequency = 1000; // Hz
            double gainDB = -12;     // depth, negative

            Json toJson() const;
            static JsonResult<Notch> fromJson(const Json& object);
            bool operator==(const Notch&) const = default;
        };

        double highPassHz = 120;
        double presenceGainDB = 3;
        std::vector<Notch> notches;

        static MicEQ standard();

        Json toJson() const;
        static JsonResult<MicEQ> fromJson(const Json& object);
        bool operator==(const MicEQ&) const = default;
    };

    std::vector<EQBand> eqBands;
    double eqGlobalGainDB = 0;
    bool eqBypass = false;
    Compressor compressor;
    double limiterCeilingDB = -1;
    double masterGainDB = 0;
    MicEQ micEQ = MicEQ::standard();

    static constexpr std::array<double, 7> graphicFrequencies{100, 250, 500, 1000, 2500, 5000, 10000};

    // The flat default chain: graphic bands at 0 dB without low cut, standard compressor.
    static ProcessingChain flat();

    // Band 0 is the low cut (high-pass, bypassed at 120 Hz without one); bands 1-7 are the
    // graphic bands with the given gains (missing gains are 0 dB, extra gains ignored).
    static std::vector<EQBand> graphicBands(const std::vector<double>& gains, std::optional<double> lowCut);

    bool isGraphicLayout() const;
    // The gains of every band after the first; empty below two bands.
    std::vector<double> graphicGains() const;
    // The same chain with its EQ curve redrawn as the graphic bands (gains in 0.5 dB steps,
    // limited to +-12 dB; the first active high-pass becomes the low cut).
    ProcessingChain convertedToGraphic() const;

    Json toJson() const;
    static JsonResult<ProcessingChain> fromJson(const Json& object);

    bool operator==(const ProcessingChain&) const = default;
};

namespace detail {
inline constexpr raw_words::Table<ProcessingChain::EQBand::Kind, 5> kEQBandKindWords{{
    {ProcessingChain::EQBand::Kind::highPass, "highPass"},
    {ProcessingChain::EQBand::Kind::lowShelf, "lowShelf"},
    {ProcessingChain::EQBand::Kind::parametric, "parametric"},
    {ProcessingChain::EQBand::Kind::highShelf, "highShelf"},
    {ProcessingChain::EQBand::Kind::lowPass, "lowPass"},
}};
} // namespace detail

inline constexpr std::array<ProcessingChain::EQBand::Kind, 5> kAllEQBandKinds =
    raw_words::casesOf(detail::kEQBandKindWords);

constexpr std::string_view rawValue(ProcessingChain::EQBand::Kind kind)
{
    return raw_words::wordOf(detail::kEQBandKindWords, kind);
}
constexpr std::optional<ProcessingChain::EQBand::Kind> eqBandKindFromRaw(std::string_view word)
{
    return raw_words::caseOf(detail::kEQBandKindWords, word);
}

} // namespace orvane
