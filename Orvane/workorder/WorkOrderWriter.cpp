/*
 * Paints the blocks of the work order onto PDF pages and the labels onto the map images. A text
 * block is laid out in a QTextDocument, measured with fittedHeight, given a new page if it would
 * not fit, drawn at the cursor y, and then y moves below it. newPage() closes the page before it,
 * and the footer is painted on closing, so endPage() must also follow the last block. After a
 * failed page nothing more is drawn, though the blocks still advance y. Map text takes another
 * path: it becomes an outline scaled to its pixel size.
 */
#include "Orvane/workorder/WorkOrderPDF.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvane::WorkOrderPDF {
namespace {

QTextCharFormat charFormat(double size, bool bold, const QColor& colour)
{
    QTextCharFormat format;
    format.setFont(font(size, bold));
    format.setForeground(colour);
    return format;
}

void setUp(QTextDocument& document, QPagedPaintDevice* device)
{
    // Qt's default margin would add to the insets the blocks already count in their widths and
    // heights.
    document.setDocumentMargin(0);
    document.setDefaultFont(font(10));
    // The layout then measures with the metrics of the device it is painted on, so measured
    // heights and drawn text agree.
    if (device)
        document.documentLayout()->setPaintDevice(device);
}

void appendRuns(QTextDocument& document, const std::vector<Run>& runs, const QColor& colour, double size)
{
    QTextCursor cursor(&document);
    // Moving to the end lets repeated calls add to one document, which flagBox uses to mix two
    // colours in a paragraph.
    cursor.movePosition(QTextCursor::End);
    for (const Run& run : runs)
        cursor.insertText(run.text, charFormat(size, run.bold, colour));
}

const QColor kFlagRed = QColor::fromRgbF(0.8f, 0.13f, 0.13f);

} // namespace

