/*
 * Turns outlines and polylines in metres into byte masks over the grid. Footprints and strokes are
 * tested cell by cell at the centre, within a clamped bounding box. Shadows instead go through
 * CoverageCanvas: each shape's edges are added to an accumulation buffer, blended into an image,
 * and the image is thresholded once after the last shape. The canvas works in cell units, so the
 * shadow code divides metres by the cell size first.
 */
#include "Orvane/coverage/engine/BuildingMasks.h"

#include "Orvane/coverage/model/GeoFrame.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

namespace orvane {
namespace {

// An inclusive index range from two real bounds, clamped to [0, last]; empty when the bounds do
// not overlap it (or are not numbers).
struct Range {
    int first = 0;
    int last = -1;
    bool empty() const { return last < first; }
};

Range clampedRange(double low, double high, int count)
{
    // Clamping while still double keeps the int casts below in range, even for huge bounds. With
    // count 10, bounds -3 and 42 become 0 to 9.
    low = std::max(low, 0.0);
    high = std::min(high, double(count - 1));
    // Written as a negation so that a NaN bound, which fails every comparison, also gives the
    // empty range.
    if (!(low <= high))
        return {};
    return Range{int(low), int(high)};
}

// Area-coverage rasteriser for filled polygons (non-zero winding), composited one shape at a
// time over an image of coverage values in [0, 1], as opaque white over black would be.
class CoverageCanvas {
public:
    // Each accumulation row has two spare columns: an edge lying on the right side, x = width,
    // writes to columns width and width + 1.
    CoverageCanvas(int width, int height)
        : width_(width),
          height_(height),
          stride_(std::size_t(width) + 2),
          accumulation_(stride_ * std::size_t(height), 0.0f),
          image_(std::size_t(width) * std::size_t(height), 0.0f),
          rowFirst_(std::size_t(height), INT_MAX),
          rowLast_(std::size_t(height), -1)
    {
    }

    // Fills the polygon through the points (pixel units, y down), closing it implicitly.
    void fill(const std::vector<FramePoint>& polygon)
    {
        shapeFirstRow_ = INT_MAX;
        shapeLastRow_ = -1;
        const std::size_t n = polygon.size();
        for (std::size_t i = 0; i < n; ++i) {
            const FramePoint& a = polygon[i];
            // The modulo joins the last point to the first. A ring that already repeats its first
            // point only adds a zero-length edge, which addEdge drops.
            const FramePoint& b = polygon[(i + 1) % n];
            addEdge(a.x, a.y, b.x, b.y);
        }
        composite();
    }

