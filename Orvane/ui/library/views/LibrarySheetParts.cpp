/*
 * Builds the dialogs and small labels that the library's sheets are made of. setUpSheet() gives a
 * dialog its heading and vertical box, callers fill the box, and openSheet() shows it and reports
 * its closing through one callback. Alerts and confirmations follow this path. An alert's message
 * sits in a scroll area whose height is worked out from the text and the window beneath, and is
 * worked out again whenever the message is replaced.
 */
#include "Orvane/ui/library/views/LibrarySheetParts.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

QBoxLayout* setUpSheet(QDialog* sheet, const QString& heading, int width)
{
    // The dialog deletes itself on closing, so a pointer to it must not be used after that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedWidth(width);
    auto* box = new QVBoxLayout(sheet);
    box->setSpacing(16);
    box->setContentsMargins(24, 24, 24, 24);
    auto* title = new QLabel(heading);
    title->setObjectName(QStringLiteral("heading"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    box->addWidget(title);
    return box;
}

QLabel* captionLabel(const QString& text, bool orange)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setStyleSheet(orange ? QStringLiteral("color: rgb(255,140,40);") : QStringLiteral("color: gray;"));
    return label;
}

void fitToChoices(QComboBox& box)
{
    box.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box.setMaximumWidth(kWidestChoice);
}

void showCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// The row starts with exactly two items, "Cancel" at index 0 and the stretch at 1.
// RecordSheet::stateButtons() counts on this, so an item added here would shift its buttons.
QPushButton* addCancelRow(QDialog* sheet, QBoxLayout* layout, QBoxLayout** row)
{
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    // Keeps Return from pressing "Cancel" when it has the focus.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    *row = buttons;
    return cancel;
}

namespace {

QLabel* messageLabel(const QString& message)
{
    auto* text = new QLabel(message);
    text->setObjectName(QStringLiteral("message"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return text;
}

// The tallest the message of an alert may be: what the window (or, without one, the screen)
// leaves beside the title, the button row and the margins.
int messageRoom(QWidget* parent)
{
    // A window 700 high on a screen with 1000 available gives 700 - 180 = 520. With no parent the
    // room is 600 - 180 = 420, and a window 250 high gives 70, raised to the floor of 120.
    constexpr int kAlertChrome = 180;
    int room = 0;
    if (QWidget* window = parent ? parent->window() : nullptr)
        room = window->height();
    if (QScreen* screen = parent ? parent->screen() : nullptr)
        room = room > 0 ? std::min(room, screen->availableGeometry().height()) : screen->availableGeometry().height();
    return std::max(120, (room > 0 ? room : 600) - kAlertChrome);
}

// The scrolling holder of an alert's message, as high as the text up to the room the window
// under the alert leaves.
void fitMessage(QDialog* alert, QScrollArea* area, QLabel* label, int width)
{
    // At least one line of text is kept, so an empty message still has a height. With room for
    // 520, a text of 900 gets 520 and scrolls, while one of 60 gets 60.
    const int textHeight = label->heightForWidth(width);
    area->setFixedHeight(
        std::min(std::max(textHeight, label->fontMetrics().height()), messageRoom(alert->parentWidget())) +
        2 * area->frameWidth());
}

// Opens the sheet; `closed` runs however it closes.
QDialog* openSheet(QDialog* sheet, std::function<void()> closed)
{
    // QDialog emits `finished` for accepting and rejecting alike, so one connection covers both.
    QObject::connect(sheet, &QDialog::finished, sheet, [closed = std::move(closed)](int) {
        if (closed)
            closed();
    });
    sheet->open();
    return sheet;
}

} // namespace

QDialog* openAlert(QWidget* parent, const QString& title, const QString& message, std::function<void()> closed)
{
    auto* sheet = new QDialog(parent);
    sheet->setObjectName(QStringLiteral("alert"));
    constexpr int kWidth = 420;
    QBoxLayout* layout = setUpSheet(sheet, title, kWidth);
    auto* area = new QScrollArea(sheet);
    area->setObjectName(QStringLiteral("messageArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(messageLabel(message));
    // QScrollArea::setWidget() turns background filling on for its widget, so this has to follow
    // it; the sheet's own background then shows through.
    area->viewport()->setAutoFillBackground(false);
    area->widget()->setAutoFillBackground(false);
    layout->addWidget(area);
    // Called after the area and its label are in place, since it finds both by object name and
    // sets the height.
    setAlertMessage(sheet, message);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, sheet, &QDialog::accept);
    row->addWidget(ok);
    layout->addLayout(row);
    return openSheet(sheet, std::move(closed));
}

void setAlertMessage(QDialog* alert, const QString& message)
{
    auto* area = alert->findChild<QScrollArea*>(QStringLiteral("messageArea"));
    auto* label = alert->findChild<QLabel*>(QStringLiteral("message"));
    if (!area || !label)
        return;
    label->setText(message);
    // With margins of 24 and a scroll bar of 16, a sheet 420 wide leaves 420 - 24 - 24 - 16 = 356.
    // The bar's width is taken off even when no bar shows, so the text is measured at the narrower
    // width.
    const QMargins margins = alert->layout()->contentsMargins();
    // The label's width: the sheet's, less its margins and room for the scroll bar.
    const int width =
        alert->width() - margins.left() - margins.right() - area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    fitMessage(alert, area, label, width);
}

QDialog* openConfirmation(QWidget* parent, const QString& title, const QString& message, const QString& acceptText,
                          bool destructive, std::function<void()> accept, std::function<void()> closed)
{
    auto* sheet = new QDialog(parent);
    QBoxLayout* layout = setUpSheet(sheet, title, 420);
    sheet->setObjectName(QStringLiteral("confirmation"));
    layout->addWidget(messageLabel(message));
    QBoxLayout* row = nullptr;
    addCancelRow(sheet, layout, &row);
    auto* yes = new QPushButton(acceptText);
    yes->setDefault(true);
    if (destructive)
        yes->setStyleSheet(QStringLiteral("color: rgb(230,60,50);"));
    row->addWidget(yes);
    // `accept` runs while the sheet is still open; closing it then emits `finished`, which is what
    // puts `closed` after it.
    QObject::connect(yes, &QPushButton::clicked, sheet, [sheet, accept = std::move(accept)] {
        if (accept)
            accept();
        sheet->accept();
    });
    return openSheet(sheet, std::move(closed));
}

} // namespace orvane
