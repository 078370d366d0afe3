/*
 * Builds the venue maps that the work order tests run on and reads finished PDFs back as text.
 * Positions are given in metres and pass through the shared frame to become latitude and
 * longitude, so the frame must match the site before any pole, horn or line is placed. fairSite
 * sets it for itself; a test with a site of another size has to set it first. The PDF readers
 * write the bytes to a temporary file and run pdftotext or pdfinfo on it, so both tools must be on
 * the path.
 */
#pragma once
// A venue map for the work order, laid out in frame metres (x east from the west edge, y south
// from the north edge) of a 600 m x 400 m map at 40 N 75 W: a head-end at (100, 200); Zone 1
// (14 AWG) east 100 m then north 100 m; Zone 2 (14 AWG) east 200 m, sharing Zone 1's first span;
// Zone 3 (16 AWG) south 130 m to a primary road "PA 23"; a secondary road passing only the
// head-end; a future spur and a future pole; a pole without horns.

#include "coverage/model/CoverageFixture.h"

#include "Orvane/coverage/engine/GeoJSON.h"
#include "Orvane/coverage/model/GeoFrame.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace orvane::testing {

// Qt allows one application object per process, so one that already exists is used and otherwise
// one is made and never deleted. The arguments are static because Qt keeps referring to them for
// as long as the application lives.
inline QGuiApplication& guiApplication()
{
    static int argc = 1;
    static char name[] = "orvane_workorder_tests";
    static char* argv[] = {name, nullptr};
    // Has to be set before the application is constructed, which is when Qt picks its platform
    // plugin. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? nullptr : new QGuiApplication(argc, argv);
    return app ? *app : *qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

class WorkOrderTest : public CoverageStoreTest {
protected:
    void SetUp() override
    {
        guiApplication();
        CoverageStoreTest::SetUp();
    }

    GeoPoint at(double x, double y) const
    {
        const auto c = frame.coordinate(x, y);
        return GeoPoint{c.lat, c.lon};
    }

    // addPole takes no position, so the coordinates are written in a second step.
    Live<Pole> poleAt(const Live<Site>& site, const std::string& label, double x, double y, bool future = false)
    {
        const Live<Pole> pole = addPole(site, label, future);
        const GeoPoint p = at(x, y);
        context->modify(pole, [&](Pole& pl) {
            pl.lat = p.lat;
            pl.lon = p.lon;
        });
        return pole;
    }

    // A null zone gives a horn without a zone. Aim is in degrees clockwise from north, 90 being
    // east. Aim comes before tap, and both are doubles, so swapped values would still compile.
    Live<Horn> horn(const Live<Pole>& pole, const std::string& label, const char* zone, double aim, double tap,
                    bool on = true)
    {
        const Live<Horn> h = addHorn(pole, label, tap, on, zone ? std::optional<std::string>(zone) : std::nullopt);
        context->modify(h, [&](Horn& hn) { hn.aimDeg = aim; });
        return h;
    }

    // GeoJSON puts longitude first, the reverse of GeoPoint. A polygon ring must repeat its first
    // point at the end.
    nlohmann::json line(std::initializer_list<std::pair<double, double>> points) const
    {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& [x, y] : points) {
            const GeoPoint p = at(x, y);
            out.push_back(nlohmann::json::array({p.lon, p.lat}));
        }
        return out;
    }

    // Leaves the frame alone: its initial value already fits this size and place.
    Live<Site> emptySite(const std::string& name = "Empty Lot")
    {
        Site s = makeNewSite(std::nullopt, name, "", 40, -75, 600, 400);
        return context->insert(std::move(s));
    }

    Live<Site> fairSite()
    {
        Site s = makeNewSite(std::nullopt, "Harvest Fair", "", 40, -75, 600, 400);
        // Must precede the first call of at(), in case a test has changed the frame.
        frame = siteGeoFrame(s);
        s.ampRatedW = 150;
        const GeoPoint head = at(100, 200);
        s.headEndLat = head.lat;
        s.headEndLon = head.lon;
        // The primary road at y 330 meets the end of Zone 3 and gives the "PA-23" flag. The
        // secondary road runs 5 m west of the head-end, where no cable reaches it. Zone 1's north
        // leg crosses the residential street at (200, 120).
        s.streets = GeoJSON::featureCollectionData({
            {"LineString", line({{0, 330}, {600, 330}}), nlohmann::json{{"highway", "primary"}, {"ref", "PA 23"}}},
            {"LineString", line({{95, 150}, {95, 250}}), nlohmann::json{{"highway", "secondary"}, {"name", "Mill Rd"}}},
            {"LineString", line({{0, 120}, {600, 120}}), nlohmann::json{{"highway", "residential"}, {"name", "Elm"}}},
        });
        // The extra array is there because a polygon is a list of rings. Zone 1 ends 10 m short of
        // the south wall at y 90.
        s.buildings = GeoJSON::featureCollectionData(
            {{"Polygon", nlohmann::json::array({line({{150, 50}, {250, 50}, {250, 90}, {150, 90}, {150, 50}})}),
              nlohmann::json::object()}});
        const Live<Site> site = context->insert(std::move(s));

        // Zone 2 goes in before Zone 1, yet the document must name Zone 1 first, so output cannot
        // lean on insertion order. Their shared span of 100 m is 328 ft, printed as "~330 ft".
        addRun(site, "Zone 2", {at(100, 200), at(200, 200), at(300, 200)}, 14);
        addRun(site, "Zone 3", {at(100, 200), at(100, 330)}, 16);
        addRun(site, std::nullopt, {at(300, 200), at(400, 200)}, 14, 0, true);
        addRun(site, "Zone 1", {at(100, 200), at(200, 200), at(200, 100)}, 14);

        const Live<Pole> p1 = poleAt(site, "P1", 110, 200);
        horn(p1, "Z1-1", "Zone 1", 0, 15);
        horn(p1, "Z1-2", "Zone 1", 0, 15, false);
        // 100 m east and 95 m north along Zone 1 make 195 m, the "End ~640 ft" of the tap log.
        horn(poleAt(site, "P2", 200, 105), "Z1-3", "Zone 1", 90, 7.5);
        const Live<Pole> p3 = poleAt(site, "P3", 300, 200);
        horn(p3, "Z2-1", "Zone 2", 90, 15);
        horn(p3, "Z2-2", "Zone 2", 270, 15);
        // This pole stands on both Zone 1 and Zone 2, so the horn's zone name decides where it
        // belongs.
        horn(poleAt(site, "P4", 200, 200), "Z2-0", "Zone 2", 180, 30);
        horn(poleAt(site, "P5", 100, 330), "Z3-1", "Zone 3", 180, 15);
        // Stands clear of every cable; the maps tests look for its dot with no wedge over it.
        poleAt(site, "P6", 150, 250);
        // The horn is on and has a zone, so only its pole's future flag can keep it out of the tap
        // log.
        horn(poleAt(site, "P9", 400, 200, true), "Z2-9", "Zone 2", 0, 15);
        return site;
    }

    GeoFrame frame = siteGeoFrame(makeNewSite(std::nullopt, "x", "", 40, -75, 600, 400));
};