    CellMask threshold() const
    {
        CellMask mask(image_.size(), 0);
        // 128/255 is about 0.502, so a pixel covered by exactly 0.5 stays 0.
        constexpr float half = 128.0f / 255.0f;
        for (std::size_t i = 0; i < image_.size(); ++i)
            mask[i] = image_[i] >= half ? 1 : 0;
        return mask;
    }

private:
    // Adds one edge's signed contribution. Horizontal edges are dropped because they span no
    // height, and the y difference is a divisor further down. Edges are turned to run downwards,
    // with direction keeping the original sense so that opposite sides of a polygon cancel to the
    // right of it.
    void addEdge(double x0, double y0, double x1, double y1)
    {
        if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) || y0 == y1)
            return;
        double direction = 1.0;
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
            direction = -1.0;
        }
        const double h = height_;
        if (y1 <= 0 || y0 >= h)
            return;
        // Clip to the rows of the image.
        const double dxdy = (x1 - x0) / (y1 - y0);
        // An edge from (0, -2) to (4, 2) has dxdy 1 and is cut to start at (2, 0). The lower cut
        // below reuses the updated x0 and y0, which still lie on the same line.
        if (y0 < 0) {
            x0 = x0 + dxdy * (0 - y0);
            y0 = 0;
        }
        if (y1 > h) {
            x1 = x0 + dxdy * (h - y0);
            y1 = h;
        }
        // Split where the edge crosses the left and right sides; parts beyond a side are laid
        // along it, which leaves the coverage to the right of that side unchanged.
        const double w = width_;
        // Split parameters along the edge: the start, at most two side crossings and the end. With
        // width 4, an edge from x = -2 to x = 6 gives 0, 0.25, 0.75, 1.
        double ts[4] = {0.0, 1.0, 1.0, 1.0};
        int count = 1;
        for (double side : {0.0, w}) {
            if ((x0 < side) != (x1 < side) && x0 != x1) {
                const double t = (side - x0) / (x1 - x0);
                if (t > 0 && t < 1)
                    ts[count++] = t;
            }
        }
        // An edge running right to left meets the right side first, so its two crossings were
        // found in reverse order.
        if (count == 3 && ts[2] < ts[1])
            std::swap(ts[1], ts[2]);
        ts[count] = 1.0;
        for (int i = 0; i < count; ++i) {
            const double ta = ts[i];
            const double tb = ts[i + 1];
            const double ya = y0 + (y1 - y0) * ta;
            const double yb = y0 + (y1 - y0) * tb;
            // The clamp lays outside parts along a side. Left of the image they still cover the
            // whole row from column 0; right of it they land only in the spare columns.
            const double xa = std::clamp(x0 + (x1 - x0) * ta, 0.0, w);
            const double xb = std::clamp(x0 + (x1 - x0) * tb, 0.0, w);
            drawLine(xa, ya, xb, yb, direction);
        }
    }

    // A piece inside [0, width] x [0, height] going down (ya < yb).
    void drawLine(double xa, double ya, double xb, double yb, double direction)
    {
        if (!(ya < yb))
            return;
        const double w = width_;
        const double dxdy = (xb - xa) / (yb - ya);
        double x = xa;
        const int firstRow = std::max(0, int(std::floor(ya)));
        const int endRow = std::min(height_, int(std::ceil(yb)));
        for (int y = firstRow; y < endRow; ++y) {
            const double dy = std::min(double(y + 1), yb) - std::max(double(y), ya);
            const double xnext = x + dxdy * dy;
            const double d = dy * direction;
            const double lo = std::clamp(std::min(x, xnext), 0.0, w);
            const double hi = std::clamp(std::max(x, xnext), 0.0, w);
            float* row = accumulation_.data() + std::size_t(y) * stride_;
            const double loFloor = std::floor(lo);
            const int loI = int(loFloor);
            const double hiCeil = std::ceil(hi);
            const int hiI = int(hiCeil);
            // The edge stays within one column here. A full-height vertical edge at x = 2.25 has
            // mid 0.25 and adds 0.75 to column 2 and 0.25 to column 3, so the sums read 0.75, then
            // 1.
            if (hiI <= loI + 1) {
                const double mid = 0.5 * (lo + hi) - loFloor;
                row[loI] += float(d - d * mid);
                row[loI + 1] += float(d * mid);
                touch(y, loI, loI + 1);
            } else {
                // The edge crosses several columns, so its area is shared out: a0 and am are the
                // small triangles in the first and last column, and s is the height per unit of x.
                // From x = 0.5 to 2.5 with d = 1, the entries are 0.0625, 0.4375, 0.4375 and
                // 0.0625, and the running sums are 0.0625, 0.5, 0.9375 and 1.
                const double s = 1.0 / (hi - lo);
                const double loFrac = lo - loFloor;
                const double a0 = 0.5 * s * (1.0 - loFrac) * (1.0 - loFrac);
                const double hiFrac = hi - hiCeil + 1.0;
                const double am = 0.5 * s * hiFrac * hiFrac;
                row[loI] += float(d * a0);
                if (hiI == loI + 2) {
                    row[loI + 1] += float(d * (1.0 - a0 - am));
                } else {
                    const double a1 = s * (1.5 - loFrac);
                    row[loI + 1] += float(d * (a1 - a0));
                    for (int xi = loI + 2; xi < hiI - 1; ++xi)
                        row[xi] += float(d * s);
                    const double a2 = a1 + double(hiI - loI - 3) * s;
                    row[hiI - 1] += float(d * (1.0 - a2 - am));
                }
                row[hiI] += float(d * am);
                touch(y, loI, hiI);
            }
            x = xnext;
        }
    }

    // Records the columns used in this row and the rows used by this shape, so composite visits
    // and clears only those. A write that is not recorded here would leak into a later shape.
    void touch(int row, int first, int last)
    {
        rowFirst_[std::size_t(row)] = std::min(rowFirst_[std::size_t(row)], first);
        rowLast_[std::size_t(row)] = std::max(rowLast_[std::size_t(row)], last);
        shapeFirstRow_ = std::min(shapeFirstRow_, row);
        shapeLastRow_ = std::max(shapeLastRow_, row);
    }

    // Blends the current shape into the image and leaves the accumulation buffer zeroed, with the
    // row extents reset, for the next one. A shape that touched nothing has first row INT_MAX and
    // last row -1, so the loop does not run.
    void composite()
    {
        for (int y = shapeFirstRow_; y <= shapeLastRow_; ++y) {
            int& first = rowFirst_[std::size_t(y)];
            int& last = rowLast_[std::size_t(y)];
            if (last < first)
                continue;
            float* row = accumulation_.data() + std::size_t(y) * stride_;
            float* pixels = image_.data() + std::size_t(y) * std::size_t(width_);
            float sum = 0;
            const int end = std::min(last, width_ + 1);
            for (int c = first; c <= end; ++c) {
                sum += row[c];
                // The spare columns are cleared too, although they have no pixel.
                row[c] = 0;
                if (c < width_) {
                    // The absolute value makes either winding direction fill, and the cap keeps
                    // doubly wound areas at 1.
                    const float coverage = std::min(std::fabs(sum), 1.0f);
                    // Coverage only grows: 0.5 followed by another 0.5 gives 0.75. Two shapes that
                    // share an edge through a cell therefore still pass the threshold there.
                    pixels[c] += (1.0f - pixels[c]) * coverage;
                }
            }
            first = INT_MAX;
            last = -1;
        }
    }

    int width_;
    int height_;
    std::size_t stride_;
    std::vector<float> accumulation_;
    std::vector<float> image_;
    std::vector<int> rowFirst_;
    std::vector<int> rowLast_;
    int shapeFirstRow_ = INT_MAX;
    int shapeLastRow_ = -1;
};

} // namespace

