/*
 * Checks the amp load of a site, the message that refuses Go Live, the list of coverage checks and
 * the choice of the active site. The load is the sum of the taps of horns that are on; the refusal
 * and the first check are both judged from it against the amp rating, and the wire checks use the
 * load of a run's zone. A load that cannot be worked out is NaN and has to block, so tests spoil a
 * tap and close the database to reach that path. Sites, poles, horns and runs are made through the
 * store fixture.
 */
#include "CoverageFixture.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/base/Json.h"
#include "Orvane/coverage/model/SiteChecks.h"
#include "Orvane/coverage/model/SiteLoad.h"

#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace orvane;
using orvane::testing::CoverageStoreTest;
using Status = IsolationCheck::Status;

namespace {
// Points on the equator this far apart in longitude are 100 m apart.
const double kStep = 100.0 / 6371008.8 / 0.017453292519943295;
// Two legs of 100 m, so a run along them is 200 m or about 656.17 ft before any extra length.
const std::vector<GeoPoint> kThreePoints{{0, 0}, {0, kStep}, {0, 2 * kStep}};
} // namespace

using SiteLoadTest = CoverageStoreTest;

TEST_F(SiteLoadTest, LoadCountsHornsThatAreOnFuturePolesIncluded)
{
    const auto site = addSite("Fairgrounds", std::nullopt, 150);
    EXPECT_EQ(ampLoad(*context, *site), (AmpLoad{0, 150}));

    const auto current = addPole(site, "P1");
    const auto future = addPole(site, "P2", true);
    addHorn(current, "Z1-1", 15, true, "Z1");
    addHorn(current, "Z1-2", 30, false, "Z1");
    addHorn(current, "Z1-3", 7.5, true, "z1");
    addHorn(future, "Z1-4", 3.75, true, "Z1");
    addHorn(future, "A", 1.9, true);
    save();
    // 15 + 7.5 + 3.75 + 1.9 = 28.15 W. The 30 W horn is off and left out, while the horns on the
    // future pole count in full.
    EXPECT_EQ(ampLoad(*context, *site), (AmpLoad{15 + 7.5 + 3.75 + 1.9, 150}));

    struct Case {
        std::optional<std::string> zone;
        double loadW;
    };
    // Zone labels must match exactly: "z1" finds its own 7.5 W, and "Z1" with a trailing space
    // finds nothing. No zone matches the horn without one, 1.9 W, but an empty label does not.
    for (const Case& c :
         {Case{"Z1", 15 + 3.75}, Case{"z1", 7.5}, Case{std::nullopt, 1.9}, Case{"Z1 ", 0}, Case{"", 0}}) {
        const auto run = addRun(site, c.zone, kThreePoints, 12, 25, true);
        const WireRunFacts facts = wireRunFacts(*context, *run, *site);
        EXPECT_EQ(facts.gaugeAWG, 12);
        // The 25 ft is added twice, so the wire is 656.17 + 50 = 706.17 ft long.
        EXPECT_NEAR(facts.lengthFt, 200 / 0.3048 + 2 * 25, 1e-6);
        EXPECT_DOUBLE_EQ(facts.loadW, c.loadW) << c.zone.value_or("(none)");
    }
}

TEST_F(SiteLoadTest, AnUnreadableTapBlocksGoLive)
{
    const auto site = addSite("Fairgrounds", std::nullopt, 150);
    const auto pole = addPole(site, "P1");
    addHorn(pole, "Z1-1", 15, true, "Z1");
    // As typed into a field: the store cannot even save it, but the live value is what Go Live reads.
    addHorn(pole, "Z1-2", std::numeric_limits<double>::quiet_NaN(), true, "Z1");
    // A comparison with NaN is false, so a bare test for load above rating would let this site
    // through. The message shows nan for both figures instead of a made-up number.
    EXPECT_EQ(
        goLiveOverloadMessage(*context, site.get()),
        QStringLiteral("The horns on \"Fairgrounds\" add up to nan W of 150 W (nan %). That's more than the amp can "
                       "drive. Lower some taps or turn horns off in Coverage, or set the right amp rating there, then "
                       "press Go Live."));
    EXPECT_EQ(coverageChecks(*context, site.get()).front().status, Status::fail);
}

