/*
 * Checks the chain of sound settings: its default values, its JSON form, and its graphic layout,
 * which is one high-pass band followed by seven bands at fixed frequencies. Most tests take the
 * flat chain, change one thing and look at the result. Conversion ties the parts together: it
 * samples the response of a free set of bands at the graphic frequencies, makes gains from it and
 * builds a chain that isGraphicLayout accepts. The settings outside the bands must come through
 * unchanged.
 */
#include "Orvane/model/sound/EqResponse.h"
#include "Orvane/model/sound/ProcessingChain.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;
using Kind = ProcessingChain::EQBand::Kind;
using Band = ProcessingChain::EQBand;

namespace {

// Gives the keys in the order the object holds them. The expected lists are not alphabetical, so a
// test using this also checks that insertion order is kept.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

} // namespace

TEST(ProcessingChain, FlatChainAndItsJson)
{
    const ProcessingChain flat = ProcessingChain::flat();
    ASSERT_EQ(flat.eqBands.size(), 8u);
    EXPECT_EQ(flat.eqBands[0], (Band{0, Kind::highPass, 120, 0, 0.7, true}));
    EXPECT_EQ(flat.eqBands[4], (Band{4, Kind::parametric, 1000, 0, 5.0 / 6.0, false}));
    EXPECT_EQ(flat.compressor, (ProcessingChain::Compressor{true, -18, 8, 0.01, 0.12, 4}));
    EXPECT_EQ(flat.limiterCeilingDB, -1);
    EXPECT_EQ(flat.micEQ.notches.size(), 3u);
    EXPECT_EQ(flat.micEQ.notches[2], (ProcessingChain::MicEQ::Notch{2, false, 2500, -12}));
    EXPECT_TRUE(flat.isGraphicLayout());

    const Json j = flat.toJson();
    EXPECT_EQ(keysOf(j),
              (std::vector<std::string>{"eqBands", "eqGlobalGainDB", "eqBypass", "compressor", "limiterCeilingDB",
                                        "masterGainDB", "micEQ"}));
    EXPECT_EQ(keysOf(j["eqBands"][0]), (std::vector<std::string>{"id", "kind", "frequency", "gainDB", "q", "bypass"}));
    EXPECT_EQ(j["eqBands"][0]["kind"], "highPass");
    EXPECT_EQ(keysOf(j["compressor"]),
              (std::vector<std::string>{"enabled", "thresholdDB", "headroomDB", "attackSeconds", "releaseSeconds",
                                        "makeupGainDB"}));
    EXPECT_EQ(keysOf(j["micEQ"]), (std::vector<std::string>{"highPassHz", "presenceGainDB", "notches"}));
    EXPECT_EQ(keysOf(j["micEQ"]["notches"][0]), (std::vector<std::string>{"id", "enabled", "frequency", "gainDB"}));

    // Goes through real text and not just the JSON object, so that a number such as 5.0 / 6.0 must
    // survive being printed and parsed without loss.
    EXPECT_EQ(ProcessingChain::fromJson(Json::parse(json::dumpCompact(j).value())).value(), flat);
}

// Reading is strict, with one exception: the microphone EQ may be absent or null and then takes
// its standard values. If it is present, it must be complete.
TEST(ProcessingChain, ReadingRules)
{
    const Json good = ProcessingChain::flat().toJson();

    for (bool asNull : {false, true}) {
        Json j = good;
        j["micEQ"]["highPassHz"] = 80;
        if (asNull)
            j["micEQ"] = nullptr;
        else
            j.erase("micEQ");
        EXPECT_EQ(ProcessingChain::fromJson(j).value().micEQ, ProcessingChain::MicEQ::standard());
    }

    // Every other key, at every level, is required.
    auto without = [&](auto edit) {
        // Works on a fresh copy each time, so one edit does not carry over into the next. The
        // result is true when the edited chain is still accepted.
        Json j = good;
        edit(j);
        return ProcessingChain::fromJson(j).has_value();
    };
    for (const char* key : {"eqBands", "eqGlobalGainDB", "eqBypass", "compressor", "limiterCeilingDB", "masterGainDB"})
        EXPECT_FALSE(without([&](Json& j) { j.erase(key); })) << key;
    for (const char* key : {"id", "kind", "frequency", "gainDB", "q", "bypass"})
        EXPECT_FALSE(without([&](Json& j) { j["eqBands"][3].erase(key); })) << key;
    for (const char* key : {"enabled", "thresholdDB", "headroomDB", "attackSeconds", "releaseSeconds", "makeupGainDB"})
        EXPECT_FALSE(without([&](Json& j) { j["compressor"].erase(key); })) << key;
    for (const char* key : {"highPassHz", "presenceGainDB", "notches"})
        EXPECT_FALSE(without([&](Json& j) { j["micEQ"].erase(key); })) << key;
    for (const char* key : {"id", "enabled", "frequency", "gainDB"})
        EXPECT_FALSE(without([&](Json& j) { j["micEQ"]["notches"][1].erase(key); })) << key;

    EXPECT_FALSE(without([](Json& j) { j["eqBands"][2]["kind"] = "notch"; }));
    // The names of kinds are matched with their case.
    EXPECT_FALSE(without([](Json& j) { j["eqBands"][2]["kind"] = "Parametric"; }));
    // An id must be a whole number. Further down 2.0 is accepted, so what counts is the value and
    // not how it is written.
    EXPECT_FALSE(without([](Json& j) { j["eqBands"][2]["id"] = 2.5; }));
    // Types are not converted: 0 does not stand for false, nor the text "0" for a number.
    EXPECT_FALSE(without([](Json& j) { j["eqBypass"] = 0; }));
    EXPECT_FALSE(without([](Json& j) { j["masterGainDB"] = "0"; }));
    EXPECT_TRUE(without([](Json& j) {
        j["eqBands"][2]["id"] = 2.0;
        // An unknown key is ignored, so a file with additional settings can still be read.
        j["future"] = {1, 2};
    }));

    ProcessingChain chain = ProcessingChain::flat();
    // Building the JSON object succeeds even with this value; the refusal comes when it is turned
    // into text, because JSON cannot express it.
    chain.eqBands[3].gainDB = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(json::dumpCompact(chain.toJson()).has_value());
}