CellMask rasterizePolygons(const std::vector<Outline>& outlines, int width, int height, double cellMeters)
{
    CellMask mask(cellsOf(width, height), 0);
    if (mask.empty())
        return mask;
    for (const Outline& outline : outlines) {
        if (outline.size() <= 2)
            continue;
        double minX = outline[0].x, maxX = outline[0].x, minY = outline[0].y, maxY = outline[0].y;
        for (const FramePoint& p : outline) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // With 2 m cells, x from 3 to 9 gives columns 1 to 4. The box only limits the work; the
        // test below decides each cell.
        const Range cols = clampedRange(std::floor(minX / cellMeters), std::trunc(maxX / cellMeters), width);
        const Range rows = clampedRange(std::floor(minY / cellMeters), std::trunc(maxY / cellMeters), height);
        if (cols.empty() || rows.empty())
            continue;
        const std::size_t n = outline.size();
        for (int row = rows.first; row <= rows.last; ++row) {
            const double cy = (row + 0.5) * cellMeters;
            for (int col = cols.first; col <= cols.last; ++col) {
                const double cx = (col + 0.5) * cellMeters;
                bool inside = false;
                // Casts a ray towards greater x and flips inside at each edge crossed; j starts at
                // the last point, which closes an open ring.
                for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                    const FramePoint& pi = outline[i];
                    const FramePoint& pj = outline[j];
                    // Comparing both ends with the same strict test counts a vertex on the ray's
                    // height once for two edges passing through it, and rules out equal y values
                    // before the division.
                    if ((pi.y > cy) != (pj.y > cy)) {
                        const double xCross = (cy - pi.y) * (pj.x - pi.x) / (pj.y - pi.y) + pi.x;
                        if (cx < xCross)
                            inside = !inside;
                    }
                }
                // Cells are only ever set, so overlapping outlines join instead of cancelling.
                if (inside)
                    mask[std::size_t(row) * std::size_t(width) + std::size_t(col)] = 1;
            }
        }
    }
    return mask;
}

