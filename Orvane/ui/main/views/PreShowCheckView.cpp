/*
 * Lays out the pre-show checks as numbered rows with a lamp, texts and, where the model offers
 * one, a fix button, above a row of actions for copying the report. The constructor builds the
 * fixed frame once, and refresh() fills the list from the model's items. The only model signal
 * connected there is the one for the copied note, so a changed check shows after another call of
 * refresh(). Fixing and copying are passed on to the model.
 */
#include "Orvane/ui/main/views/PreShowCheckView.h"

#include "Orvane/ui/kit/CheckLight.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/HelpButton.h"
#include "Orvane/ui/main/PreShowPageModel.h"
#include "Orvane/ui/main/views/Lamps.h"
#include "Orvane/ui/main/views/ListStyles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace orvane {

namespace {

QLabel* wrapped(const QString& text, const QString& style = {})
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    return label;
}

// The off status is dimmed with an alpha value, which QColor::name() would drop, so it is written
// out as text; the other statuses share the colour of their lamp.
QString statusColor(IsolationCheck::Status status)
{
    return status == IsolationCheck::Status::off ? QStringLiteral("rgba(255,255,255,140)")
                                                 : CheckLight::color(status).name();
}

} // namespace

PreShowCheckView::PreShowCheckView(PreShowPageModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setWindowTitle(QStringLiteral("Pre-Show Check"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The page's toolbar: the help button at the primary-action place.
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(20, 10, 20, 0);
    toolbar->addStretch(1);
    help_ = new HelpButton("pre-show");
    toolbar->addWidget(help_);
    outer->addLayout(toolbar);
    auto* scroll = new QScrollArea;
    // The column follows the width of the viewport up to its maximum of 820, so the texts wrap and
    // need no sideways scrolling.
    scroll->setWidgetResizable(true);
    auto* column = new QWidget;
    column->setMaximumWidth(820);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(16);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(
        wrapped(QStringLiteral("Read the lines from the top. White is fine, amber needs a look, orange is "
                               "a problem. Nothing here changes a setting, so it's safe to use while the "
                               "sound tech helps you by phone."),
                QStringLiteral("color: rgba(255,255,255,140)")));
    // This widget's layout is the one refresh() empties and refills; the panel around it stays.
    auto* lines = new QWidget;
    list_ = new QVBoxLayout(lines);
    list_->setSpacing(0);
    list_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new View::InsetPanel(lines, 10));

    auto* actions = new QHBoxLayout;
    actions_ = actions;
    actions->setSpacing(12);
    // The stretch pushes the note and the button to the right and leaves the left end free for
    // setToneControls().
    actions->addStretch(1);
    copied_ = wrapped(QStringLiteral("Copied. Paste it into a message to the sound tech."),
                      QStringLiteral("color: rgba(255,255,255,140); font-size: 10pt"));
    copied_->setWordWrap(false);
    copied_->setVisible(false);
    actions->addWidget(copied_);
    copy_ = new QPushButton(QStringLiteral("Copy Report"));
    actions->addWidget(copy_);
    layout->addLayout(actions);
    layout->addStretch(1);
    scroll->setWidget(column);
    // Has to follow setWidget, which switches the column's background fill on.
    View::transparentScrollPane(*scroll);
    outer->addWidget(scroll);

    // The items are read at the click, so the report holds the model's state at that moment, not
    // that of the last refresh.
    connect(copy_, &QPushButton::clicked, this, [this] { model_.copyReport(model_.items()); });
    connect(&model_, &PreShowPageModel::copiedChanged, this, [this] { copied_->setVisible(model_.copied()); });
    refresh();
}

void PreShowCheckView::refresh()
{
    // takeAt hands over the layout item but not its widget, so both are deleted. Deleting a row's
    // widget also removes its labels, its fix button and that button's connection.
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto items = model_.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PreShowItem& item = items[i];
        // Dividers go between rows only: five items get four lines, and a single item gets none.
        if (i > 0) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,30)"));
            list_->addWidget(divider);
        }
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(14, 10, 14, 10);
        h->setSpacing(12);
        auto* number = new QLabel(QString::number(i + 1));
        QFont nf = number->font();
        nf.setPointSizeF(15);
        nf.setBold(true);
        number->setFont(nf);
        number->setFixedWidth(26);
        number->setStyleSheet(QStringLiteral("color: white"));
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        h->addWidget(number, 0, Qt::AlignTop);
        // The lamp sits 5 points below the top of the row.
        auto* lampSlot = new QVBoxLayout;
        lampSlot->setContentsMargins(0, 5, 0, 0);
        lampSlot->addWidget(new CheckLight(item.status));
        lampSlot->addStretch(1);
        h->addLayout(lampSlot);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        // The title is escaped because the label is rich text. Passing all three values in one arg
        // call matters too: a title containing "%2" stays as it is, whereas chained calls would
        // replace it with the colour.
        texts->addWidget(wrapped(
            QStringLiteral("<b style='color:white'>%1</b>&nbsp;&nbsp;<b style='color:%2; font-size:9pt'>%3</b>")
                .arg(item.title.toHtmlEscaped(), statusColor(item.status), PreShowCheck::statusWord(item.status))));
        texts->addWidget(wrapped(item.detail, QStringLiteral("color: rgba(255,255,255,140)")));
        if (item.hint)
            texts->addWidget(wrapped(*item.hint, QStringLiteral("color: white")));
        h->addLayout(texts, 1);
        // The model decides whether an item can be fixed; without a title the row has no button.
        if (const auto title = model_.fixButtonTitle(item)) {
            auto* fix = new QPushButton(*title);
            fix->setFlat(true);
            fix->setObjectName(QStringLiteral("fixButton"));
            fix->setStyleSheet(QStringLiteral("color: rgb(80,150,255); border: none;"));
            // Captures a copy of the item, since the items belong to a local list that is gone
            // once refresh() returns.
            connect(fix, &QPushButton::clicked, this, [this, item] { model_.fix(item); });
            h->addWidget(fix, 0, Qt::AlignTop);
        }
        list_->addWidget(row);
    }
}

// Puts the controls before the stretch, at the left end, and the page takes them over as a child.
// A second call would add to the first, not replace it.
void PreShowCheckView::setToneControls(QWidget* controls)
{
    actions_->insertWidget(0, controls, 0, Qt::AlignVCenter);
}

// Finds the buttons by the object name refresh() gives them. The pointers hold only until the next
// refresh(), which deletes the rows.
QList<QPushButton*> PreShowCheckView::fixButtons() const
{
    return findChildren<QPushButton*>(QStringLiteral("fixButton"));
}

} // namespace orvane
