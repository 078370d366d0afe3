#pragma once
// The Master EQ console's rules over the chain in use: which body it shows (Advanced, the seven
// sliders, or the note that the EQ was shaped in Advanced), the slider, LOW CUT, EQ IN, RESET
// and USE SLIDERS edits (each an assignment of the chain), the lit state of the preset keys,
// the stored "eqAdvanced" choice, and the texts of the sliders, band strips and master strip.
// Main thread for the edits; the texts are pure.

#include "Orvane/ui/sound/ChainAccess.h"
#include "Orvane/ui/sound/ControlValues.h"

#include "Orvane/model/sound/PresetStore.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class Defaults;

inline constexpr std::array<const char*, 7> graphicWords{"Boom",    "Warmth",   "Body",  "Voice",
                                                         "Clarity", "Presence", "Sizzle"};

enum class EQBody { advanced, graphic, shapedNote };
EQBody eqBodyFor(bool advanced, const ProcessingChain& chain);

// The stored option "eqAdvanced", false when nothing is stored.
inline constexpr const char* kEqAdvancedKey = "eqAdvanced";
bool eqAdvanced(const Defaults& defaults);
void setEqAdvanced(Defaults& defaults, bool on);

// ---- graphic sliders ------------------------------------------------------------------------------
inline constexpr ControlRange kGraphicGainDB{-12, 12};
inline constexpr double kGraphicGainStep = 0.5;
// Slider i (0 to 6) edits band i + 1.
double graphicGain(const ProcessingChain& chain, int slider);
void setGraphicGain(const ChainAccess& chain, int slider, double gainDB);
// "+1.5"; dimmed exactly at 0.
std::string graphicGainText(double gainDB);
// Whole hertz below 1 kHz, whole thousands as "1k", else "2.5k".
std::string graphicFrequencyLabel(double hz);
// "Boom, 100 hertz".
std::string graphicSpokenLabel(int slider);

// ---- keys ---------------------------------------------------------------------------------------------
bool eqIn(const ProcessingChain& chain);
void setEqIn(const ChainAccess& chain, bool in);
bool lowCutOn(const ProcessingChain& chain);
void setLowCut(const ChainAccess& chain, bool on);
// "below 120 Hz", dimmed while the low cut is out.
std::string lowCutText(const ProcessingChain& chain);
// The preset's slider gains (held to +-12 dB) and low cut, in three assignments; nothing else.
void resetToReference(const ChainAccess& chain, const ProcessingChain& reference);
// The chain redrawn as the seven sliders from its own curve.
void useSliders(const ChainAccess& chain);

struct PresetKey {
    std::string id;
    std::string label; // upper case
    bool current = false;
    bool lit = false;
    bool operator==(const PresetKey&) const = default;
};
std::vector<PresetKey> presetKeys(const std::vector<PresetStore::Preset>& presets, const std::string& current,
                                  const ProcessingChain& inUse);

// ---- band strips -------------------------------------------------------------------------------------
using BandKind = ProcessingChain::EQBand::Kind;
std::string bandKindName(BandKind kind);
bool bandHasGain(BandKind kind);
bool bandHasWidth(BandKind kind);
inline constexpr ControlRange kBandGainDB{-15, 15};
inline constexpr ControlRange kBandHz{20, 20000};
inline constexpr ControlRange kBandQ{0.3, 8};
// "Band 3 is in: click to take it out" / "Band 3 is out: click to put it in".
std::string bandLampHelp(const ProcessingChain::EQBand& band);
// "EQ band 3, Peak".
std::string bandAccessibleLabel(const ProcessingChain::EQBand& band);
// "Q 0.8".
std::string bandWidthText(double q);
// Band k's reference: the preset's band k when it has one, else the band itself.
ProcessingChain::EQBand referenceBand(const ProcessingChain& reference, std::size_t k,
                                      const ProcessingChain::EQBand& band);
// Writes band k of the chain as given (the controls step their own values); an index past the
// bands does nothing.
void setBand(const ChainAccess& chain, std::size_t k, const ProcessingChain::EQBand& band);

// ---- master strip -------------------------------------------------------------------------------------
inline constexpr ControlRange kMasterGainDB{-30, 6};
void setMasterGain(const ChainAccess& chain, double gainDB);

} // namespace orvane
