/*
 * Builds small sites through the layout fixture, exports them to KML text and checks that text
 * directly or by parsing it back, then feeds hand-written KML to the reader and checks the records
 * it returns. The export half starts from stored poles, horns and runs, so objects must be added
 * before the export call. The reader half needs no site: it wraps fragments in a document and
 * looks at poles, runs and the document name. Between them the tests fix two contracts: the exact
 * wording of the output, and which odd input is dropped quietly and which fails the parse.
 */
#include "coverage/model/LayoutFixture.h"

#include "Orvane/coverage/model/KmlExport.h"
#include "Orvane/coverage/model/KmlReader.h"

#include <gmock/gmock.h>

namespace orvane::testing {
namespace {

using ::testing::HasSubstr;
namespace kml = CoverageKML;

class KmlExportTest : public LayoutTest {
protected:
    // Exports the site as it stands in the fixture's context at the moment of the call, so a later
    // call picks up objects added in between.
    std::string exported(const Live<Site>& site) { return kml::exportKML(*context, *site); }
};

TEST_F(KmlExportTest, WritesTheGoldenDocumentOfTheFixtureSite)
{
    const std::string doc = exported(fixtureSite());
    maybeWriteGolden("fixture.kml", QByteArray::fromStdString(doc));
    // The comparison is byte for byte, so a change in element order, line breaks or number format
    // fails here even if the KML still means the same.
    EXPECT_EQ(doc, readData("fixture.kml").toStdString());
}

TEST_F(KmlExportTest, AnEmptySiteGivesTheHeaderAndThreeEmptyFolders)
{
    // The folders are written even with nothing in them, and the double quotes in the name stay as
    // they are, because element text does not need them escaped.
    EXPECT_EQ(exported(addSite("Say \"hi\"")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n"
              "<name>Say \"hi\"</name>\n<Folder><name>Poles</name>\n</Folder>\n<Folder><name>Horns (aim lines)</name>\n"
              "</Folder>\n<Folder><name>Wire runs</name>\n</Folder>\n</Document>\n</kml>\n");
}

TEST_F(KmlExportTest, TextPieces)
{
    // In element text the ampersand and the angle brackets are replaced; the apostrophe passes
    // through.
    EXPECT_EQ(kml::kmlEscape("Tom & Jerry <East> 'q'"), "Tom &amp; Jerry &lt;East&gt; 'q'");
    // The function takes latitude first but writes longitude first, the order KML uses, with seven
    // decimals and a zero altitude.
    EXPECT_EQ(kml::kmlCoordinate(37.25, -122.5), "-122.5000000,37.2500000,0");
    // KML colours run alpha, blue, green, red. Fractions are cut, not rounded: 0.7 x 255 = 178.5
    // gives b2 (178), and blue 0.5 x 255 = 127.5 gives 7f (127). Red 1 comes last as ff.
    EXPECT_EQ(kml::kmlColorText({1, 0, 0.5, 1}, 0.7), "b27f00ff");
    EXPECT_EQ(kml::kmlColorText({0.5, 0.5, 0.5, 1}, 0.5), "7f7f7f7f");
}

TEST_F(KmlExportTest, PoleDescriptionsAndHeights)
{
    const Live<Site> site = addSite("S");
    // Placed without a height, this pole shows which one the export prints by default: 20, as
    // checked below.
    const Live<Pole> two = placePole(site, "A", 1, 1);
    aimHorn(two, "A-1", "Zone 1", 0);
    aimHorn(two, "A-2", "Zone 1", 0);
    aimHorn(placePole(site, "B", 1, 1, 22.5), "B-1", "Zone 1", 0);
    // A pole without horns has no zone to name, which is why its description starts with the
    // colon.
    placePole(site, "C", 1, 1);
    // For a future pole the fixed phrase takes the place of the speaker count, although the pole
    // does have a horn.
    aimHorn(placePole(site, "D", 1, 1, 20, true), "D-1", "Zone 1", 0);
    const std::string doc = exported(site);
    // The zone named here comes from the horns on the pole. The name and the description are
    // matched as one string, so the right text on the wrong pole would not pass.
    EXPECT_THAT(doc,
                HasSubstr("<name>A</name><description>Zone 1: 2 speakers</description>\n<ExtendedData><Data "
                          "name=\"type\"><value>pole</value></Data><Data name=\"heightFt\"><value>20</value></Data>"));
    EXPECT_THAT(
        doc,
        HasSubstr("<name>B</name><description>Zone 1: 1 speaker</description>\n<ExtendedData><Data "
                  "name=\"type\"><value>pole</value></Data><Data name=\"heightFt\"><value>22.5</value></Data>"));
    EXPECT_THAT(doc, HasSubstr("<name>C</name><description>: 0 speakers</description>"));
    EXPECT_THAT(doc, HasSubstr("<name>D</name><description>Zone 1: future, not in this job</description>"));
}

TEST_F(KmlExportTest, AimLinesRunSixtyFeetAlongTheUnroundedAim)
{
    const Live<Site> site = addSite("S");
    const Live<Pole> pole = placePole(site, "P", 40, 10);
    aimHorn(pole, "N", std::nullopt, 0);
    aimHorn(pole, "E", std::nullopt, 90);
    aimHorn(pole, "H", "North", 44.5, 7.5, false);
    const auto parsed = kml::parse(QByteArray::fromStdString(exported(site)));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->runs.size(), 3u);
    // The horns were added as N, E, H but come back as E, H, N, so these indices follow the labels
    // and must change if a horn is renamed.
    const auto& e = parsed->runs[0];
    const auto& h = parsed->runs[1];
    const auto& n = parsed->runs[2];
    // 60 ft is 18.288 m, and at about 111195 m to a degree that is 0.0001645 degrees north. The
    // tolerance leaves room for coordinates printed to seven decimals.
    EXPECT_NEAR(n.path[1].lat - 40, 0.0001645, 1e-7);
    EXPECT_NEAR(n.path[1].lon, 10, 1e-9);
    // A degree of longitude shrinks with the cosine of the latitude, so at 40 degrees the same 60
    // ft is 0.0001645 / 0.766 = 0.0002147.
    EXPECT_NEAR(e.path[1].lon - 10, 0.0002147, 1e-7);
    // The text rounds the aim, here 44.5 up to 45, and the stored aimDeg value below carries the
    // same rounded number.
    EXPECT_EQ(h.name, QStringLiteral("H \u00B7 45\u00B0 NE \u00B7 7.5 W \u00B7 off"));
    EXPECT_EQ(h.data.value("aimDeg"), "45");
    EXPECT_EQ(h.data.value("zone"), "North");
    EXPECT_EQ(h.data.value("on"), "false");
    EXPECT_EQ(n.data.value("zone"), "");
    const std::string doc = exported(site);
    // A horn that is off is drawn in mid-grey at half opacity, and its sentence ends in "off"
    // after the tap.
    EXPECT_THAT(
        doc,
        HasSubstr(
            "<description>Horn H on pole P, North, aimed 45\u00B0 (Northeast), tapped at 7.5 W, off.</description>"
            "<Style><LineStyle><color>7f7f7f7f</color><width>2</width></LineStyle></Style>"));
    // A missing zone is put into words in the sentence, while the data value checked above is
    // empty. A horn that is on gets no closing word.
    EXPECT_THAT(
        doc, HasSubstr("<description>Horn N on pole P, no zone, aimed 0\u00B0 (North), tapped at 15 W.</description>"));
}

TEST_F(KmlExportTest, RunsSortByZoneTextAndUnlabelledRunsAreWireRuns)
{
    const Live<Site> site = addSite("S");
    // Zone labels sort as text, so "Zone 10" comes before "Zone 2" because '1' sorts before '2'.
    // The runs are added in another order to show that the export does the sorting.
    addRun(site, "Zone 2", {{1, 1}, {1, 2}});
    addRun(site, "Zone 10", {{1, 1}, {1, 2}});
    addRun(site, std::nullopt, {{1, 1}, {1, 2}}, 12, 0, true);
    addRun(site, "Empty", {});
    const auto parsed = kml::parse(QByteArray::fromStdString(exported(site)));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->runs.size(), 3u); // the empty path gives no record
    EXPECT_EQ(parsed->runs[0].name, "Wire run");
    EXPECT_EQ(parsed->runs[0].gaugeAWG, 12);
    EXPECT_EQ(parsed->runs[0].data.value("future"), "true");
    EXPECT_EQ(parsed->runs[1].name, "Zone 10");
    EXPECT_EQ(parsed->runs[2].name, "Zone 2");
    // A run without a zone is grey at 0.7 opacity (b2), and its width of 3 sets it apart from the
    // aim lines, which use 2.
    EXPECT_THAT(exported(site),
                HasSubstr("<name>Wire run</name><Style><LineStyle><color>b27f7f7f</color><width>3</width>"));
}

TEST_F(KmlExportTest, CharactersXmlCannotHoldAreLeftOutSoTheDocumentReadsBack)
{
    // EF BF BF encodes U+FFFF, which is valid UTF-8 but not a character XML 1.0 allows, so
    // filtering control codes alone would not be enough.
    const Live<Site> site = addSite(std::string("Bell\x07 & \x1b[1mTent\x01", 16) + "\xEF\xBF\xBF");
    // The label is made of two literals because a 1 straight after \x0b would be read as part of
    // the hex escape. The dash and the four-byte character are legal in XML and must survive the
    // filter.
    aimHorn(placePole(site, std::string("P\x0b") + "1 \xE2\x80\x94 \xF0\x9F\x93\xA2", 1, 1), "H\x02", "Zone\x1f 1", 0);
    const auto parsed = kml::parse(QByteArray::fromStdString(exported(site)));
    ASSERT_TRUE(parsed) << parsed.error().description.toStdString();
    // Just the forbidden character goes: the escape byte is dropped, while the "[1m" that followed
    // it is ordinary text and stays.
    EXPECT_EQ(parsed->documentName, "Bell & [1mTent");
    ASSERT_EQ(parsed->poles.size(), 1u);
    EXPECT_EQ(parsed->poles[0].label, QString::fromUtf8("P1 \xE2\x80\x94 \xF0\x9F\x93\xA2"));
    ASSERT_EQ(parsed->runs.size(), 1u);
    EXPECT_EQ(parsed->runs[0].data.value("hornId"), "H");
    EXPECT_EQ(parsed->runs[0].data.value("zone"), "Zone 1");
}

// ---- reading ---------------------------------------------------------------------------

QByteArray placemarks(const std::string& body, const std::string& head = "<name>Doc</name>")
{
    // The head goes in before the body as direct children of Document, so a test can replace or
    // repeat the document name without touching its placemarks.
    return QByteArray::fromStdString("<?xml version=\"1.0\"?><kml><Document>" + head + body + "</Document></kml>");
}

TEST(KmlReader, CoordinatesAndGeometry)
{
    // The expected point is compared with the first pole or, failing that, with the start of the
    // first run. Rows that expect neither leave it empty.
    struct Case {
        std::string placemark;
        std::size_t poles, runs;
        GeoPoint first;
    };
    // Tuples are split at white space, so "-122.5, 37.25" falls into two halves that each lack a
    // number. Parts that are not finite numbers are dropped before the first two are used: "x,1,2"
    // leaves longitude 1 and latitude 2, while "nan,1" leaves too little. A line needs two points,
    // a Point wins over a LineString in the same placemark, and a polygon gives nothing.
    const std::vector<Case> cases{
        {"<Point><coordinates>-122.5000000,37.2500000,0</coordinates></Point>", 1, 0, {37.25, -122.5}},
        {"<Point><coordinates> -122.5,37.25\n</coordinates></Point>", 1, 0, {37.25, -122.5}},
        {"<Point><coordinates>-122.5, 37.25</coordinates></Point>", 0, 0, {}},
        {"<Point><coordinates></coordinates></Point>", 0, 0, {}},
        {"<Point><coordinates>nan,1 inf,2 x,1</coordinates></Point>", 0, 0, {}},
        {"<Point><coordinates>x,1,2</coordinates></Point>", 1, 0, {2, 1}},
        {"<LineString><coordinates>1,2</coordinates></LineString>", 0, 0, {}},
        {"<LineString><coordinates>1,2\t3,4,5</coordinates></LineString>", 0, 1, {2, 1}},
        {"<MultiGeometry><Point><coordinates>1,2</coordinates></Point><LineString><coordinates>1,2 "
         "3,4</coordinates></LineString></MultiGeometry>",
         1,
         0,
         {2, 1}},
        {"<Polygon><outerBoundaryIs><LinearRing><coordinates>1,2 3,4 5,6 "
         "1,2</coordinates></LinearRing></outerBoundaryIs></Polygon>",
         0,
         0,
         {}},
    };
    for (const Case& c : cases) {
        const auto parsed = kml::parse(placemarks("<Placemark>" + c.placemark + "</Placemark>"));
        // Geometry the reader cannot use costs the placemark its record, but the parse as a whole
        // still succeeds.
        ASSERT_TRUE(parsed) << c.placemark;
        EXPECT_EQ(parsed->poles.size(), c.poles) << c.placemark;
        EXPECT_EQ(parsed->runs.size(), c.runs) << c.placemark;
        if (c.poles) {
            EXPECT_EQ(parsed->poles[0].point, c.first) << c.placemark;
        } else if (c.runs) {
            EXPECT_EQ(parsed->runs[0].path[0], c.first) << c.placemark;
        }
    }
}

TEST(KmlReader, NamesNumbersAndExtendedData)
{
    const std::string point = "<Point><coordinates>1,2</coordinates></Point>";
    const std::string line = "<LineString><coordinates>1,2 3,4</coordinates></LineString>";
    // The order of these placemarks matters, since default names are numbered by position among
    // records of the same kind: the second pole becomes "Pole 2" and the third run "Wire run 3",
    // whatever lies between them.
    const auto parsed = kml::parse(placemarks(
        "<Folder><name>Folder name</name>"
        "<Placemark><name>A &amp; B</name>" +
            point +
            "</Placemark>"
            "<Placemark><ExtendedData><Data name=\"heightFt\"><value> 20 "
            "</value></Data><Data><value>lost</value></Data>"
            "<Data name=\"k\"><value>1</value></Data><Data name=\"k\"><value>2</value></Data></ExtendedData>" +
            point +
            "</Placemark>"
            "<Placemark><description><![CDATA[<b>bold</b> text]]></description>"
            "<ExtendedData><Data name=\"heightFt\"><value>twenty</value></Data></ExtendedData>" +
            point +
            "</Placemark>"
            "<Placemark><description>lead <i>x</i> tail </description>" +
            point +
            "</Placemark>"
            "<Placemark><ExtendedData><Data name=\"gaugeAWG\"><value>12</value></Data></ExtendedData>" +
            line +
            "</Placemark>"
            "<Placemark><name>R</name><ExtendedData><Data name=\"gaugeAWG\"><value>12.0</value></Data></ExtendedData>" +
            line +
            "</Placemark>"
            "<Placemark>" +
            line +
            "</Placemark>"
            "<Placemark><name/>" +
            point +
            "</Placemark>"
            "</Folder>",
        "<name>First</name><name></name>"));
    ASSERT_TRUE(parsed);
    // The last name directly under the document wins, even an empty one. The folder's name plays
    // no part.
    EXPECT_EQ(parsed->documentName, "");
    // Empty and null are kept apart: a name element that is present but empty must not look like a
    // missing one, which would get the default.
    EXPECT_FALSE(parsed->documentName.isNull());
    ASSERT_EQ(parsed->poles.size(), 5u);
    EXPECT_EQ(parsed->poles[4].label, "");
    EXPECT_FALSE(parsed->poles[4].label.isNull());
    EXPECT_EQ(parsed->poles[0].label, "A & B");
    EXPECT_EQ(parsed->poles[1].label, "Pole 2");
    // The value is written as " 20 ", so white space around a number is trimmed before it is
    // converted.
    EXPECT_EQ(parsed->poles[1].heightFt, 20);
    // Two entries remain, heightFt and k: the Data element without a name is dropped, and the
    // repeated k keeps its later value.
    EXPECT_EQ(parsed->poles[1].data.size(), 2);
    EXPECT_EQ(parsed->poles[1].data.value("k"), "2");
    EXPECT_EQ(parsed->poles[2].description, "<b>bold</b> text");
    // Text that is no number leaves the height unset and does not turn into 0.
    EXPECT_FALSE(parsed->poles[2].heightFt);
    // Text before and inside a child element is lost. Of "lead <i>x</i> tail " what follows the
    // last child remains, trimmed. Markup inside CDATA, as in the check above, is plain text and
    // is kept.
    EXPECT_EQ(parsed->poles[3].description, "tail");
    EXPECT_FALSE(parsed->poles[0].description);
    ASSERT_EQ(parsed->runs.size(), 3u);
    EXPECT_EQ(parsed->runs[0].name, "Wire run 1");
    EXPECT_EQ(parsed->runs[0].gaugeAWG, 12);
    // The gauge has to be written as a whole number: "12.0" is not accepted, though 12 is.
    EXPECT_FALSE(parsed->runs[1].gaugeAWG);
    EXPECT_EQ(parsed->runs[2].name, "Wire run 3");
}

TEST(KmlReader, HornListsOfPoles)
{
    const auto pole = [](const std::string& horns) {
        return "<Placemark><ExtendedData><Data name=\"horns\"><value>" + horns +
            "</value></Data></ExtendedData><Point><coordinates>1,2</coordinates></Point></Placemark>";
    };
    const auto parsed = kml::parse(placemarks(
        pole(
            R"([{"label":"H1","zoneLabel":null,"aimDeg":90,"tiltDeg":5,"tapW":7.5,"isOn":false,"x":1},{"label":"H2","zoneLabel":"Zone 2","aimDeg":0,"tiltDeg":10,"tapW":15,"isOn":true}])") +
        pole(R"([{"label":"H1","aimDeg":90,"tiltDeg":5,"isOn":false}])") + pole("not json") +
        pole(R"([{"label":"H1","aimDeg":90,"tiltDeg":5,"tapW":15,"isOn":true},)"
             R"({"label":"H2","aimDeg":0,"tiltDeg":5,"tapW":-100,"isOn":true}])")));
    ASSERT_TRUE(parsed);
    // An unreadable horn list costs a pole its horns but not its own record, so four placemarks
    // still give four poles.
    ASSERT_EQ(parsed->poles.size(), 4u);
    // A negative tap would hide an overloaded amplifier: the list is unreadable, as a whole.
    EXPECT_TRUE(parsed->poles[3].horns.empty());
    ASSERT_EQ(parsed->poles[0].horns.size(), 2u);
    // A null zone reads as no zone, and the unknown key x is ignored.
    EXPECT_EQ(parsed->poles[0].horns[0], (kml::HornRecord{"H1", std::nullopt, 90, 5, 7.5, false}));
    EXPECT_EQ(parsed->poles[0].horns[1].zoneLabel, "Zone 2");
    // Here tapW is missing. One incomplete entry empties the list, so no horn appears with an
    // invented value.
    EXPECT_TRUE(parsed->poles[1].horns.empty());
    EXPECT_TRUE(parsed->poles[2].horns.empty());
}

TEST(KmlReader, DeepFoldersReadUpToALimitAndAreRefusedBeyondIt)
{
    const auto nested = [](int folders) {
        QByteArray text = "<kml><Document>";
        for (int i = 0; i < folders; ++i)
            text += "<Folder>";
        text += "<Placemark><name>P</name><Point><coordinates>1,2</coordinates></Point></Placemark>";
        for (int i = 0; i < folders; ++i)
            text += "</Folder>";
        return text + "</Document></kml>";
    };
    // With the kml and Document elements around them, 900 folders stay below the limit of 1000
    // levels.
    const auto deep = kml::parse(nested(900));
    ASSERT_TRUE(deep) << deep.error().description.toStdString();
    ASSERT_EQ(deep->poles.size(), 1u);
    EXPECT_EQ(deep->poles[0].label, "P");

    const auto tooDeep = kml::parse(nested(100000));
    ASSERT_FALSE(tooDeep);
    EXPECT_EQ(kml::readFailureText(tooDeep.error()),
              "That KML file couldn't be read: Its folders are nested more than 1000 levels deep (line 1).");
}

TEST(KmlReader, DocumentsThatAreNotKmlOrNotWellFormed)
{
    // A root other than kml is no error as long as the XML is well formed: the layout is empty and
    // the document name falls back to its default.
    const auto plain = kml::parse("<root><Placemark><name>x</name></Placemark></root>");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->documentName, "Imported layout");
    EXPECT_TRUE(plain->poles.empty());

