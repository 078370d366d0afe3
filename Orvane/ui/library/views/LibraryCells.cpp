/*
 * Sets the column widths of the library's tables and draws the small widgets used in their cells
 * and headers. Each column starts from a fixed frame, is widened to hold its caption or wider
 * content, and is widened again for the arrow when it is the sorted one. The measuring and the
 * sort buttons share one header font and one arrow size, so a caption fits the width worked out
 * for it.
 */
#include "Orvane/ui/library/views/LibraryCells.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/library/BulkAnnouncements.h"
#include "Orvane/ui/main/views/Lamps.h"
#include "Orvane/ui/main/views/ListStyles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvane {

namespace {

// Lets the shared header style dress a throwaway label and takes the font from it. The result is
// kept from the first call on, which needs a running QApplication because the probe is a widget.
QFont headerFont()
{
    static const QFont font = [] {
        QLabel probe;
        View::columnHeaderStyle(probe);
        return probe.font();
    }();
    return font;
}

// Widens the frame to hold what the column shows whole: its title, and content of that width.
void widen(ColumnFrame& frame, int need)
{
    // Widths are only ever raised. With a minimum of 30 and an ideal and maximum of 50, a need of
    // 40 raises just the minimum to 40, while a need of 60 raises all three to 60.
    frame.minimum = std::max(frame.minimum, need);
    frame.ideal = std::max(frame.ideal, need);
    if (!frame.fills())
        frame.maximum = std::max(frame.maximum, need);
}

// The sort key's arrow: drawn after the caption, this many points square.
constexpr int kSortArrowSide = 10;

int captionWidth(const char* caption, bool arrow)
{
    // A caption 50 wide gives 52 without the arrow and 68 with it: 50 + 10 + 6 + 2.
    const int text = QFontMetrics(headerFont()).horizontalAdvance(QString::fromUtf8(caption));
    return text + (arrow ? kSortArrowSide + 6 : 0) + 2;
}

LibraryColumn fitted(LibraryColumn column, int content = 0)
{
    // The wider of caption and content decides; with the default of 0 it is the caption.
    widen(column.frame, std::max(content, captionWidth(column.caption, false)));
    return column;
}

// The sorted column also holds its title's arrow.
std::vector<LibraryColumn> withArrow(std::vector<LibraryColumn> columns, std::optional<LibrarySort> sorted)
{
    // Works on a copy, so the extra width does not stay in the shared table when another column is
    // sorted next. The test of sorted comes first because two empty optionals compare equal:
    // without it, a column that has no sort key would be widened whenever nothing is sorted.
    for (auto& column : columns)
        if (sorted && column.key == sorted)
            widen(column.frame, captionWidth(column.caption, true));
    return columns;
}

} // namespace

// The table and the pill's width are measured on the first call and kept; later calls only copy
// the table and add the arrow's width.
std::vector<LibraryColumn> announcementColumns(std::optional<LibrarySort> sorted)
{
    // SOURCE also holds the missing-file pill whole.
    static const int pill = OutcomePill(QStringLiteral("file missing"), LogRow::Tone::bad).sizeHint().width();
    static const std::vector<LibraryColumn> columns{fitted({"TITLE", LibrarySort::title, {130, 200, 0}}),
                                                    fitted({"WAVEFORM", std::nullopt, {78, 130, 130}}),
                                                    fitted({"LENGTH", LibrarySort::length, {30, 50, 50}}),
                                                    fitted({"LOUDNESS", LibrarySort::loudness, {54, 90, 90}}),
                                                    fitted({"CHIME", LibrarySort::chime, {72, 120, 120}}),
                                                    fitted({"SOURCE", LibrarySort::source, {72, 120, 120}}, pill),
                                                    fitted({"LAST PLAYED", LibrarySort::played, {54, 90, 90}})};
    return withArrow(columns, sorted);
}

std::vector<LibraryColumn> sequenceColumns(std::optional<LibrarySort> sorted)
{
    static const std::vector<LibraryColumn> columns{
        fitted({"SEQUENCE", LibrarySort::title, {130, 200, 0}}), fitted({"LENGTH", LibrarySort::length, {36, 60, 60}}),
        fitted({"CHIME", LibrarySort::chime, {72, 120, 120}}), fitted({"USED BY", std::nullopt, {78, 130, 130}}),
        fitted({"LAST PLAYED", LibrarySort::played, {54, 90, 90}})};
    return withArrow(columns, sorted);
}

