// The Master EQ console's edits over a recorded chain: sliders, RESET, USE SLIDERS, the keys,
// the body it shows, the preset keys, and the band strip texts.

#include "ui/sound/SoundTestSupport.h"

#include "Orvane/ui/sound/ConsoleEQ.h"

#include <set>

using namespace orvane;
using namespace orvane::soundtest;

// Checks the console's edits on a recorded chain and the texts and states derived from it. Band 0
// is the low cut and bands 1 to 7 belong to sliders 0 to 6, so tests that touch a slider look one
// band further on. Edits go through rec.access(), and the outcome is read from rec.chain. Several
// tests also check what must stay the same, since one control may not disturb another's field.
TEST(ConsoleEQ, EachSliderEditsItsOwnBandOnly)
{
    for (int slider = 0; slider < 7; ++slider) {
        RecordedChain rec;
        // Gains go to the nearest half dB: 3.26 lies just above the midpoint 3.25, so it becomes
        // 3.5.
        setGraphicGain(rec.access(), slider, 3.26);
        ASSERT_EQ(rec.assigned.size(), 1u);
        for (std::size_t band = 0; band < 8; ++band)
            EXPECT_EQ(rec.chain.eqBands[band].gainDB, band == std::size_t(slider) + 1 ? 3.5 : 0.0)
                << graphicWords[std::size_t(slider)] << " band " << band;
        EXPECT_EQ(rec.chain.eqBands[std::size_t(slider) + 1].frequency,
                  ProcessingChain::graphicFrequencies[std::size_t(slider)]);
    }
    RecordedChain rec;
    // 40 is held to the sliders' limit of 12 dB.
    setGraphicGain(rec.access(), 3, 40);
    EXPECT_EQ(graphicGain(rec.chain, 3), 12);
}

TEST(ConsoleEQ, ResetRestoresTheSlidersAndLowCutHeldToTwelveDB)
{
    ProcessingChain reference = ProcessingChain::flat();
    // 15, -15 and 12.5 lie outside the sliders' range and must arrive as 12, -12 and 12. The last
    // argument is the low cut's frequency; std::nullopt, as used below, leaves the low cut out.
    reference.eqBands = ProcessingChain::graphicBands({15, -15, 3, 0, 12.5, -2, 0}, 150.0);
    // Differs from the 3 dB set below, so a reset that also copied the master gain would be
    // noticed.
    reference.masterGainDB = -9;

    RecordedChain rec;
    rec.chain.eqBands = ProcessingChain::graphicBands({1, 1, 1, 1, 1, 1, 1}, std::nullopt);
    rec.chain.eqGlobalGainDB = 2;
    rec.chain.masterGainDB = 3;
    resetToReference(rec.access(), reference);

    EXPECT_EQ(rec.assigned.size(), 3u); // gains, low cut in/out, low-cut frequency
    EXPECT_EQ(rec.chain.graphicGains(), (std::vector<double>{12, -12, 3, 0, 12, -2, 0}));
    EXPECT_TRUE(lowCutOn(rec.chain));
    EXPECT_EQ(rec.chain.eqBands[0].frequency, 150);
    EXPECT_EQ(lowCutText(rec.chain), "below 150 Hz");
    EXPECT_EQ(rec.chain.eqGlobalGainDB, 2); // nothing else changes
    EXPECT_EQ(rec.chain.masterGainDB, 3);

    // No preset of the current name: the flat chain's sliders and its low cut, out at 120 Hz.
    resetToReference(rec.access(), ProcessingChain::flat());
    EXPECT_EQ(rec.chain.graphicGains(), std::vector<double>(7, 0.0));
    EXPECT_FALSE(lowCutOn(rec.chain));
    EXPECT_EQ(rec.chain.eqBands[0].frequency, 120);
}