void rasterizeStroke(const std::vector<FramePoint>& points, CellMask& mask, int width, int height, double halfWidth,
                     double cellMeters)
{
    if (points.size() < 2 || mask.size() != cellsOf(width, height) || mask.empty())
        return;
    const double w2 = halfWidth * halfWidth;
    for (std::size_t k = 1; k < points.size(); ++k) {
        const FramePoint& e = points[k - 1];
        const FramePoint& l = points[k];
        const Range cols = clampedRange(std::trunc((std::min(e.x, l.x) - halfWidth) / cellMeters),
                                        std::trunc((std::max(e.x, l.x) + halfWidth) / cellMeters), width);
        const Range rows = clampedRange(std::trunc((std::min(e.y, l.y) - halfWidth) / cellMeters),
                                        std::trunc((std::max(e.y, l.y) + halfWidth) / cellMeters), height);
        if (cols.empty() || rows.empty())
            continue;
        const double dx = l.x - e.x;
        const double dy = l.y - e.y;
        // The floor keeps a repeated point from dividing 0 by 0; t is then 0 and the segment is
        // drawn as a disc around the point.
        const double q = std::max(1e-9, dx * dx + dy * dy);
        for (int row = rows.first; row <= rows.last; ++row) {
            const double cy = (row + 0.5) * cellMeters;
            for (int col = cols.first; col <= cols.last; ++col) {
                const double cx = (col + 0.5) * cellMeters;
                double t = ((cx - e.x) * dx + (cy - e.y) * dy) / q;
                // Limiting t to the segment measures cells past an end from that end point, which
                // gives round caps and fills the joints between segments.
                t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
                const double nx = e.x + t * dx - cx;
                const double ny = e.y + t * dy - cy;
                // Squared distances avoid a square root per cell; a centre exactly halfWidth away
                // is included.
                if (w2 >= nx * nx + ny * ny)
                    mask[std::size_t(row) * std::size_t(width) + std::size_t(col)] = 1;
            }
        }
    }
}

CellMask buildingShadowMask(const std::vector<Outline>& outlines, int width, int height, FramePoint pole,
                            double cellMeters)
{
    if (cellsOf(width, height) == 0)
        return CellMask(cellsOf(width, height), 0);
    // Scales with the pole's distance from the origin and the longer grid side, so shifted corners
    // land beyond the grid. A pole at (30, 40) with 100 x 80 cells of 2 m gives (50 + 200) * 4 =
    // 1000 m.
    const double reach = (std::hypot(pole.x, pole.y) + double(std::max(width, height)) * cellMeters) * 4.0;
    CoverageCanvas canvas(width, height);
    auto pixel = [cellMeters](FramePoint p) { return FramePoint{p.x / cellMeters, p.y / cellMeters}; };
    // Moves a point straight away from the pole by reach, in metres. The point must differ from
    // the pole, or the length is 0.
    auto away = [&](FramePoint p) {
        const double dx = p.x - pole.x;
        const double dy = p.y - pole.y;
        const double length = std::hypot(dx, dy);
        return FramePoint{p.x + reach * dx / length, p.y + reach * dy / length};
    };
    std::vector<FramePoint> shape;
    for (const Outline& outline : outlines) {
        if (outline.size() <= 2)
            continue;
        std::vector<FramePoint> ring = outline;
        // The edge loop below pairs neighbouring points, so an open ring needs its first point
        // again or the closing wall would cast no shadow.
        if (ring.front() != ring.back())
            ring.push_back(ring.front());
        shape.clear();
        for (const FramePoint& p : ring)
            shape.push_back(pixel(p));
        canvas.fill(shape);
        for (std::size_t k = 1; k < ring.size(); ++k) {
            const FramePoint b = ring[k - 1];
            const FramePoint c = ring[k];
            // Repeated points have no wall to cast a shadow, and a corner on the pole has no
            // direction to be pushed in.
            if (b == c || b == pole || c == pole)
                continue;
            // The corners go round the strip in order: along the wall, out from c, and back from
            // b. Swapping the last two would make the outline cross itself.
            shape = {pixel(b), pixel(c), pixel(away(c)), pixel(away(b))};
            canvas.fill(shape);
        }
    }
    return canvas.threshold();
}

} // namespace orvane