// The text of each page of a PDF, through pdftotext, with ligatures expanded and every run of
// white space (wrapped lines) made one space.
inline QStringList pdfPages(const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(pdf);
    // Flushes the bytes to disk before the tool opens the file.
    file.close();
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // If the tool cannot start, the output is empty and so is the page list, which fails the
    // callers' page checks.
    tool.waitForFinished(60000);
    QStringList pages = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\f'));
    // pdftotext ends each page with a form feed, so two pages split into three parts. Only one
    // part is dropped, so a blank last page still counts.
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    // Normalizing first also turns no-break spaces into plain ones, which this pattern then folds.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (QString& page : pages)
        page = page.normalized(QString::NormalizationForm_KC).replace(space, QStringLiteral(" "));
    return pages;
}

// A field of pdfinfo's answer ("Pages", "Title", "Creator", "Page size").
inline QString pdfInfo(const QByteArray& pdf, const QString& field)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(pdf);
    file.close();
    QProcess tool;
    tool.start(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
    tool.waitForFinished(60000);
    // The colon keeps a field from matching a longer name that starts the same way. "Pages:   5"
    // gives "5" once the padding is trimmed.
    for (const QString& row : QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (row.startsWith(field + QLatin1Char(':')))
            return row.mid(field.size() + 1).trimmed();
    return {};
}

} // namespace orvane::testing