QFont font(double size, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

QColor grey(double white)
{
    return QColor::fromRgbF(float(white), float(white), float(white), 1.0f);
}

QColor darkGrey()
{
    return grey(1.0 / 3.0);
}

double fittedHeight(QTextDocument& document, double width)
{
    document.setTextWidth(width);
    // A laid-out height of 30.2 gives 31 + 2 = 33, and no result exceeds 2002.
    return std::ceil(std::min(document.size().height(), 2000.0)) + 2;
}

Writer::Writer(QPagedPaintDevice& device, QPainter& painter, QString footer, std::optional<int> total)
    : device_(device), painter_(painter), footer_(std::move(footer)), total_(total)
{
}

Writer::~Writer() = default;

bool Writer::newPage()
{
    // A failure is final: every later call returns here, and open_ stays false so the drawing
    // methods skip their work.
    if (failed_)
        return false;
    // The old page must be closed first, since its footer has to be painted before the device
    // moves on.
    endPage();
    // An inactive painter is expected only before the first page. If pages were already counted,
    // the painter was ended from outside, and beginning again would start a new document, so that
    // counts as a failure.
    if (!painter_.isActive()) {
        // The device's first page exists once painting begins.
        if (pageNumber_ > 0 || !painter_.begin(&device_)) {
            failed_ = true;
            return false;
        }
    } else if (!device_.newPage()) {
        failed_ = true;
        return false;
    }
    // Paired with the restore in endPage(), so pens, brushes and fonts set by the blocks do not
    // carry over to the next page.
    painter_.save();
    open_ = true;
    ++pageNumber_;
    y = kTop;
    return true;
}

void Writer::endPage()
{
    if (!open_)
        return;
    QString text = footer_ + QStringLiteral(" · Page ") + QString::number(pageNumber_);
    if (total_)
        text += QStringLiteral(" of ") + QString::number(*total_);
    const QFont footerFont = font(7);
    const QFontMetricsF metrics(footerFont, &device_);
    painter_.setFont(footerFont);
    painter_.setPen(darkGrey());
    // drawText places the baseline, so adding the ascent puts the top of the footer at kFooterY.
    painter_.drawText(QPointF((kPageWidth - metrics.horizontalAdvance(text)) / 2, kFooterY + metrics.ascent()), text);
    painter_.restore();
    open_ = false;
}

void Writer::breakIfNeeded(double h)
{
    // A block that ends exactly on the limit stays: from y = 700 a height of 34 fits and 35 starts
    // a new page. Since y may change here, callers must read it only after this call.
    if (y + h > kBottom)
        newPage();
}

void Writer::prepare(QTextDocument& document)
{
    setUp(document, &device_);
}

void Writer::drawDocument(QTextDocument& document, double x, double top, double width)
{
    if (!open_)
        return;
    document.setTextWidth(width);
    painter_.save();
    // The layout always draws from the origin, so the painter is moved instead, and the save and
    // restore keep that shift local.
    painter_.translate(x, top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter_, context);
    painter_.restore();
}

void Writer::fillRect(double x, double top, double w, double h, const QColor& colour)
{
    if (open_)
        painter_.fillRect(QRectF(x, top, w, h), colour);
}

void Writer::titleHeading(const QString& title, const QStringList& rightLines)
{
    QTextDocument heading;
    prepare(heading);
    appendRuns(heading, {{title, true}}, Qt::black, 21);
    const double h1 = fittedHeight(heading, 384);
    drawDocument(heading, kLeft, y, 384);

    QTextDocument right;
    prepare(right);
    QTextOption option = right.defaultTextOption();
    option.setAlignment(Qt::AlignRight);
    right.setDefaultTextOption(option);
    appendRuns(right, {{rightLines.join(QLatin1Char('\n')), false}}, Qt::black, 9);
    const double h2 = fittedHeight(right, 130);
    // A shorter right column is lowered to end level with the title: heights of 33 and 20 give an
    // offset of 13. A taller one starts at y. Its right edge, 438 + 130 = 568, is that of the
    // content area.
    drawDocument(right, 438, y + std::max(h1 - h2, 0.0), 130);
    y += std::max(h1, h2) + 4;
}

double Writer::sectionBar(const QString& title)
{
    // The bar uses only 30 points, but asking for 60 leaves at least 30 free below it, so a
    // heading does not end up alone at the foot of a page.
    breakIfNeeded(60);
    fillRect(kLeft, y, kContentWidth, 22, grey(0.1));
    QTextDocument text;
    prepare(text);
    appendRuns(text, {{title, true}}, Qt::white, 12);
    drawDocument(text, 51, y + 4, kContentWidth - 14);
    y += 30;
    return y;
}

void Writer::fieldRows(const std::vector<std::pair<QString, QString>>& rows)
{
    const QFont labelFont = font(10);
    const QFontMetricsF metrics(labelFont, &device_);
    for (const auto& row : rows) {
        breakIfNeeded(20);
        if (open_) {
            for (int c = 0; c < 2; ++c) {
                // The columns are half the content width apart, 262 points, and each line stops at
                // 244, which leaves a gap of 18.
                const double x = kLeft + 262.0 * c;
                const QString label = (c == 0 ? row.first : row.second) + QLatin1Char(':');
                painter_.setFont(labelFont);
                painter_.setPen(Qt::black);
                painter_.drawText(QPointF(x, y + metrics.ascent()), label);
                painter_.setPen(QPen(Qt::black, 0.6));
                painter_.drawLine(QPointF(x + metrics.horizontalAdvance(label) + 4, y + 13), QPointF(x + 244, y + 13));
            }
        }
        y += 20;
    }
}

void Writer::paragraph(const std::vector<Run>& runs, const QColor& colour, double size)
{
    QTextDocument text;
    prepare(text);
    appendRuns(text, runs, colour, size);
    // The height must be known before the break is decided, and the drawing comes after it because
    // the break can reset y.
    const double h = fittedHeight(text, kContentWidth);
    breakIfNeeded(h);
    drawDocument(text, kLeft, y, kContentWidth);
    y += h + 3;
}

void cellText(QTextDocument& document, double size, const Cell& cell)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // The four spaces shift the first line to make room for the coloured square that drawRow
    // paints over them.
    if (cell.swatch)
        cursor.insertText(QStringLiteral("    "), charFormat(size, false, Qt::black));
    const QStringList lines = cell.text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Only the lines after the first can be tails: at size 10 they are set in 8.5, grey and
        // never bold.
        const bool tail = i > 0 && cell.smallTail;
        const QString piece = i > 0 ? QLatin1Char('\n') + lines[i] : lines[i];
        cursor.insertText(
            piece, charFormat(tail ? size - 1.5 : size, cell.bold && !tail, tail ? darkGrey() : QColor(Qt::black)));
    }
}

