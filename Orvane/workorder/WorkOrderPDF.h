#pragma once
// The work order's page machinery: a paged writer over a PDF painter (US Letter at 72 dots per
// inch with zero margins, so one unit is one point and the origin is the page's top-left) that
// keeps a cursor, breaks pages and stamps a footer on each; the blocks the packet is made of;
// and the drawing helpers the two map images share with the tables (zone palette, outlined map
// label, the route map's projections). One font, DejaVu Sans, for every text, so breaks and
// page counts do not depend on the machine's fonts. Main thread.

#include "Orvane/workorder/WorkOrderPlan.h"

#include <QColor>
#include <QDate>
#include <QImage>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QFont;
class QPainter;
class QPagedPaintDevice;
class QTextDocument;

namespace orvane {
class CoverageSession;
}

namespace orvane::WorkOrderPDF {

inline constexpr double kPageWidth = 612;
inline constexpr double kPageHeight = 792;
inline constexpr double kLeft = 44;
inline constexpr double kContentWidth = 524;
inline constexpr double kTop = 44;
inline constexpr double kBottom = 734;
inline constexpr double kFooterY = 764;

struct Cell {
    QString text;
    bool bold = false;
    std::optional<QColor> swatch;
    bool smallTail = false;
};

// One run of a paragraph: its text and whether it is bold.
struct Run {
    QString text;
    bool bold = false;
};

// The font of every text in the packet and on the maps, at a size in points (pixels on maps).
QFont font(double size, bool bold = false);

// A grey of the given white level, opaque; dark grey is one third.
QColor grey(double white);
QColor darkGrey();

// Ceil of the laid-out height of a document in the width, plus 2 (the 2000 limit is a ceiling on
// the measured height).
double fittedHeight(QTextDocument& document, double width);

class Writer {
public:
    // `device` must be the painter's paint device; the painter must not be active yet: the first
    // newPage() begins it. `footer` is the left part of every page's footer.
    Writer(QPagedPaintDevice& device, QPainter& painter, QString footer, std::optional<int> total);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // False when painting could not begin on the device (then nothing is drawn).
    bool newPage();
    void endPage();

    void titleHeading(const QString& title, const QStringList& rightLines);
    double sectionBar(const QString& title);
    void fieldRows(const std::vector<std::pair<QString, QString>>& rows);
    void paragraph(const std::vector<Run>& runs, const QColor& colour, double size);
    void table(const std::optional<QStringList>& header, const std::vector<double>& widths,
               const std::vector<std::vector<Cell>>& rows, double size, double minRowHeight);
    void image(const QImage& image, double height);
    void flagBox(const QString& letter, const QString& title, const QString& text);
    void numberedSteps(const std::vector<std::pair<QString, QString>>& steps);
    void standardBox(const QString& title, const QString& text);
    void blankBox(double height);
    void fillRect(double x, double y, double w, double h, const QColor& colour);

    // When y + h would pass the lowest block bottom, a new page first.
    void breakIfNeeded(double h);

    double y = 0;
    int pageNumber() const { return pageNumber_; }
    bool isOpen() const { return open_; }
    bool failed() const { return failed_; }
    QPainter& painter() { return painter_; }

private:
    void drawDocument(QTextDocument& document, double x, double y, double width);
    struct LaidRow;
    LaidRow layRow(const std::vector<Cell>& cells, const std::vector<double>& widths, double size, double minRowHeight);
    void drawRow(const std::vector<Cell>& cells, const std::vector<double>& widths, LaidRow& row, bool header);
    void prepare(QTextDocument& document);

    QPagedPaintDevice& device_;
    QPainter& painter_;
    QString footer_;
    std::optional<int> total_;
    int pageNumber_ = 0;
    bool open_ = false;
    bool failed_ = false;
};

// The text of a cell: a swatch's room, its lines with their tails smaller and grey.
void cellText(QTextDocument& document, double size, const Cell& cell);
// The height of each cell (pairs of cells and widths up to the shorter list): the fitted height
// of its text in width − 2·inset, plus 2·inset. `device` fixes the resolution of the layout.
std::vector<double> cellHeights(const std::vector<Cell>& cells, const std::vector<double>& widths, double size,
                                double inset, QPagedPaintDevice* device = nullptr);

const std::vector<QColor>& zonePalette();
QColor zoneSwatchColor(const WorkOrderPlan::Zone& zone, const std::vector<WorkOrderPlan::Zone>& zones);

// Draws text at a size in pixels with its top-left at (x, y): white over a black halo (alpha
// 0.85) whose line is 9 % of the size.
void drawOutlinedLabel(QPainter& painter, const QString& text, double size, bool bold, double x, double y);
// Plain text at a pixel size with its top-left at (x, y); an outline `outlineWidth` wide when
// above 0 (drawn over the fill).
void drawMapText(QPainter& painter, const QString& text, double size, bool bold, double x, double y, const QColor& fill,
                 double outlineWidth = 0, const QColor& outline = Qt::black);

// The advance width of map text at a pixel size.
double mapTextWidth(const QString& text, double size, bool bold);

// The route map's projections (pixels, origin top-left).
struct RouteRegion {
    double centerLat = 0;
    double centerLon = 0;
    double metersPerDegreeLon = 0;
    double widthMeters = 0;
    double heightMeters = 0;
};
QPointF frameProjection(const RouteRegion& region, double lat, double lon);
// `snapshotPoint` is the snapshot's point for the coordinate, measured from its lower-left
// corner in points of the requested 1400 x 1050; `scale` is the bitmap's pixels per point.
QPointF snapshotProjection(QPointF snapshotPoint, double scale);

// A map image with the credit of the imagery drawn under it (empty on plain grey).
struct MapImage {
    QImage image;
    QString credit;
};

struct Rendered {
    QByteArray pdf;
    int pages = 0;
};

// The whole packet: the plan's sections, the two map images (either may be missing) and the
// coverage statistics of the session's result. `date` is printed as the preparation date.
Rendered render(ModelContext& context, const WorkOrderPlan& plan, const CoverageSession* session,
                const std::optional<MapImage>& routeMap, const std::optional<MapImage>& coverageMap, const QDate& date,
                std::optional<int> totalPages);

// The installation steps and standards of an aerial job, and the reduced lists of a job without
// an aerial messenger: (title, text) pairs.
const std::vector<std::pair<QString, QString>>& installationSteps();
const std::vector<std::pair<QString, QString>>& groundSteps();
const std::vector<std::pair<QString, QString>>& standards();
const std::vector<std::pair<QString, QString>>& groundStandards();

// The letter of the flag at a position from 0: A to Z, then AA, AB, ...
QString flagLetter(std::size_t index);

// Renders twice, the second time with the first pass's page count, and returns the second.
Rendered renderWithTotal(ModelContext& context, const WorkOrderPlan& plan, const CoverageSession* session,
                         const std::optional<MapImage>& routeMap, const std::optional<MapImage>& coverageMap,
                         const QDate& date);

} // namespace orvane::WorkOrderPDF