TEST(ConsoleEQ, AShapeMadeInAdvancedShowsTheNoteUntilUseSliders)
{
    RecordedChain rec;
    // A shelf on a slider's band is a shape the sliders cannot show. The advanced view shows it as
    // it is; the slider view gives way to a note.
    rec.chain.eqBands[3].kind = BandKind::lowShelf;
    rec.chain.eqBands[3].gainDB = 6;
    EXPECT_EQ(eqBodyFor(true, rec.chain), EQBody::advanced);
    EXPECT_EQ(eqBodyFor(false, rec.chain), EQBody::shapedNote);

    useSliders(rec.access());
    EXPECT_EQ(eqBodyFor(false, rec.chain), EQBody::graphic);
    EXPECT_EQ(rec.chain.eqBands[3].kind, BandKind::parametric);
    EXPECT_EQ(rec.chain.eqBands[3].frequency, 500);
    EXPECT_GT(rec.chain.eqBands[3].gainDB, 0); // read from the curve
    EXPECT_EQ(eqBodyFor(false, ProcessingChain::flat()), EQBody::graphic);
}

TEST(ConsoleEQ, KeysEditOnlyTheirField)
{
    RecordedChain rec;
    // Each key is moved and moved back, then the whole chain is compared with this copy, so a side
    // effect on another field would show.
    const ProcessingChain before = rec.chain;
    setEqIn(rec.access(), false);
    EXPECT_TRUE(rec.chain.eqBypass);
    EXPECT_FALSE(eqIn(rec.chain));
    setLowCut(rec.access(), true);
    EXPECT_FALSE(rec.chain.eqBands[0].bypass);
    setEqIn(rec.access(), true);
    setLowCut(rec.access(), false);
    EXPECT_EQ(rec.chain, before);
    // The master gain has a lower ceiling than the sliders: 9 is held to 6 dB.
    setMasterGain(rec.access(), 9);
    EXPECT_EQ(rec.chain.masterGainDB, 6);
}

TEST(ConsoleEQ, PresetKeysLightOnlyTheMatchingCurrentPreset)
{
    const auto presets = PresetStore::builtInPresets();
    ProcessingChain inUse = presets[2].chain;
    // A key is current when its preset's name matches, and lit only if the chain in use also still
    // equals the preset's.
    auto keys = presetKeys(presets, "Indoor hall", inUse);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[2], (PresetKey{"builtin:Indoor hall", "INDOOR HALL", true, true}));
    EXPECT_FALSE(keys[0].current || keys[0].lit);

    inUse.eqBands[1].gainDB = 0.5; // edited away: still current, no longer lit
    keys = presetKeys(presets, "Indoor hall", inUse);
    EXPECT_TRUE(keys[2].current);
    EXPECT_FALSE(keys[2].lit);

    // The chain equals the first preset here, but the name matches none, so no key is current or
    // lit.
    for (const auto& k : presetKeys(presets, "Custom", presets[0].chain))
        EXPECT_FALSE(k.current || k.lit);
}

TEST(ConsoleEQ, BandStripTexts)
{
    // A set, so two kinds sharing a name would count once and the total would fall short of 5.
    std::set<std::string> names;
    for (BandKind kind : kAllEQBandKinds)
        names.insert(bandKindName(kind));
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(bandKindName(BandKind::highShelf), "Hi shelf");
    EXPECT_FALSE(bandHasGain(BandKind::highPass));
    EXPECT_FALSE(bandHasGain(BandKind::lowPass));
    EXPECT_TRUE(bandHasGain(BandKind::lowShelf));
    EXPECT_TRUE(bandHasWidth(BandKind::parametric));
    EXPECT_FALSE(bandHasWidth(BandKind::highShelf));

    // Index 2 is shown as Band 3, and a Q of 5/6, about 0.833, is written with one decimal as 0.8.
    ProcessingChain::EQBand band{2, BandKind::parametric, 500, 0, 5.0 / 6.0, false};
    EXPECT_EQ(bandLampHelp(band), "Band 3 is in: click to take it out");
    EXPECT_EQ(bandAccessibleLabel(band), "EQ band 3, Peak");
    EXPECT_EQ(bandWidthText(band.q), "Q 0.8");
    band.bypass = true;
    EXPECT_EQ(bandLampHelp(band), "Band 3 is out: click to put it in");

    // A band past the preset's list resets to itself.
    const ProcessingChain reference = ProcessingChain::flat();
    EXPECT_EQ(referenceBand(reference, 3, band), reference.eqBands[3]);
    EXPECT_EQ(referenceBand(reference, 9, band), band);
}
