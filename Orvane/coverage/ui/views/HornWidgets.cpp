/*
 * Builds the controls for a single horn on top of HornControls, which supplies their texts and
 * takes their edits. Each widget reads the horn once, while it is being built, and apart from the
 * aim field and the aim readout it does not update itself: a later change shows when its owner
 * makes a new widget. The selection look is likewise fixed at construction, while a click only
 * reports through `onSelect`. Initial values are set before signals are connected, so building a
 * widget never writes to the horn.
 */
#include "Orvane/coverage/ui/views/HornWidgets.h"

#include "Orvane/coverage/model/AmpLoad.h"
#include "Orvane/coverage/model/LocationLine.h"
#include "Orvane/coverage/ui/PlannerText.h"
#include "Orvane/coverage/ui/views/PlannerLook.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

namespace orvane {

TapMenuButton::TapMenuButton(HornControls controls, QWidget* parent) : QToolButton(parent)
{
    setText(controls.tapTitle());
    setFont(kitFont(10.5, QFont::Normal, KitFontDesign::monospaced));
    setFixedWidth(62);
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setAccessibleName(QStringLiteral("Tap for ") + controls.label());
    auto* menu = new QMenu(this);
    // Each action holds its own copy of the controls and its wattage, so it does not depend on the
    // constructor's locals. The lambda is mutable because setTap is called on that captured copy.
    for (double watts : controls.taps())
        menu->addAction(tapWattsText(watts) + QStringLiteral(" W"), this,
                        [controls, watts]() mutable { controls.setTap(watts); });
    setMenu(menu);
}

SelectableFrame::SelectableFrame(bool selected, double fillOpacity, bool outlined, QWidget* parent)
    : QFrame(parent), selected_(selected), fillOpacity_(fillOpacity), outlined_(outlined)
{
}

void SelectableFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-point inset puts the centre of the 1-point outline on pixel centres, so it stays
    // crisp and is not cut off at the edge. A frame 100 wide gets an outline from 0.5 to 99.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, outlined_ ? 6 : 5, outlined_ ? 6 : 5);
    if (selected_)
        p.fillPath(shape, withOpacity(consoleAmber(), fillOpacity_));
    if (outlined_)
        p.strokePath(shape, QPen(selected_ ? consoleAmber() : QColor::fromRgbF(1, 1, 1, 0.14f), 1));
    // The bar is drawn last, over fill and outline. In an outlined frame it stops 1 point short at
    // both ends to leave the border visible: for a height of 40, it runs from 1.5 to 38.5.
    if (selected_)
        p.fillRect(QRectF(r.left(), r.top() + (outlined_ ? 1 : 0), 3, r.height() - (outlined_ ? 2 : 0)),
                   consoleAmber());
}

void SelectableFrame::mousePressEvent(QMouseEvent* event)
{
    // Only presses that no child has taken arrive here: labels let them through, while buttons,
    // fields and the slider keep them. A frame without a handler just ignores the click.
    if (onSelect)
        onSelect();
    QFrame::mousePressEvent(event);
}

namespace {

QCheckBox* onToggle(HornControls controls, bool showLabel, QWidget* parent)
{
    auto* box = new QCheckBox(showLabel ? QStringLiteral("On") : QString(), parent);
    // Set before the connection below, as `toggled` also fires for changes made in code.
    box->setChecked(controls.horn()->isOn);
    box->setAccessibleName(controls.label() + QStringLiteral(" on"));
    QObject::connect(box, &QCheckBox::toggled, parent, [controls](bool on) mutable { controls.setOn(on); });
    return box;
}

QLabel* monoLabel(const QString& text, double points, QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(kitFont(points, weight, KitFontDesign::monospaced));
    return label;
}

} // namespace