    // Element names are matched with their prefix, so "kml:Document" is not taken for "Document"
    // and the outcome is the same as for a foreign root.
    const auto prefixed = kml::parse(
        "<kml:kml xmlns:kml=\"http://www.opengis.net/kml/2.2\"><kml:Document><kml:name>N</kml:name><kml:Placemark>"
        "<kml:Point><kml:coordinates>1,2</kml:coordinates></kml:Point></kml:Placemark></kml:Document></kml:kml>");
    ASSERT_TRUE(prefixed);
    EXPECT_EQ(prefixed->documentName, "Imported layout");
    EXPECT_TRUE(prefixed->poles.empty());

    // An external entity is left unresolved: nothing is fetched or read.
    const auto external = kml::parse("<!DOCTYPE kml [<!ENTITY ext SYSTEM "
                                     "\"file:///etc/passwd\">]><kml><Document><name>&ext;</name></Document></kml>");
    ASSERT_TRUE(external);
    EXPECT_EQ(external->documentName, "");

    // In order: no input, a root that is never closed, bytes that are not UTF-8, an undeclared
    // entity, and a second root element.
    const std::vector<QByteArray> broken{
        "",
        "<kml><Document><Placemark><Point><coordinates>1,2</coordinates></Point></Placemark></Document>",
        "<kml>\xff\xfe</kml>",
        "<kml>&undeclared;</kml>",
        "<kml></kml><kml/>",
    };
    for (const QByteArray& bytes : broken) {
        const auto parsed = kml::parse(bytes);
        ASSERT_FALSE(parsed) << bytes.toStdString();
        EXPECT_THAT(kml::readFailureText(parsed.error()).toStdString(), HasSubstr("That KML file couldn't be read: "));
        // The check before this would pass on the fixed opening words alone, so the reason itself
        // must also have some text.
        EXPECT_GT(parsed.error().description.size(), 0);
    }
}

} // namespace
} // namespace orvane::testing