std::vector<double> cellHeights(const std::vector<Cell>& cells, const std::vector<double>& widths, double size,
                                double inset, QPagedPaintDevice* device)
{
    std::vector<double> heights;
    for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
        QTextDocument text;
        // The set-up and the sum match layRow, so an inset of 4 with the writer's device gives the
        // heights the table uses, before its minimum is applied.
        setUp(text, device);
        cellText(text, size, cells[i]);
        heights.push_back(fittedHeight(text, widths[i] - 2 * inset) + 2 * inset);
    }
    return heights;
}

// A row's cell texts, laid out once for measuring and drawing.
struct Writer::LaidRow {
    // A QTextDocument can be neither copied nor moved; holding it by pointer lets whole rows move
    // into a vector.
    std::vector<std::unique_ptr<QTextDocument>> texts;
    double height = 0;
};

Writer::LaidRow Writer::layRow(const std::vector<Cell>& cells, const std::vector<double>& widths, double size,
                               double minRowHeight)
{
    LaidRow row;
    row.height = minRowHeight;
    for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
        auto text = std::make_unique<QTextDocument>();
        prepare(*text);
        cellText(*text, size, cells[i]);
        // The tallest cell sets the row height, with 4 points of padding on each side: a text of
        // 33 makes the row 41 unless the minimum is larger.
        row.height = std::max(row.height, fittedHeight(*text, widths[i] - 8) + 8);
        row.texts.push_back(std::move(text));
    }
    return row;
}

void Writer::drawRow(const std::vector<Cell>& cells, const std::vector<double>& widths, LaidRow& row, bool header)
{
    if (!open_)
        return;
    double x = kLeft;
    // layRow stops at the shorter of cells and widths, so an index into the texts is valid in both
    // lists. The cursor y is left alone here; table() advances it once the row is drawn.
    for (std::size_t i = 0; i < row.texts.size(); ++i) {
        const QRectF rect(x, y, widths[i], row.height);
        if (header)
            painter_.fillRect(rect, grey(0.9));
        painter_.setPen(QPen(grey(0.6), 0.7));
        // Without clearing the brush, drawRect would fill the cell over the header's grey.
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(rect);
        if (cells[i].swatch)
            painter_.fillRect(QRectF(x + 4, y + 6, 9, 9), *cells[i].swatch);
        drawDocument(*row.texts[i], x + 4, y + 4, widths[i] - 8);
        x += widths[i];
    }
}

void Writer::table(const std::optional<QStringList>& header, const std::vector<double>& widths,
                   const std::vector<std::vector<Cell>>& rows, double size, double minRowHeight)
{
    std::vector<Cell> headerCells;
    if (header)
        for (const QString& text : *header)
            headerCells.push_back(Cell{text, true, std::nullopt, false});
    // With no header the cell list is empty and layRow still returns the minimum height, so the
    // height is set to 0 separately below.
    LaidRow headerRow = layRow(headerCells, widths, size, minRowHeight);
    const double headerHeight = header ? headerRow.height : 0;
    auto drawHeader = [&] {
        if (header) {
            drawRow(headerCells, widths, headerRow, true);
            y += headerHeight;
        }
    };
    std::vector<LaidRow> laid;
    laid.reserve(rows.size());
    for (const auto& row : rows)
        laid.push_back(layRow(row, widths, size, minRowHeight));
    // The header is kept with the first row: at y = 690, a header of 20 and a row of 30 would
    // reach 740, past 734, so both go to a new page.
    const double firstHeight = rows.empty() ? minRowHeight : laid.front().height;
    if (y + headerHeight + firstHeight > kBottom)
        newPage();
    drawHeader();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // A row is never split across pages, and each page the table continues on repeats the
        // header.
        if (y + laid[r].height > kBottom) {
            newPage();
            drawHeader();
        }
        drawRow(rows[r], widths, laid[r], false);
        y += laid[r].height;
    }
    y += 8;
}

