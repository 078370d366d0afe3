/*
 * Shows the state of a SilentOutputRow as labels and a button, and hands the operator's clicks
 * back to it. The row object holds the state; the widgets keep none of their own. A press goes to
 * the row, the row reports a change, and refresh() copies the new display into the widgets.
 * Removal takes one more step: the row flags that it wants a confirmation, and the answer from the
 * message box goes back to it.
 */
#include "Orvane/ui/main/views/SilentOutputRowView.h"

#include "Orvane/base/QtText.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/devices/SilentOutputRow.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/HelpButton.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel* caption(const QString& objectName)
{
    auto* label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,140); font-size: 9pt"));
    return label;
}
} // namespace

// The row learns whether the PA is live through a callback that holds `isolation` by reference, so
// the controller has to outlive this view.
SilentOutputRowView::SilentOutputRowView(std::shared_ptr<SilentOutputInstaller> installer,
                                         const AudioDeviceMonitor& monitor, IsolationController& isolation,
                                         std::function<void(const std::string&)> operatorLog, QWidget* parent)
    : QWidget(parent),
      row_(std::make_unique<SilentOutputRow>(std::move(installer), monitor,
                                             [&isolation] { return isolation.isArmed(); })),
      operatorLog_(std::move(operatorLog))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    status_ = caption(QStringLiteral("silentOutputStatus"));
    line->addWidget(status_, 1, Qt::AlignTop);
    action_ = new QPushButton;
    action_->setObjectName(QStringLiteral("silentOutputAction"));
    action_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(action_, 0, Qt::AlignTop);
    help_ = new HelpButton(std::string(SilentOutputRow::kHelpAnchor));
    line->addWidget(help_, 0, Qt::AlignTop);
    column->addLayout(line);
    note_ = caption(QStringLiteral("silentOutputStandby"));
    column->addWidget(note_);
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("silentOutputError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1; font-size: 9pt").arg(systemOrange().name()));
    column->addWidget(error_);

    connect(action_, &QPushButton::clicked, this, &SilentOutputRowView::pressed);
    connect(row_.get(), &SilentOutputRow::changed, this, &SilentOutputRowView::refresh);
    // The row only has a callback to ask for the armed state, so the controller's signal is passed
    // on to tell it that the answer has changed.
    connect(&isolation, &IsolationController::isArmedChanged, row_.get(), &SilentOutputRow::liveChanged);
    // No change has been reported yet, so the first texts have to be filled in by hand.
    refresh();
}

// Defined here because the header only declares SilentOutputRow, and the unique_ptr needs the
// complete type to delete it.
SilentOutputRowView::~SilentOutputRowView() = default;

void SilentOutputRowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs on every show, not just the first, and passes the log along each time.
    row_->shown(operatorLog_);
}

void SilentOutputRowView::refresh()
{
    const auto d = row_->display();
    status_->setText(qs(d.status));
    action_->setText(qs(d.buttonTitle));
    action_->setEnabled(d.buttonEnabled);
    note_->setText(d.note ? qs(*d.note) : QString());
    note_->setVisible(d.note.has_value());
    // The label receives rich text for the symbol, so the message is escaped first; a "<" in an
    // installer error would otherwise be read as markup.
    error_->setText(d.error ? symbolRichText(QStringLiteral("exclamationmark.triangle.fill"), systemOrange(),
                                             qs(*d.error).toHtmlEscaped())
                            : QString());
    error_->setVisible(d.error.has_value());
}

void SilentOutputRowView::pressed()
{
    // The press may do its work at once or leave confirmRemove() set, so the flag is read after
    // the call.
    row_->pressButton();
    if (row_->confirmRemove())
        askRemoval();
}

void SilentOutputRowView::askRemoval()
{
    // On the heap: the box goes with this row should the row go while the box is up.
    auto* box = new QMessageBox(this);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(qs(SilentOutputRow::kConfirmTitle));
    box->setText(qs(SilentOutputRow::kConfirmTitle));
    box->setInformativeText(qs(SilentOutputRow::kConfirmMessage));
    auto* remove = box->addButton(qs(SilentOutputRow::kConfirmButton), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Enter falls on Cancel, so removing takes a deliberate click.
    box->setDefaultButton(QMessageBox::Cancel);
    // exec() runs a nested event loop in which this view, and the box as its child, can be
    // destroyed. The pointer then reads null, and the function must return without touching a
    // member.
    QPointer<QMessageBox> open(box);
    box->exec();
    if (!open)
        return;
    // Read before the box is deleted, since the button goes with it. Closing the box by Escape
    // counts as a cancel.
    const bool confirmed = box->clickedButton() == remove;
    delete box;
    if (confirmed)
        row_->confirmRemoval();
    else
        row_->cancelRemoval();
}

} // namespace orvane