// The number of gains need not be seven. Missing ones become 0 and surplus ones are dropped, so
// the result has eight bands either way.
TEST(ProcessingChain, GraphicBandsAndGains)
{
    auto bands = ProcessingChain::graphicBands({1, 2, 3}, std::nullopt);
    ASSERT_EQ(bands.size(), 8u);
    EXPECT_EQ(bands[0], (Band{0, Kind::highPass, 120, 0, 0.7, true}));
    for (std::size_t i = 1; i < 8; ++i) {
        EXPECT_EQ(bands[i].id, std::int64_t(i));
        EXPECT_EQ(bands[i].frequency, ProcessingChain::graphicFrequencies[i - 1]);
        EXPECT_EQ(bands[i].gainDB, i <= 3 ? double(i) : 0.0);
    }
    bands = ProcessingChain::graphicBands({1, 2, 3, 4, 5, 6, 7, 8, 9}, 80.0);
    EXPECT_EQ(bands.size(), 8u);
    // A low cut sets the frequency of band 0 and switches it on. Without one, the band stays at
    // 120 Hz and is bypassed.
    EXPECT_EQ(bands[0], (Band{0, Kind::highPass, 80, 0, 0.7, false}));

    ProcessingChain chain;
    chain.eqBands = bands;
    // Band 0 has no place in the gains, so the eight bands give seven values and the 8 and 9
    // passed in are gone.
    EXPECT_EQ(chain.graphicGains(), (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
    // With just the high-pass band, or with no band, there is nothing after band 0 to read and the
    // list is empty.
    chain.eqBands.resize(1);
    EXPECT_TRUE(chain.graphicGains().empty());
    chain.eqBands.clear();
    EXPECT_TRUE(chain.graphicGains().empty());
}

// Each row makes one kind of change to a flat chain. Gains, ids and the details of band 0 are
// free; the number, kind, frequency, q and bypass state of the graphic bands are not. The
// tolerances are strict: 0.4 Hz off passes and exactly 0.5 fails. With q at 5/6, 0.84 is about
// 0.007 off and passes, while 0.85 is about 0.017 off and fails.
TEST(ProcessingChain, RecognisesGraphicLayout)
{
    struct Row {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the rows capture nothing.
        void (*edit)(std::vector<Band>&);
        bool graphic;
    };
    const Row rows[] = {
        {"as built", [](std::vector<Band>&) {}, true},
        {"gains and ids free",
         [](std::vector<Band>& b) {
             b[2].gainDB = 9;
             b[5].id = 42;
         },
         true},
        {"band 0 details free", [](std::vector<Band>& b) { b[0] = {7, Kind::highPass, 300, 5, 9, false}; }, true},
        {"frequency within 0.5 Hz", [](std::vector<Band>& b) { b[7].frequency = 10000.4; }, true},
        {"q within 0.01", [](std::vector<Band>& b) { b[1].q = 0.84; }, true},
        {"a graphic band bypassed", [](std::vector<Band>& b) { b[3].bypass = true; }, false},
        {"nine bands", [](std::vector<Band>& b) { b.push_back(b[7]); }, false},
        {"seven bands", [](std::vector<Band>& b) { b.pop_back(); }, false},
        {"band 0 a shelf", [](std::vector<Band>& b) { b[0].kind = Kind::lowShelf; }, false},
        {"frequency 0.5 Hz off", [](std::vector<Band>& b) { b[4].frequency = 1000.5; }, false},
        {"q off", [](std::vector<Band>& b) { b[6].q = 0.85; }, false},
        {"a shelf among the bands", [](std::vector<Band>& b) { b[7].kind = Kind::highShelf; }, false},
    };
    for (const Row& r : rows) {
        ProcessingChain chain = ProcessingChain::flat();
        r.edit(chain.eqBands);
        EXPECT_EQ(chain.isGraphicLayout(), r.graphic) << r.what;
    }
}

// The converted chain keeps its global gain, so that gain has to be taken out of the bands or it
// would count twice. The order matters: 2.25 is rounded to 2.5 and then leaves 0.25, whereas
// subtracting first would leave 0.
TEST(ProcessingChain, ConversionRoundsThenSubtractsThenLimits)
{
    // Without active bands the response is the global gain at every frequency.
    struct Row {
        double globalGainDB;
        bool bypass;
        double expectedGain;
    };
    const Row rows[] = {
        {2.25, false, 0.25},   // 2.25 rounds to 2.5
        {-2.25, false, -0.25}, // -2.25 rounds to -2.5, away from zero
        {3.2, false, -0.2},    // 3.2 rounds to 3.0
        {3, true, -3},         // a bypassed EQ answers 0 dB
        {20, true, -12},       // limited
        {-20, true, 12},
    };
    for (const Row& r : rows) {
        ProcessingChain chain = ProcessingChain::flat();
        chain.eqGlobalGainDB = r.globalGainDB;
        chain.eqBypass = r.bypass;
        // The one band is bypassed, so its 9 dB must not show up in the gains.
        chain.eqBands = {{5, Kind::parametric, 1000, 9, 1, true}};
        const ProcessingChain out = chain.convertedToGraphic();
        EXPECT_TRUE(out.isGraphicLayout());
        EXPECT_EQ(out.eqBypass, r.bypass);
        EXPECT_EQ(out.eqGlobalGainDB, r.globalGainDB);
        // Compared with a small tolerance because 3.0 - 3.2 is not exactly -0.2 in floating point.
        for (double g : out.graphicGains())
            EXPECT_NEAR(g, r.expectedGain, 1e-12) << r.globalGainDB;
    }

    // A strong peak is limited to +12 dB; the gains step in half decibels.
    ProcessingChain peak = ProcessingChain::flat();
    peak.eqBands = {{1, Kind::parametric, 1000, 20, 1, false}};
    const auto gains = peak.convertedToGraphic().graphicGains();
    // Index 3 is the band at 1000 Hz, the centre of the peak, where 20 dB is more than a graphic
    // band may have.
    EXPECT_EQ(gains[3], 12);
    // Doubling, rounding and halving gives the nearest half decibel: 1.3 becomes 2.6, then 3, then
    // 1.5.
    EXPECT_EQ(gains[0], std::round(2 * eqResponseDB(peak, 100)) / 2);
    for (double g : gains)
        EXPECT_EQ(g * 2, std::round(g * 2));
}

// A graphic layout has room for one high-pass, so the first one that is not bypassed is taken. The
// order in the list decides, not the frequency: 300 Hz wins over the later 40 Hz.
TEST(ProcessingChain, ConversionKeepsFirstActiveHighPassAsLowCut)
{
    ProcessingChain chain = ProcessingChain::flat();
    chain.compressor.thresholdDB = -30;
    chain.masterGainDB = -4;
    chain.micEQ.presenceGainDB = 0;
    const Band shelf{9, Kind::lowShelf, 200, 5, 1, false};
    chain.eqBands = {
        {1, Kind::highPass, 50, 0, 0.7, true}, // bypassed: never the low cut
        {2, Kind::highPass, 300, 0, 0.7, false},
        shelf,
        {3, Kind::highPass, 40, 0, 0.7, false}, // a later one is dropped
    };
    const ProcessingChain out = chain.convertedToGraphic();
    EXPECT_EQ(out.eqBands[0], (Band{0, Kind::highPass, 300, 0, 0.7, false}));

    // The same chain without its high-passes. Equal gains prove that they were left out of the
    // sampled response; otherwise the low cut would be applied once by band 0 and again by lowered
    // gains.
    ProcessingChain shelfOnly = chain;
    shelfOnly.eqBands = {shelf};
    const ProcessingChain reference = shelfOnly.convertedToGraphic();
    EXPECT_EQ(out.graphicGains(), reference.graphicGains()); // high-passes do not shape the gains
    EXPECT_EQ(reference.eqBands[0], (Band{0, Kind::highPass, 120, 0, 0.7, true}));

    // Putting the old bands back leaves any other changed setting as the only possible difference,
    // so one comparison covers the compressor, the gains and the microphone EQ.
    ProcessingChain rest = out;
    rest.eqBands = chain.eqBands;
    EXPECT_EQ(rest, chain); // everything but the bands is kept
}