int idealWidth(const std::vector<LibraryColumn>& columns)
{
    // Counts a gap of 16 between neighbours and none at the edges, so it expects at least one
    // column. Seven columns whose ideals add up to 800 give 96 + 800 = 896.
    int width = 16 * (int(columns.size()) - 1);
    for (const auto& column : columns)
        width += column.frame.ideal;
    return width;
}

// ---- Badge ------------------------------------------------------------------------------------

namespace {

QFont badgeFont()
{
    return kitFont(10, QFont::DemiBold);
}

} // namespace

Badge::Badge(QString text, QColor color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), color_(std::move(color))
{
    // The text is painted and not held by a label, so a screen reader gets it from the accessible
    // name.
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Badge::sizeHint() const
{
    const QFontMetrics metrics(badgeFont());
    // Leaves 7 on each side of the text and 2 above and below, since paintEvent() centres it.
    return {metrics.horizontalAdvance(text_) + 14, metrics.height() + 4};
}

void Badge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Draws at the hinted size even when the widget is given more room: at a height of 30 and a
    // hint of 18 the capsule starts 6 from the top.
    const QSize size = sizeHint();
    const QRectF r(0, (height() - size.height()) / 2.0, size.width(), size.height());
    p.fillPath(capsulePath(r), withOpacity(color_, 0.15));
    p.setFont(badgeFont());
    p.setPen(color_);
    p.drawText(r, Qt::AlignCenter, text_);
}

// ---- ChimeLabel -------------------------------------------------------------------------------

namespace {

class WarningMark : public QWidget {
public:
    // A bare widget has no size hint of its own, so the layout needs a fixed size to give the mark
    // any room.
    WarningMark() { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintSymbol(p, QRectF(rect()), QStringLiteral("exclamationmark.triangle.fill"), systemOrange());
    }
};

} // namespace

ChimeLabel::ChimeLabel(const std::optional<ChimeChoice>& choice, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // No choice at all never warns; its text is only drawn fainter, at 0.6 opacity.
    warns_ = choice && choice->isEmergencyTone();
    if (warns_)
        row->addWidget(new WarningMark, 0, Qt::AlignVCenter);
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    name_ = new ClippedText(QString::fromStdString(chimeLabelText(choice)), QApplication::font(),
                            choice ? text : withOpacity(text, 0.6), 2);
    row->addWidget(name_, 1);
    setToolTip(QString::fromStdString(chimeLabelHelp(choice)));
}

QString ChimeLabel::text() const
{
    return name_->text();
}

QPushButton* sortHeaderButton(const char* caption, bool current, bool ascending)
{
    auto* button = new QPushButton(QString::fromUtf8(caption));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(headerFont()); // the same letters as the plain column titles
    // The current column's caption is brighter, about 75% opaque against 42% for the others. The
    // arrow uses the same value, so the two match.
    const int alpha = current ? 190 : 107;
    if (current) {
        // The arrow after the caption: the button is laid out right to left, so its icon comes
        // after the text, still aligned where the cells below start.
        button->setIcon(symbolIcon(ascending ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                   QColor(255, 255, 255, alpha), kSortArrowSide));
        button->setIconSize(QSize(kSortArrowSide, kSortArrowSide));
        // The reversed direction mirrors the alignment too, which is why the style sheet below
        // asks for right on the current column and left on the others.
        button->setLayoutDirection(Qt::RightToLeft);
        button->setAccessibleDescription(ascending ? QStringLiteral("Sorted ascending")
                                                   : QStringLiteral("Sorted descending"));
    }
    // Captions start where the cells below them start.
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: %1; padding: 2px 0; border: none; "
                                         "color: rgba(255,255,255,%2); }")
                              .arg(current ? QStringLiteral("right") : QStringLiteral("left"))
                              .arg(alpha));
    const std::string help = sortHeaderHelp(caption);
    button->setToolTip(QString::fromStdString(help));
    button->setAccessibleName(QString::fromStdString(help));
    return button;
}

} // namespace orvane