PoleHornRow::PoleHornRow(CoveragePageModel& page, Live<Horn> horn, bool selected, std::function<void()> deleteHorn,
                         QWidget* parent)
    : SelectableFrame(selected, 0.14, false, parent), controls_(page, horn)
{
    // Only the horn changes; the pole already selected on the page is kept. The inspector's card
    // has to set the horn's own pole instead, as its list is not tied to one pole.
    onSelect = [&page, horn] { page.setSelection({page.selection().pole, horn->id}); };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(8);
    auto* name = monoLabel(controls_.label(), 12, QFont::DemiBold, this);
    name->setMinimumWidth(52);
    row->addWidget(name);
    row->addWidget(new TapMenuButton(controls_, this));
    row->addWidget(onToggle(controls_, true, this));
    aim_ = new QLineEdit(controls_.bearingText(), this);
    aim_->setPlaceholderText(QStringLiteral("Aim"));
    aim_->setFixedWidth(44);
    aim_->setAccessibleName(QStringLiteral("Aim for ") + controls_.label() + QStringLiteral(" in degrees"));
    connect(aim_, &QLineEdit::returnPressed, this, [this] {
        // commitAim may hand back a text to put in the field in place of what was typed. With no
        // value returned, the field is left as it is.
        if (auto restored = controls_.commitAim(aim_->text()))
            aim_->setText(*restored);
    });
    row->addWidget(aim_);
    auto* compass = monoLabel(controls_.compassText(), 12, QFont::Normal, this);
    compass->setFixedWidth(44);
    row->addWidget(compass);
    auto* trash = new QPushButton(this);
    trash->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    trash->setFlat(true);
    trash->setToolTip(QStringLiteral("Delete Horn ") + controls_.label());
    trash->setAccessibleName(trash->toolTip());
    // Called without a test for empty, so whoever makes the row must pass a function.
    connect(trash, &QPushButton::clicked, this, [deleteHorn] { deleteHorn(); });
    row->addWidget(trash);
}

HornCardWidget::HornCardWidget(CoveragePageModel& page, Live<Horn> horn, bool selected, QWidget* parent)
    : SelectableFrame(selected, 0.1, true, parent)
{
    HornControls controls(page, horn);
    // Selects the pole together with the horn, so the two halves of the selection belong together
    // whichever pole was selected before.
    onSelect = [&page, horn] { page.setSelection({horn->pole, horn->id}); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    const Live<Pole> pole = poleOf(page.host().context(), *horn);
    // A future pole's grey wins over the zone colour. If no pole is found, the dot falls back to
    // the zone, and a horn without a zone label passes an empty optional.
    const QColor dot = pole && pole->isFuture
        ? futureGrey()
        : toQColor(zoneColor(horn->zoneLabel ? std::optional(QString::fromStdString(*horn->zoneLabel)) : std::nullopt));
    header->addWidget(zoneDot(dot, 10, this));
    header->addWidget(monoLabel(controls.label(), 12, QFont::DemiBold, this));
    // The Ignored policy keeps a long location from widening the card: the text takes the space
    // left by the other controls, down to 20 points.
    auto* where = secondaryLabel(hornLocationLine(page.host().context(), *horn, *page.site()), false, this);
    where->setWordWrap(false);
    where->setMinimumWidth(20);
    where->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(where, 1);
    header->addSpacing(2);
    header->addWidget(new TapMenuButton(controls, this));
    header->addWidget(onToggle(controls, false, this));
    column->addLayout(header);

    auto* aimRow = new QHBoxLayout;
    aimRow->setSpacing(8);
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, 359);
    // An aim of 359.6 rounds to 360, which is north again; the remainder makes it 0. Without it
    // the slider would stop at its maximum of 359.
    slider->setValue(int(roundHalfAway(horn->aimDeg)) % 360);
    slider->setAccessibleName(QStringLiteral("Aim for ") + controls.label());
    auto* readout = new QLabel(controls.aimReadout(), this);
    readout->setFixedWidth(64);
    readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    readout->setFont(kitFont(12, QFont::DemiBold, KitFontDesign::monospaced));
    QPalette pal = readout->palette();
    pal.setColor(QPalette::WindowText, plannerAmberLight());
    readout->setPalette(pal);
    // The slider takes the mouse press itself, so the frame's own handler never sees it; dragging
    // the aim must select the card from here.
    connect(slider, &QSlider::sliderPressed, this, [this] { onSelect(); });
    // The readout is set from the controls after the aim is written, so it shows their wording of
    // the new value while the slider moves, with no need to remake the card.
    connect(slider, &QSlider::valueChanged, this, [controls, readout](int value) mutable {
        controls.aimFromSlider(value);
        readout->setText(controls.aimReadout());
    });
    aimRow->addWidget(slider, 1);
    aimRow->addWidget(readout);
    column->addLayout(aimRow);
}

} // namespace orvane
