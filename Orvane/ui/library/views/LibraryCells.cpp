#include "Orvane/ui/library/views/LibraryCells.h"

#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/library/BulkAnnouncements.h"
#include "Orvane/ui/main/views/ListStyles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvane {

const std::vector<LibraryColumn>& announcementColumns()
{
    static const std::vector<LibraryColumn> columns{
        {"TITLE", LibrarySort::title, {130, 200, 0}},      {"WAVEFORM", std::nullopt, {78, 130, 130}},
        {"LENGTH", LibrarySort::length, {30, 50, 50}},     {"LOUDNESS", LibrarySort::loudness, {54, 90, 90}},
        {"CHIME", LibrarySort::chime, {72, 120, 120}},     {"SOURCE", LibrarySort::source, {72, 120, 120}},
        {"LAST PLAYED", LibrarySort::played, {54, 90, 90}}};
    return columns;
}

const std::vector<LibraryColumn>& sequenceColumns()
{
    static const std::vector<LibraryColumn> columns{{"SEQUENCE", LibrarySort::title, {130, 200, 0}},
                                                    {"LENGTH", LibrarySort::length, {36, 60, 60}},
                                                    {"CHIME", LibrarySort::chime, {72, 120, 120}},
                                                    {"USED BY", std::nullopt, {78, 130, 130}},
                                                    {"LAST PLAYED", LibrarySort::played, {54, 90, 90}}};
    return columns;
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
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Badge::sizeHint() const
{
    const QFontMetrics metrics(badgeFont());
    return {metrics.horizontalAdvance(text_) + 14, metrics.height() + 4};
}

void Badge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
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
    QString shown = QString::fromUtf8(caption);
    if (current)
        shown += ascending ? QStringLiteral(" \u25B4") : QStringLiteral(" \u25BE");
    auto* button = new QPushButton(shown);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QLabel probe;
    View::columnHeaderStyle(probe); // the same letters as the plain column titles
    button->setFont(probe.font());
    // Captions start where the cells below them start.
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 2px 0; border: none; "
                                         "color: rgba(255,255,255,%1); }")
                              .arg(current ? 190 : 107));
    const std::string help = sortHeaderHelp(caption);
    button->setToolTip(QString::fromStdString(help));
    button->setAccessibleName(QString::fromStdString(help));
    return button;
}

} // namespace orvane