void Writer::image(const QImage& picture, double height)
{
    breakIfNeeded(height);
    if (open_) {
        painter_.save();
        painter_.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched to the full content width, so the caller must choose a height
        // that keeps its proportions. No gap is added after it, which lets a caption follow
        // directly.
        painter_.drawImage(QRectF(kLeft, y, kContentWidth, height), picture);
        painter_.restore();
    }
    y += height;
}

void Writer::flagBox(const QString& letter, const QString& title, const QString& text)
{
    QTextDocument body;
    prepare(body);
    appendRuns(body, {{letter + QStringLiteral(". ") + title + QLatin1Char(' '), true}}, kFlagRed, 9.5);
    appendRuns(body, {{text, false}}, Qt::black, 9.5);
    // The 12 is the padding of 6 above and below the text, and the width of 508 leaves 8 on each
    // side. The fill and frame are painted before the text so that they do not cover it.
    const double h = fittedHeight(body, 508) + 12;
    breakIfNeeded(h);
    if (open_) {
        painter_.fillRect(QRectF(kLeft, y, kContentWidth, h), QColor::fromRgbF(1.0f, 0.95f, 0.95f));
        painter_.setPen(QPen(kFlagRed, 1.2));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(QRectF(kLeft, y, kContentWidth, h));
    }
    drawDocument(body, 52, y + 6, 508);
    y += h + 6;
}

void Writer::numberedSteps(const std::vector<std::pair<QString, QString>>& steps)
{
    int n = 0;
    for (const auto& [title, text] : steps) {
        ++n;
        QTextDocument body;
        prepare(body);
        appendRuns(body, {{title + QLatin1Char(' '), true}, {text, false}}, Qt::black, 9.5);
        const double h = fittedHeight(body, 502);
        breakIfNeeded(h + 4);
        // The number has its own document, so wrapped lines of the body stay indented at 66. It is
        // drawn after the break so that both land on the same page.
        QTextDocument number;
        prepare(number);
        appendRuns(number, {{QString::number(n) + QLatin1Char('.'), false}}, Qt::black, 9.5);
        drawDocument(number, 46, y, 20);
        drawDocument(body, 66, y, 502);
        y += h + 4;
    }
    y += 6;
}

void Writer::standardBox(const QString& title, const QString& text)
{
    QTextDocument body;
    prepare(body);
    appendRuns(body, {{title, true}, {text, false}}, Qt::black, 9.5);
    const double h = fittedHeight(body, 506) + 10;
    breakIfNeeded(h);
    fillRect(kLeft, y, kContentWidth, h, grey(0.94));
    // The dark stripe goes over the left end of the grey box, so it must be painted second.
    fillRect(kLeft, y, 4, h, grey(0.1));
    drawDocument(body, 56, y + 5, 506);
    y += h + 4;
}

void Writer::blankBox(double height)
{
    // The gap of 4 after the box is not part of the request, so a box may end exactly on the
    // lowest block bottom.
    breakIfNeeded(height);
    if (open_) {
        painter_.setPen(QPen(grey(0.55), 0.8));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(QRectF(kLeft, y, kContentWidth, height));
    }
    y += height + 4;
}

const std::vector<QColor>& zonePalette()
{
    static const std::vector<QColor> palette{
        QColor::fromRgbF(0.2f, 0.78f, 0.35f), QColor::fromRgbF(0.2f, 0.58f, 1.0f),
        QColor::fromRgbF(1.0f, 0.25f, 0.22f), QColor::fromRgbF(1.0f, 0.62f, 0.1f),
        QColor::fromRgbF(0.62f, 0.4f, 0.95f), QColor::fromRgbF(0.1f, 0.75f, 0.8f),
    };
    return palette;
}

