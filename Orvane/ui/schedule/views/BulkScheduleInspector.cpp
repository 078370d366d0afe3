/*
 * Builds the panel for several selected schedules from a model, all in the constructor. Texts and
 * enabled states are read once and not refreshed here, so they show the model as it was at
 * construction. Turning on or off goes straight to the model, while deletion is only announced by
 * a signal.
 */
#include "Orvane/ui/schedule/views/BulkScheduleInspector.h"

#include "Orvane/base/QtText.h"
#include "Orvane/ui/schedule/BulkScheduleModel.h"
#include "Orvane/ui/schedule/views/ScheduleColumns.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

BulkScheduleInspector::BulkScheduleInspector(BulkScheduleModel& model, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    header_ = wrappedLabel(qs(model.header()), this, true);
    layout->addWidget(header_);
    for (const auto& title : model.rowTitles())
        layout->addWidget(cellText(title, 13, QFont::Normal, Qt::white, 1));
    layout->addSpacing(8);
    on_ = new QPushButton(QStringLiteral("Turn On"), this);
    off_ = new QPushButton(QStringLiteral("Turn Off"), this);
    delete_ = new QPushButton(qs(model.deleteTitle()), this);
    delete_->setStyleSheet(QStringLiteral("QPushButton { color: rgb(240,90,80); }"));
    for (QPushButton* b : {on_, off_, delete_}) {
        b->setEnabled(model.actionsEnabled());
        layout->addWidget(b);
    }
    // The selection hints show only while the actions are available; otherwise the model supplies
    // the text.
    auto* footer = wrappedLabel(
        model.actionsEnabled() ? QStringLiteral("Ctrl-click adds or removes a row, Shift-click selects a range, Ctrl+A "
                                                "selects all, Delete deletes.")
                               : qs(model.footer()),
        this);
    footer->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150); font-size: 11px;"));
    layout->addWidget(footer);
    layout->addStretch(1);
    // The lambdas hold the model by reference, so it must outlive this widget's buttons.
    connect(on_, &QPushButton::clicked, this, [&model] { model.setAllEnabled(true); });
    connect(off_, &QPushButton::clicked, this, [&model] { model.setAllEnabled(false); });
    // Nothing is deleted here; the receiver of the signal has to act on it.
    connect(delete_, &QPushButton::clicked, this, [this] { emit deleteRequested(); });
}

} // namespace orvane
