// The day-of work order's content: its fixed structure and wording, drawn with the writer.

#include "Orvane/workorder/WorkOrderPDF.h"

#include "Orvane/coverage/engine/CoverageSession.h"
#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/CompassName.h"
#include "Orvane/coverage/model/CoverageDerived.h"
#include "Orvane/coverage/model/CoverageRelations.h"
#include "Orvane/coverage/model/LocationLine.h"
#include "Orvane/coverage/model/SiteLoad.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace orvane::WorkOrderPDF {
namespace {

using Steps = std::vector<std::pair<QString, QString>>;

// Decodes as UTF-8 because the wording below holds characters outside ASCII, such as the dash in
// "12–18 in" and the ≈ and Ω of the zone checks.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// The pattern is an argument rather than a constant, so fmt::runtime is needed to skip the
// compile-time check. A pattern that does not suit a double therefore throws while formatting
// instead of failing the build. "{:.0f} dB" turns 71.6 into "72 dB".
QString format(const char* pattern, double value)
{
    return QString::fromStdString(fmt::format(fmt::runtime(pattern), value));
}

// Each step with whether the job without an aerial messenger keeps it.
const std::vector<std::pair<std::pair<QString, QString>, bool>>& allSteps()
{
    // List order is print order. Some texts name sections by number (the flags in Section 4, the
    // records and checks in Section 7), so renumbering the section bars in render() means changing
    // this wording too. The list is built on the first call and kept for the rest of the run.
    static const std::vector<std::pair<std::pair<QString, QString>, bool>> steps{
        {{s("Tailgate briefing."),
          s("Review this packet, the route map, the lift/ladder plan and the work-zone setup. Confirm the flags in "
            "Section 4 are resolved. Confirm the amp rack is powered off and tagged.")},
         true},
        {{s("Walk and mark the route."),
          s("Mark every anchor/corner point and speaker location. Verify clearance heights. Measure each zone with "
            "the wheel and record it in Section 7.")},
         true},
        {{s("Install anchor hardware"), s("at the head-end, every corner/dead-end and each run end.")}, true},
        {{s("Hang the steel messenger, one zone at a time."),
          s("Form each end around a thimble and use at least 2 wire rope clips (3 preferred). Put the saddle on the "
            "live (load) side and the U-bolt on the dead end (\"never saddle a dead horse\"). Torque the clips to "
            "the manufacturer's spec.")},
         false},
        {{s("Tension with turnbuckles."),
          s("Start with the turnbuckles open about half so there is take-up. Tension until the messenger is snug "
            "with a small, even sag. Do not over-tighten. The messenger carries all ice and wind load. Retorque "
            "clips after tensioning.")},
         false},
        {{s("Pay out the audio cable"),
          s("from a reel stand. Never pull audio cable taut and never use it to carry weight. Leave a service loop "
            "at the rack for each zone.")},
         true},
        {{s("Lash the cable to the messenger"),
          s("with UV-black ties every 12–18 in. Snug, not crushing the jacket. Trim tails flush. On a shared "
            "corridor, one tie can take both cables.")},
         false},
        {{s("Speaker drops."),
          s("At each speaker, drop from the messenger with a 4 in downward drip loop below the connection point so "
            "water drains off before reaching the splice or the transformer.")},
         true},
        {{s("Splice speaker taps with IP67 gel connectors only."),
          s("Wire nuts and tape are not allowed. Keep polarity consistent (+ to +, marked conductor to COM). Set "
            "each speaker's tap as planned and record it in Section 7.")},
         true},
        {{s("Terminate at the rack."),
          s("Label each zone at the amp, dress the service loops and land the conductors.")},
         true},
        {{s("Test."), s("Complete the Section 7 checks before restoring amp power, then run tone and voice per zone.")},
         true},
        {{s("Clean up and photograph."),
          s("Pick up tie tails and packaging. Photograph every termination, turnbuckle and speaker splice. Return "
            "leftover material to the venue with its count noted.")},
         true},
    };
    return steps;
}

const std::vector<std::pair<std::pair<QString, QString>, bool>>& allStandards()
{
    // The flag means the same as in allSteps(): true keeps the entry when there is no messenger.
    // The texts here begin with their own space, unlike those of the steps, and an entry may have
    // no text beyond its title, as the drip loop shows.
    static const std::vector<std::pair<std::pair<QString, QString>, bool>> standards{
        {{s("Audio cable carries zero tension."), s(" All mechanical load goes on the 1/8\" steel messenger.")}, false},
        {{s("No wire nuts. No electrical tape."),
          s(" Every outdoor splice uses a silicone gel-filled IP67 connector.")},
         true},
        {{s("4 in downward drip loop at every speaker tap."), QString()}, true},
        {{s("UV-black ties only, every 12–18 in."), s(" No natural or white ties anywhere outdoors.")}, false},
        {{s("Every messenger end uses a thimble and properly oriented rope clips,"),
          s(" torqued and retorqued after tensioning.")},
         false},
        {{s("Aerial only."), s(" No trenching, burying, stakes in turf or heavy equipment on the grass.")}, false},
    };
    return standards;
}

// Keeps the order of the full list and drops the flag, leaving title and text. With aerial set
// everything passes; without it only the flagged entries do, which is nine of the twelve steps and
// two of the six standards.
Steps pick(const std::vector<std::pair<std::pair<QString, QString>, bool>>& all, bool aerial)
{
    Steps out;
    for (const auto& [entry, keptOnGround] : all)
        if (aerial || keptOnGround)
            out.push_back(entry);
    return out;
}

// An empty box for the crew to tick by hand, used as a whole cell and in front of the tool names.
const QString kBox = QStringLiteral("☐");

// A cell with no swatch colour and both flags off, also used with empty text for the blanks that
// are filled in by hand.
Cell plain(const QString& text)
{
    return Cell{text, false, std::nullopt, false};
}

std::vector<std::vector<Cell>> zoneRows(const WorkOrderPlan& plan)
{
    std::vector<std::vector<Cell>> rows;
    for (const auto& zone : plan.zones) {
        // The part number goes on a second line when the gauge has one; otherwise the cell stays
        // on a single line. This cell and the item cell of the material list, which may both carry
        // a part number, set Cell's last flag.
        QString cable = QString::number(zone.gaugeAWG) + QStringLiteral(" AWG 2-c UV");
        if (const auto part = cablePartNumber(zone.gaugeAWG))
            cable += QLatin1Char('\n') + *part;
        QString measured = groupedNumberText(zone.measuredFt) + QStringLiteral(" ft");
        if (zone.anchorsFt.empty())
            measured += QStringLiteral("\nstraight line");
        // The six cells follow the order of the zone table's header and widths in render(), so a
        // column has to be added or moved in both places.
        rows.push_back({
            Cell{zone.name, true, zoneSwatchColor(zone, plan.zones), false},
            Cell{cable, false, std::nullopt, true},
            plain(QStringLiteral("~") + groupedNumberText(zone.planFt) + QStringLiteral(" ft")),
            plain(measured),
            plain(zone.groupsText()),
            plain(zone.anchorsText()),
        });
    }
    return rows;
}

// Six decimals of a degree resolve about 0.11 m of latitude. This fmt pattern ignores the locale,
// so the decimal mark is a point and the comma only separates the two numbers.
QString pointText(const GeoPoint& p)
{
    return QString::fromStdString(fmt::format("{:.6f}, {:.6f}", p.lat, p.lon));
}

std::vector<std::vector<Cell>> pointRows(const WorkOrderPlan& plan)
{
    const std::size_t k = plan.points.size();
    // Points read down the left half of the table and then down the right, with the left taking
    // the odd one. Five points give half = 3: row 0 holds points 0 and 3, row 1 holds 1 and 4, and
    // row 2 holds point 2 alone. No points give no rows.
    const std::size_t half = (k + 1) / 2;
    std::vector<std::vector<Cell>> rows;
    for (std::size_t r = 0; r < half; ++r) {
        std::vector<Cell> row{plain(plan.points[r].name), plain(pointText(plan.points[r].point))};
        if (r + half < k) {
            row.push_back(plain(plan.points[r + half].name));
            row.push_back(plain(pointText(plan.points[r + half].point)));
        } else {
            // Blank cells keep the last row at four columns when the count is odd.
            row.push_back(plain({}));
            row.push_back(plain({}));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::vector<Cell>> zoneCheckRows(const std::vector<WorkOrderPlan::Zone>& zones)
{
    const auto box = [](const WorkOrderPlan::Zone&) { return kBox; };
    // Each check pairs a label with a function that fills one zone's cell: a box to tick, nothing
    // where a reading is written in, or a planned figure. Expected impedance is the square of 70 V
    // over the tap watts, so 50 W gives 4900 ÷ 50 = 98 Ω. A zone without watts stays blank, which
    // also avoids dividing by zero.
    const std::vector<std::pair<QString, std::function<QString(const WorkOrderPlan::Zone&)>>> checks{
        {s("Measured route length (ft)"), [](const auto&) { return QString(); }},
        {s("Messenger tensioned, clips torqued & retorqued"), box},
        {s("Ties at 12–18 in, no cable bearing load"), box},
        {s("Drip loops at every tap"), box},
        {s("All splices gel connectors (no nuts/tape)"), box},
        {s("Clearance heights verified"), box},
        {s("No short: conductor-to-conductor, speakers disconnected"), box},
        {s("No leakage: each conductor to messenger or ground (should read open)"), box},
        {s("Total tap watts on zone (W): planned"), [](const auto& z) { return numberText(z.tapW); }},
        {s("Expected impedance ≈ 4,900 ÷ total watts (Ω)"),
         [](const auto& z) { return z.tapW > 0 ? format("{:.0f}", 4900.0 / z.tapW) : QString(); }},
        {s("Measured impedance at rack, all speakers connected (Ω)"), [](const auto&) { return QString(); }},
        {s("Tone test: all speakers on zone playing, no distortion"), box},
        {s("Zone labeled at rack"), box},
    };
    std::vector<std::vector<Cell>> rows;
    // Checks run down and zones run across, in the order of `zones`; render() builds its header
    // from the same group, so names and cells line up.
    for (const auto& [label, cell] : checks) {
        std::vector<Cell> row{plain(label)};
        for (const auto& zone : zones)
            row.push_back(plain(cell(zone)));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::vector<Cell>> tapLogRows(ModelContext& context, const WorkOrderPlan& plan)
{
    std::vector<std::vector<Cell>> rows;
    // Rows follow the order of sortedPoles(), then the horn label within each pole. A future pole
    // is skipped together with its horns, since it is not part of this job.
    for (const Live<Pole>& pole : orEmpty(sortedPoles(context, *plan.site))) {
        if (pole->isFuture)
            continue;
        LiveList<Horn> horns = orEmpty(hornsOf(context, pole->id));
        // Stable, so horns that share a label keep the order hornsOf() gave them. Labels are
        // compared as text, not as numbers.
        std::stable_sort(horns.begin(), horns.end(),
                         [](const Live<Horn>& a, const Live<Horn>& b) { return a->label < b->label; });
        // A horn that is switched off still gets its row, with "off" in place of the planned
        // watts. The tap actually set and the notes are left blank for the crew.
        for (const Live<Horn>& horn : horns)
            rows.push_back({
                plain(QString::fromStdString(horn->label)),
                plain(plan.hornPositionText(context, *horn)),
                plain(compassName(horn->aimDeg) + format(" ({:.0f}°)", horn->aimDeg)),
                plain(horn->isOn ? numberText(horn->tapW) + QStringLiteral(" W") : QStringLiteral("off")),
                plain({}),
                plain(kBox),
                plain({}),
            });
    }
    return rows;
}

// Starts a new page unless h more points fit above the bottom limit; y grows down the page, and an
// exact fit stays. Called ahead of a heading, it stops the heading from standing alone at the foot
// of a page with its content on the next. The height is the caller's estimate, not a measurement.
void keep(Writer& writer, double h)
{
    if (writer.y + h > kBottom)
        writer.newPage();
}

// Does not check for space itself; callers run keep() first so that the heading moves along with
// what follows it.
void heading(Writer& writer, const QString& text)
{
    writer.paragraph({{text, true}}, Qt::black, 10.5);
}

} // namespace

// Draws the packet front to back, with writer.y as the running position between blocks. Every
// failure returns an empty Rendered: the buffer does not open, the first page does not start, or
// the document does not finish. The maps and the session may be absent, in which case only the
// parts that need them are left out. Without totalPages the writer is given no total, which is how
// the first pass of renderWithTotal() calls it.
Rendered render(ModelContext& context, const WorkOrderPlan& plan, const CoverageSession* session,
                const std::optional<MapImage>& routeMap, const std::optional<MapImage>& coverageMap, const QDate& date,
                std::optional<int> totalPages)
{
    const Site& site = *plan.site;
    const QString siteName = QString::fromStdString(site.name);
    // The order of these locals matters. They are destroyed in reverse, so an early return ends
    // the painter before the PDF it paints on, the PDF before the buffer it writes to, and the
    // buffer before the bytes it fills.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::Letter));
    // At 72 dots per inch one unit is one point, so the widths and gaps below are in points and a
    // Letter page measures 612 by 792. The layout is set before the first page is started.
    pdf.setResolution(72);
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(QStringLiteral("Work order · ") + siteName);
    pdf.setCreator(QStringLiteral("Orvane"));
    QPainter painter;
    Writer writer(pdf, painter,
                  siteName + QStringLiteral(" · ") + QString::fromStdString(plan.info.title) +
                      QStringLiteral(" Work Order"),
                  totalPages);

    // Title block.
    if (!writer.newPage())
        return {};
    writer.paragraph({{siteName.toUpper() + QStringLiteral(" · PUBLIC ADDRESS SYSTEM"), false}}, darkGrey(), 9);
    writer.titleHeading(QStringLiteral("Day-of Work Order: ") + QString::fromStdString(plan.info.title),
                        {QStringLiteral("WO # ____________"), QStringLiteral("Rev. 1 · Prepared"),
                         date.toString(QStringLiteral("MM/dd/yy"))});
    writer.fillRect(kLeft, writer.y, kContentWidth, 2.5, Qt::black);
    // Moves past the rule by its own 2.5 points plus 12 of space.
    writer.y += 14.5;

    // 1 · Job Info.
    writer.sectionBar(QStringLiteral("1 · Job Info"));
    writer.fieldRows({{s("Work date"), s("Start time")},
                      {s("Crew lead"), s("Phone")},
                      {s("Venue contact"), s("Phone")},
                      {s("Crew members"), s("Lift / ladder")}});
    writer.y += 6;
    writer.paragraph({{s("Scope. "), true}, {plan.scopeText(), false}}, Qt::black, 10);
    writer.y += 6;
    // The six widths add up to 524, as do those of the point, material and tap log tables. A
    // changed column has to take its width from its neighbours to keep the tables equally wide.
    writer.table(QStringList{s("Zone"), s("Cable"), s("Route length (plan)"), s("Map-measured*"), s("Speakers"),
                             s("Anchor / direction-change points (from head)")},
                 {62, 92, 64, 70, 128, 108}, zoneRows(plan), 9, 18);
    // The 5 % is fixed wording, not read from the plan, so a different allowance has to be changed
    // here as well. Each shared corridor then adds a sentence of its own.
    QString footnote = s("*Measured along the wire runs on the map (horizontal distance only, no drops or slack). "
                         "Plan lengths add 5 %.");
    for (const SharedCorridor& shared : sharedCorridors(plan.zones))
        footnote += QLatin1Char(' ') + shared.first + QStringLiteral(" and ") + shared.second +
            QStringLiteral(" follow the same corridor for the first ~") + shared.feetText + QStringLiteral(" ft.");
    writer.paragraph({{footnote, false}}, darkGrey(), 7.5);

    // 2 · Route Map.
    writer.newPage();
    writer.sectionBar(QStringLiteral("2 · Route Map"));
    // The height follows from the content width and the image's aspect: 1000 by 800 pixels takes
    // 0.8 of the width. The null check also keeps the division from meeting a width of zero.
    // Without a map the legend and the point table still print.
    if (routeMap && !routeMap->image.isNull())
        writer.image(routeMap->image, routeMap->image.height() * kContentWidth / routeMap->image.width());
    writer.y += 4;
    // Built from separate runs because the flag applies to a whole run: only "not part of this
    // job" sets it, so the full stop after it needs its own run. The gray entry appears only when
    // the plan has future runs.
    std::vector<Run> legend{{s("Yellow square = amp rack. White squares = direction-change / anchor points. "), false}};
    if (!plan.futureRuns.empty()) {
        QStringList runs;
        for (const auto& run : plan.futureRuns)
            runs << run.name + QStringLiteral(" future spur (~") + roundedTensText(run.lengthFt) +
                    QStringLiteral(" ft)");
        legend.push_back({s("Dashed gray = ") + runs.join(QStringLiteral(", ")) + QStringLiteral(", "), false});
        legend.push_back({s("not part of this job"), true});
        legend.push_back({s(". "), false});
    }
    legend.push_back(
        {s("Line colors match the zone table. Map data may not reflect current conditions: verify on site."), false});
    writer.paragraph(legend, Qt::black, 8.5);
    writer.y += 6;
    writer.table(QStringList{s("Point"), s("GPS (lat, long)"), s("Point"), s("GPS (lat, long)")}, {134, 128, 134, 128},
                 pointRows(plan), 9, 18);

    // 3 · Material Pull List.
    writer.newPage();
    writer.sectionBar(QStringLiteral("3 · Material Pull List: check off when loaded"));
    std::vector<std::vector<Cell>> materialRows;
    int number = 0;
    // Items are numbered from 1 in plan order. An item without a part number gets no line break,
    // so its cell has no empty second line.
    for (const auto& m : plan.materials)
        materialRows.push_back(
            {plain(kBox), plain(QString::number(++number)),
             Cell{m.part.isEmpty() ? m.item : m.item + QLatin1Char('\n') + m.part, false, std::nullopt, true},
             plain(m.qty), plain(m.usedFor)});
    writer.table(QStringList{QString(), s("#"), s("Item / Part"), s("Qty"), s("Used for")}, {22, 20, 252, 84, 146},
                 materialRows, 9, 18);
    // Describes the quantity rules in fixed text. Nothing here is taken from the plan, so the
    // wording must be kept in step with the calculation by hand.
    writer.paragraph({{s("Quantities are worked out from the map: cable = route + 5 % + 10 ft per speaker; one "
                         "turnbuckle per span; ties every 15 in; three gel connectors per speaker. Prices aren't "
                         "included."),
                       false}},
                     darkGrey(), 7.5);
    writer.y += 8;
    keep(writer, 80);
    heading(writer, s("Not on the pull list: confirm before rolling"));
    // Kept as plain character pointers and converted by s() when the rows are built. The pairs
    // only fill two columns side by side; the items in a row need not belong together.
    static const std::vector<std::pair<const char*, const char*>> kTools{
        {"Anchor hardware at each end and corner: eye bolts / lag eyes / pole bands (sized for the poles or "
         "structures)",
         "Lift or rated ladders + fall protection"},
        {"Cable cutters for steel (bolt/aircraft-cable cutters)", "Wire strippers, flush cutters, tie tensioning tool"},
        {"Wrench / torque wrench for rope clips", "Measuring wheel, marking paint / flags"},
        {"Cable reel stand / pay-out dolly", "70V impedance meter (or DMM) + test tone source"},
        {"Cones / caution tape for work zone", "Labels / tags for zone ID at rack and speakers"},
        {"Phone/camera for photos of each termination", "Trash bags: tie tails, reel packaging"},
    };
    std::vector<std::vector<Cell>> toolRows;
    for (const auto& [left, right] : kTools)
        toolRows.push_back({plain(kBox + QLatin1Char(' ') + s(left)), plain(kBox + QLatin1Char(' ') + s(right))});
    writer.table(std::nullopt, {262, 262}, toolRows, 9, 18);

    // 4, 5, 6 · Flags, installation sequence, standards.
    writer.newPage();
    writer.sectionBar(QStringLiteral("4 · Crew Lead Flags: resolve before or at start"));
    // Letters come from the position in plan.flags, so reordering the flags changes the letter
    // each one carries on paper.
    for (std::size_t i = 0; i < plan.flags.size(); ++i)
        writer.flagBox(flagLetter(i), plan.flags[i].title, plan.flags[i].text);
    writer.sectionBar(QStringLiteral("5 · Installation Sequence"));
    writer.numberedSteps(plan.info.aerial ? installationSteps() : groundSteps());
    // The qualified name is needed because the local variable is already in scope in its own
    // initializer and hides the function. A plain standards() would refer to the variable and not
    // compile.
    const Steps standards = plan.info.aerial ? WorkOrderPDF::standards() : groundStandards();
    // Estimates 30 points for each standard and 30 for the bar, so that the section stays
    // together: 210 for the six aerial standards, 90 for the two others.
    keep(writer, double(standards.size()) * 30 + 30);
    writer.sectionBar(QStringLiteral("6 · Non-Negotiable Standards"));
    for (const auto& [title, text] : standards)
        writer.standardBox(title, text);

    // 7 · QC, Test & Sign-Off.
    writer.newPage();
    writer.sectionBar(QStringLiteral("7 · QC, Test & Sign-Off"));
    keep(writer, 80);
    heading(writer, s("Per-zone checks (before amp power-up)"));
    std::size_t first = 0;
    // Splits the zones into tables of at most four, sharing 270 points beside the 254 of the label
    // column. Five zones give one table with four columns of 67.5 and a second with a single
    // column of 270. Being a do loop, it also runs once when there are no zones, printing the
    // labels alone; the division by n is then never reached.
    do {
        const std::size_t n = std::min<std::size_t>(4, plan.zones.size() - first);
        const std::vector<WorkOrderPlan::Zone> group(plan.zones.begin() + long(first),
                                                     plan.zones.begin() + long(first + n));
        QStringList header{s("Check")};
        std::vector<double> widths{254};
        for (const auto& zone : group) {
            header << zone.name;
            widths.push_back(270.0 / double(n));
        }
        writer.table(header, widths, zoneCheckRows(group), 9, 18);
        first += n;
    } while (first < plan.zones.size());
    // Worked out once and printed twice, in this note and in the appendix, so both show the same
    // figures.
    const AmpLoad load = ampLoad(context, site);
    writer.paragraph({{s("Impedance formula is for a 70V system. If the measured value is well below expected, look "
                         "for a short or a wrong tap. If it is well above, look for an open or unconnected speaker. "
                         "The amp's rated wattage must be greater than the combined tap watts of all zones: planned ") +
                           ampLoadText(load.loadW, load.ratedW) + QLatin1Char('.'),
                       false}},
                     darkGrey(), 7.5);
    writer.y += 8;
    keep(writer, 80);
    heading(writer, s("Speaker tap log"));
    writer.table(QStringList{s("Speaker"), s("Location"), s("Aim"), s("Planned tap"), s("Tap set (W)"), s("Drip loop"),
                             s("Notes")},
                 {52, 96, 74, 64, 64, 54, 120}, tapLogRows(context, plan), 9, 18);
    writer.y += 10;
    keep(writer, 80);
    heading(writer, s("Leftover material returned"));
    QStringList leftovers;
    // Each gauge in use gets its own blank for returned cable; the four other materials are listed
    // whatever the plan holds.
    for (const auto& [gauge, feet] : WorkOrderPlan::cableByGauge(plan.zones))
        leftovers << QString::number(gauge) + QStringLiteral(" AWG: ______ ft");
    leftovers << s("Messenger: ______ ft") << s("Turnbuckles: ____") << s("Gel connectors: ____") << s("Ties: ____");
    writer.paragraph({{leftovers.join(QStringLiteral("  ·  ")), false}}, Qt::black, 9.5);
    writer.y += 8;
    keep(writer, 80);
    heading(writer, s("Punch list / notes"));
    writer.blankBox(70);
    writer.y += 8;
    keep(writer, 80);
    heading(writer, s("Sign-off"));
    writer.table(QStringList{s("Role"), s("Name"), s("Signature"), s("Date")}, {156, 146, 146, 76},
                 {{plain(s("Crew lead: work complete")), plain({}), plain({}), plain({})},
                  {plain(s("Venue representative: accepted")), plain({}), plain({}), plain({})}},
                 9, 26);

    // Appendix.
    writer.newPage();
    writer.sectionBar(QStringLiteral("Appendix · Modeled Coverage"));
    if (coverageMap && !coverageMap->image.isNull()) {
        // Fitted inside the content area, keeping its aspect, on a new page when it does not fit.
        const QImage& picture = coverageMap->image;
        // A tall picture is capped at the height of the content area, and the width is then worked
        // back from the capped height, so the aspect holds and the picture is centred. A picture
        // that is not capped comes out at the full content width with no offset.
        const double h = std::min(picture.height() * kContentWidth / picture.width(), kBottom - kTop);
        const double w = picture.width() * h / picture.height();
        writer.breakIfNeeded(h);
        // The page break just before may have left no page to draw on. Saving and restoring the
        // painter confines the smooth scaling to this picture.
        if (writer.isOpen()) {
            writer.painter().save();
            writer.painter().setRenderHint(QPainter::SmoothPixmapTransform);
            writer.painter().drawImage(QRectF(kLeft + (kContentWidth - w) / 2, writer.y, w, h), picture);
            writer.painter().restore();
        }
        writer.y += h;
    }
    writer.y += 4;
    // A session may exist without a result yet; the summary line is then left out and the colour
    // key still prints. The street shares are fractions, so 0.62 prints as 62 %, and a missing
    // loudest spot shows as a dash.
    if (session && session->result()) {
        const CoverageResult& result = *session->result();
        const QString loud =
            result.loudestStreetDB ? format("{:.0f} dB", *result.loudestStreetDB) : QStringLiteral("—");
        writer.paragraph(
            {{QStringLiteral("Street area clear ") + wholeNumberText(roundHalfAway(result.streetClear * 100)) +
                  QStringLiteral(" %  ·  lost ") + wholeNumberText(roundHalfAway(result.streetLost * 100)) +
                  QStringLiteral(" %  ·  loudest street spot ") + loud + QStringLiteral("  ·  amp load ") +
                  ampLoadText(load.loadW, load.ratedW),
              true}},
            Qt::black, 9.5);
    }
    // The ambient level is cut to whole decibels, not rounded: 68.7 prints as 68. The 95 dB limit
    // and the colour names are fixed wording and have to follow any change in how the coverage map
    // is coloured.
    QString key = QStringLiteral("Colours against crowd noise of ") + wholeNumberText(std::trunc(site.ambientDB)) +
        s(" dB: dark = lost in the crowd, yellow = audible but hard to follow, light green = clear, dark green = "
          "strong, red = too loud up close (over 95 dB). A planning estimate, not a sound survey: check with a "
          "sound-level meter during the tone test.");
    // The credit depends only on its own text, not on whether the picture could be drawn. ODbL is
    // the licence of OpenStreetMap data.
    if (coverageMap && !coverageMap->credit.isEmpty())
        key += QLatin1Char(' ') + coverageMap->credit + QStringLiteral(" (ODbL).");
    writer.paragraph({{key, false}}, darkGrey(), 7.5);

    // The closing order matters. The last page is finished and the count read first; painter.end()
    // then writes the end of the PDF, without which the bytes are not a complete file. Most page
    // breaks above go unchecked, so writer.failed() is consulted here for the document as a whole.
    writer.endPage();
    const int pages = writer.pageNumber();
    if (!painter.end() || writer.failed())
        return {};
    buffer.close();
    return Rendered{bytes, pages};
}

// The total is known only once everything has been laid out, so the document is drawn twice: first
// without a total to count the pages, then again with that count. Zero pages marks a failed first
// pass and skips the second. Both passes must see the same plan and context, or the count may not
// match.
Rendered renderWithTotal(ModelContext& context, const WorkOrderPlan& plan, const CoverageSession* session,
                         const std::optional<MapImage>& routeMap, const std::optional<MapImage>& coverageMap,
                         const QDate& date)
{
    const Rendered first = render(context, plan, session, routeMap, coverageMap, date, std::nullopt);
    if (first.pages == 0)
        return {};
    return render(context, plan, session, routeMap, coverageMap, date, first.pages);
}

// Picked on the first call; the returned reference stays valid for the rest of the run, as with
// the three lists below.
const Steps& installationSteps()
{
    static const Steps steps = pick(allSteps(), true);
    return steps;
}

const Steps& groundSteps()
{
    static const Steps steps = pick(allSteps(), false);
    return steps;
}

const Steps& standards()
{
    static const Steps list = pick(allStandards(), true);
    return list;
}

// Leaves only the rules on splices and drip loops, since the others are flagged as belonging to
// the messenger job.
const Steps& groundStandards()
{
    static const Steps list = pick(allStandards(), false);
    return list;
}

QString flagLetter(std::size_t index)
{
    // A, B, ... Z, then AA, AB, ... as spreadsheet columns count.
    QString letters;
    // There is no zero digit in this scheme, so n counts from 1 and is lowered before each
    // division. Index 25 gives n = 26, lowered to 25, which is Z. Index 26 gives 27, lowered to
    // 26: remainder 0 is A, the quotient 1 is lowered to 0 for another A, and the result is AA.
    std::size_t n = index + 1;
    while (n > 0) {
        --n;
        letters.prepend(QChar(char16_t(u'A' + n % 26)));
        n /= 26;
    }
    return letters;
}

} // namespace orvane::WorkOrderPDF