QColor zoneSwatchColor(const WorkOrderPlan::Zone& zone, const std::vector<WorkOrderPlan::Zone>& zones)
{
    // Zones are compared by all their fields, so the zone must be an unchanged copy of one in the
    // list; otherwise it gets the first colour. There are six colours, so the seventh zone reuses
    // the first.
    const auto found = std::find(zones.begin(), zones.end(), zone);
    const std::size_t index = found == zones.end() ? 0 : std::size_t(found - zones.begin());
    return zonePalette()[index % zonePalette().size()];
}

namespace {

QFont mapFont(bool bold)
{
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setStyleHint(QFont::SansSerif);
    base.setHintingPreference(QFont::PreferNoHinting);
    // A pixel size does not depend on the image's resolution, and 100 makes size / 100 the scale
    // for any label.
    base.setPixelSize(100);
    base.setBold(bold);
    return base;
}

// The text as a path with its top-left at (x, y): laid out at 100 px and scaled, so sizes
// below a whole pixel count and the image's resolution plays no part.
QPainterPath textPath(const QString& text, double size, bool bold, double x, double y)
{
    // Main thread only, as every drawing here.
    static const QFont fonts[2] = {mapFont(false), mapFont(true)};
    static const double ascents[2] = {QFontMetricsF(fonts[0]).ascent(), QFontMetricsF(fonts[1]).ascent()};
    QPainterPath path;
    // addText expects the baseline, so the ascent moves the top of the text to 0.
    path.addText(0, ascents[bold ? 1 : 0], fonts[bold ? 1 : 0], text);
    QTransform transform;
    // QTransform applies the last call first: points are scaled and then moved, so x and y are not
    // scaled themselves.
    transform.translate(x, y);
    transform.scale(size / 100.0, size / 100.0);
    return transform.map(path);
}

} // namespace

double mapTextWidth(const QString& text, double size, bool bold)
{
    // An advance of 250 at 100 px gives 45 at size 18, the same scaling the drawn path gets.
    return QFontMetricsF(mapFont(bold)).horizontalAdvance(text) * size / 100.0;
}

void drawMapText(QPainter& painter, const QString& text, double size, bool bold, double x, double y, const QColor& fill,
                 double outlineWidth, const QColor& outline)
{
    const QPainterPath path = textPath(text, size, bold, x, y);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is stroked over the fill and centred on the edge, so half its width covers the
    // letters.
    painter.fillPath(path, fill);
    if (outlineWidth > 0)
        painter.strokePath(path, QPen(outline, outlineWidth));
    painter.restore();
}

void drawOutlinedLabel(QPainter& painter, const QString& text, double size, bool bold, double x, double y)
{
    const QPainterPath path = textPath(text, size, bold, x, y);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor halo(Qt::black);
    halo.setAlphaF(0.85f);
    // The halo goes under the fill, which hides its inner half: at size 20 the line is 1.8 wide
    // and about 0.9 shows around the letters. Round joins avoid spikes at sharp corners.
    painter.strokePath(path, QPen(halo, size * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, Qt::white);
    painter.restore();
}

QPointF frameProjection(const RouteRegion& region, double lat, double lon)
{
    // The region's centre lands on (700, 525), and a point half the region's width to the east on
    // x = 1400. Latitude is subtracted the other way round because y grows downwards. Both region
    // sizes must be non-zero.
    return QPointF(1400 * 0.5 + 1400 * (lon - region.centerLon) * region.metersPerDegreeLon / region.widthMeters,
                   1050 * 0.5 + 1050 * (region.centerLat - lat) * 111195.08023353292 / region.heightMeters);
}

QPointF snapshotProjection(QPointF snapshotPoint, double scale)
{
    // The y axis is flipped before scaling: at scale 2 the point (100, 1000) becomes (200, 100).
    return QPointF(snapshotPoint.x() * scale, (1050 - snapshotPoint.y()) * scale);
}

} // namespace orvane::WorkOrderPDF