TEST_F(SiteLoadTest, HornsThatCannotBeReadBlockGoLive)
{
    const auto site = addSite("Fairgrounds", std::nullopt, 150);
    addHorn(addPole(site, "P1"), "Z1-1", 15, true, "Z1");
    save();
    // Saving has to come first, since nothing can be written once the database is closed. The site
    // object stays usable because it is already in memory.
    store->database().close(); // every fetch fails from here on
    const AmpLoad load = ampLoad(*context, *site);
    // NaN and not 0: a load of 0 would look like a site without horns and let Go Live pass.
    EXPECT_TRUE(std::isnan(load.loadW));
    EXPECT_TRUE(goLiveOverloadMessage(*context, site.get()).has_value());
    const auto checks = coverageChecks(*context, site.get());
    // The amp check is still listed, as failed. The runs cannot be fetched either, so no wire
    // lines follow it.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].status, Status::fail);
}

TEST_F(SiteLoadTest, GoLiveFollowsTheLoadAgainstTheRating)
{
    const auto site = addSite("Fairgrounds", std::nullopt, 120);
    const auto pole = addPole(site, "P1");
    const auto a = addHorn(pole, "A", 60);
    const auto b = addHorn(pole, "B", 60);
    save();
    EXPECT_EQ(goLiveOverloadMessage(*context, site.get()), std::nullopt); // exactly full is not over
    // 60 + 60.5 = 120.5 W, just over the 120 W rating. Turning the other horn off brings it back
    // to 60.5 W.
    context->modify(b, [](Horn& h) { h.tapW = 60.5; });
    EXPECT_TRUE(goLiveOverloadMessage(*context, site.get()).has_value());
    context->modify(a, [](Horn& h) { h.isOn = false; });
    EXPECT_EQ(goLiveOverloadMessage(*context, site.get()), std::nullopt);
    // The load is back at 120.5 W in the next step, so it is the missing rating alone that lifts
    // the refusal.
    context->modify(site, [](Site& s) { s.ampRatedW = 0; });
    context->modify(a, [](Horn& h) { h.isOn = true; });
    EXPECT_EQ(goLiveOverloadMessage(*context, site.get()), std::nullopt); // no rating, no refusal
    EXPECT_EQ(goLiveOverloadMessage(*context, nullptr), std::nullopt);
}

TEST_F(SiteLoadTest, ChecksListTheAmpThenCurrentRunsByZone)
{
    EXPECT_TRUE(coverageChecks(*context, nullptr).empty());

    const auto site = addSite("Fairgrounds", std::nullopt, 0);
    const auto pole = addPole(site, "P1");
    addHorn(pole, "Z1-1", 60, true, "Z1");
    addHorn(pole, "Z2-1", 30, true, "Z2");
    const auto z2 = addRun(site, "Z2", kThreePoints);
    // A run without a path still gets its own line, with a length of 0 ft.
    const auto z10 = addRun(site, "Z10", {});
    addRun(site, "Z0", kThreePoints, 14, 0, true); // future: no line
    const auto z1 = addRun(site, "Z1", kThreePoints);
    const auto none = addRun(site, std::nullopt, {});
    const auto z1b = addRun(site, "Z1", {}, 18);
    save();

    const auto checks = coverageChecks(*context, site.get());
    ASSERT_EQ(checks.size(), 6u);
    // With no rating there is nothing to judge against, so the status is off, yet the load of 60 +
    // 30 = 90 W is still shown.
    EXPECT_EQ(checks[0],
              (IsolationCheck{"ampLoad", "Amp load", Status::off,
                              "90 W (amp rating not set). Set the amp rating in Coverage to check it."}));
    const auto id = [](const Live<WireRun>& run) {
        return QStringLiteral("wire-") + QString::fromStdString(json::uuidText(run->id));
    };
    // The run without a zone leads, then labels go in plain text order, which puts Z10 before Z2
    // because 1 sorts before 2. The runs were added in another order, so this cannot come from the
    // store.
    EXPECT_EQ(checks[1].id, id(none));
    EXPECT_EQ(checks[1].title, QString::fromUtf8("Wire run \u00B7 no zone"));
    EXPECT_EQ(checks[2].id, id(z1));
    EXPECT_EQ(checks[3].id, id(z1b)); // equal labels keep the store's order
    EXPECT_EQ(checks[4].id, id(z10));
    EXPECT_EQ(checks[5].id, id(z2));
    // 200 m = 656.17 ft of 14 AWG at 60 W: Z = 4900 / 60 = 81.667, R = 2.525 x 2 x 0.65617 = 3.3136,
    // 20 log10(Z / (Z + R)) = -0.3455; at 30 W: Z = 163.33, -0.1745.
    EXPECT_EQ(checks[2].detail, QStringLiteral("656 ft of 14 AWG, 60 W: -0.35 dB"));
    EXPECT_EQ(checks[2].status, Status::ok);
    // No length means no loss, written as 0.00 without a minus sign.
    EXPECT_EQ(checks[3].detail, QStringLiteral("0 ft of 18 AWG, 60 W: 0.00 dB"));
    EXPECT_EQ(checks[5].detail, QStringLiteral("656 ft of 14 AWG, 30 W: -0.17 dB"));
}

