/*
 * Builds the widgets of one pole's card once and then keeps them in step with the model. User
 * input goes from a widget's signal to `editor_`; refresh() goes the other way, reading the pole
 * back into the widgets without setting off those signals. The horn rows are handled apart: a
 * RebuildingBox makes them anew from the editor's horn list. Duplicating and closing are left to
 * the callbacks given at construction. The page is held by reference, so it must outlive the card.
 */
#include "Orvane/coverage/ui/views/PoleCard.h"

#include "Orvane/coverage/ui/views/HornWidgets.h"
#include "Orvane/coverage/ui/views/PlannerLook.h"
#include "Orvane/coverage/ui/views/RebuildingBox.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orvane {

PoleCard::PoleCard(CoveragePageModel& page, Live<Pole> pole, std::function<void()> duplicate,
                   std::function<void()> close, QWidget* parent)
    : QFrame(parent), page_(page), editor_(page, std::move(pole))
{
    setObjectName(QStringLiteral("Pole card"));
    setAccessibleName(QStringLiteral("Pole card"));
    setFixedWidth(360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    const auto dot = editor_.dotColor();
    header->addWidget(zoneDot(dot ? toQColor(*dot) : futureGrey(), 12, this));
    title_ = new QLabel(editor_.displayName(), this);
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    header->addWidget(title_, 1);
    auto* closeButton = new QPushButton(this);
    closeButton->setIcon(symbolIcon(QStringLiteral("xmark"), closeButton->palette().color(QPalette::ButtonText)));
    closeButton->setFlat(true);
    closeButton->setToolTip(QStringLiteral("Close (Esc)"));
    closeButton->setAccessibleName(QStringLiteral("Close"));
    connect(closeButton, &QPushButton::clicked, this, [close] { close(); });
    header->addWidget(closeButton);
    column->addLayout(header);

    // The box runs this builder once inside its own constructor, before `rows_` is assigned and
    // before the fields below exist. It may therefore use only `page_` and `editor_`, which the
    // initialiser list has already set.
    rows_ = new RebuildingBox(
        [this](QVBoxLayout& rows, QWidget& owner) {
            // Read anew at each rebuild, so added and deleted horns show without the card keeping
            // track of them.
            const LiveList<Horn> horns = editor_.horns();
            if (horns.empty())
                rows.addWidget(secondaryLabel(PoleEditorModel::noHornsText(), true, &owner));
            // Each row's delete action keeps its own copy of the horn handle, because this list is
            // gone by the time a button is pressed.
            for (const auto& horn : horns)
                rows.addWidget(new PoleHornRow(
                    page_, horn, page_.selection().horn == horn->id, [this, horn] { editor_.deleteHorn(horn); },
                    &owner));
        },
        4, this);
    column->addWidget(rows_);

    auto* actions = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add Horn"), this);
    connect(add, &QPushButton::clicked, this, [this] { editor_.addHorn(); });
    auto* copy = new QPushButton(QStringLiteral("Duplicate"), this);
    copy->setToolTip(QStringLiteral("A copy of this pole 12 m east, same horns (Ctrl+D)"));
    connect(copy, &QPushButton::clicked, this, [duplicate] { duplicate(); });
    actions->addWidget(add);
    actions->addWidget(copy);
    actions->addStretch(1);
    column->addLayout(actions);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);

    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setPlaceholderText(QStringLiteral("Pole name"));
    // textEdited comes from typing and not from setText(), so refresh() can fill this field and
    // the zone field without a signal blocker.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { editor_.setName(text); });
    form->addRow(QStringLiteral("Name"), name_);
    zone_ = new QLineEdit(this);
    zone_->setPlaceholderText(QStringLiteral("Zone (e.g. Zone 2)"));
    zone_->setToolTip(
        QStringLiteral("Every horn on this pole is in this zone: it sets their colour and which wire run they load"));
    connect(zone_, &QLineEdit::textEdited, this, [this](const QString& text) { editor_.setZone(text); });
    form->addRow(QStringLiteral("Zone"), zone_);
    column->addLayout(form);

    height_ = new QSpinBox(this);
    height_->setRange(int(PoleEditorModel::kMinHeight), int(PoleEditorModel::kMaxHeight));
    height_->setPrefix(QStringLiteral("Height "));
    height_->setSuffix(QStringLiteral(" ft"));
    // Connected after setRange(): a minimum above 0 moves the box's starting value, and that would
    // otherwise be written to the pole as an edit.
    connect(height_, &QSpinBox::valueChanged, this, [this](int feet) { editor_.setHeight(feet); });
    column->addWidget(height_);

    auto* bottom = new QHBoxLayout;
    future_ = new QCheckBox(QStringLiteral("Future (not in this job)"), this);
    connect(future_, &QCheckBox::toggled, this, [this](bool on) { editor_.setFuture(on); });
    bottom->addWidget(future_);
    bottom->addStretch(1);
    auto* remove = new QPushButton(QStringLiteral("Delete Pole"), this);
    connect(remove, &QPushButton::clicked, this, [this, close] { editor_.deletePole(close); });
    bottom->addWidget(remove);
    column->addLayout(bottom);

    refresh();
}

void PoleCard::refresh()
{
    title_->setText(editor_.displayName());
    // setValue() and setChecked() emit the signals that write to the pole. Unblocked, merely
    // showing a height would store it again, cut to whole feet and to the spin box's range.
    const QSignalBlocker blockHeight(height_), blockFuture(future_);
    // A field being typed in is left alone, since setText() would move its cursor to the end. It
    // takes the model's text at a refresh after it has lost the focus.
    if (!name_->hasFocus())
        name_->setText(editor_.name());
    if (!zone_->hasFocus())
        zone_->setText(editor_.zone());
    height_->setValue(int(pole()->heightFt));
    future_->setChecked(pole()->isFuture);
    // Deferred rather than done at once, so the rows stay alive if the refresh was set off from a
    // button inside one of them.
    rows_->scheduleRebuild();
}

void PoleCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel in, the 1 pixel outline fills whole pixels: on the 360 wide card it is centred
    // on x = 0.5 and x = 359.5, covering 0 to 1 and 359 to 360.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.82f));
    p.strokePath(shape, QPen(withOpacity(consoleAmber(), 0.5), 1));
}

} // namespace orvane