using ActiveSiteTest = CoverageStoreTest;

TEST_F(ActiveSiteTest, PicksTheSavedSiteOfTheProfileElseTheFirstByName)
{
    const QUuid profile = QUuid::createUuid();
    const QUuid otherProfile = QUuid::createUuid();
    addSite("Site 10", profile);
    const auto nine = addSite("Site 9", profile);
    // If case counted, the capital S of the other two would sort ahead of this name.
    const auto lower = addSite("fairgrounds", profile); // case does not decide the order
    // Alpha and Aardvark both sort before fairgrounds, so either would be picked if the profile
    // were not checked.
    const auto foreign = addSite("Alpha", otherProfile);
    const auto orphan = addSite("Aardvark");
    save();

    const auto text = [](const Live<Site>& s) { return QString::fromStdString(json::uuidText(s->id)); };
    struct Case {
        std::optional<QString> saved;
        Live<Site> expected;
    };
    // A saved id that is empty or does not fit falls back to the first site by name, just as if
    // nothing had been saved.
    const Case cases[] = {
        {std::nullopt, lower},  {QString(), lower},
        {text(nine), nine},     {text(nine).toLower(), lower}, // the stored id must match exactly
        {text(foreign), lower},                                // a site of another profile is not offered
        {text(orphan), lower},                                 // nor one without a profile
    };
    for (const Case& c : cases)
        EXPECT_EQ(activeCoverageSite(*context, profile, c.saved), c.expected)
            << c.saved.value_or("(none)").toStdString();

    // A profile without sites gets null, so callers must allow for having no active site.
    EXPECT_EQ(activeCoverageSite(*context, QUuid::createUuid(), std::nullopt), nullptr);

    // From the user defaults, as the application reads it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A file in a temporary folder, so the test starts with no saved choice and leaves the user's
    // own settings alone.
    Defaults defaults(folder.filePath("defaults.json").toStdString());
    EXPECT_EQ(activeCoverageSite(*context, profile, defaults), lower);
    ASSERT_TRUE(defaults.set("coverageSite", text(nine).toStdString()));
    EXPECT_EQ(activeCoverageSite(*context, profile, defaults), nine);
    // A value of the wrong type is treated as no saved choice and not as an error.
    ASSERT_TRUE(defaults.set("coverageSite", 42));
    EXPECT_EQ(activeCoverageSite(*context, profile, defaults), lower);
    // The saved site belongs to the first profile, so the other profile falls back to its own one
    // site.
    EXPECT_EQ(activeCoverageSite(*context, otherProfile, text(nine)), foreign);
}
