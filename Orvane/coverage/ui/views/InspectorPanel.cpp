/*
 * Lays out the inspector and keeps it in step with InspectorModel. The horns and the checks with
 * wire runs are rebuilt from the model, while the fields between them are made once and refilled.
 * Edits go to the model, and its `changed` signal comes back to refresh. That loop needs two
 * guards: a text field with the focus is not refilled, and controls whose signals also fire for
 * changes made in code are blocked while being set.
 */
#include "Orvane/coverage/ui/views/InspectorPanel.h"

#include "Orvane/coverage/ui/PlannerOverlays.h"
#include "Orvane/coverage/ui/views/HornWidgets.h"
#include "Orvane/coverage/ui/views/PlannerLook.h"
#include "Orvane/coverage/ui/views/RebuildingBox.h"
#include "Orvane/coverage/ui/views/WireRunRow.h"
#include "Orvane/ui/kit/KitPainting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

QPushButton* linkButton(const QString& title, std::function<void()> action, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #6cb4ff; text-align: left; border: none; }"));
    // An unset action gives a button that does nothing, so callers can pass file actions on
    // without checking them.
    QObject::connect(button, &QPushButton::clicked, parent, [action] {
        if (action)
            action();
    });
    return button;
}

} // namespace

InspectorPanel::InspectorPanel(CoveragePageModel& page, QWidget* parent) : QScrollArea(parent), model_(page)
{
    setFixedWidth(340);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A bar that came and went would change the width left for the content, and wrapped texts
    // would reflow each time. Always showing it keeps that width constant within the fixed 340.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 12, 14, 24);
    column->setSpacing(18);

    // Horns.
    horns_ = new RebuildingBox(
        [this](QVBoxLayout& rows, QWidget& owner) {
            // Runs for each rebuild, so it reads the horns and the selection anew from the model.
            // New widgets belong to `owner`, not to the panel, as they last only until the next
            // rebuild.
            CoveragePageModel& page = model_.page();
            auto* heading = new QHBoxLayout;
            heading->addWidget(sectionLabel(model_.hornsHeading(), &owner));
            heading->addStretch(1);
            auto* allTaps = new QToolButton(&owner);
            allTaps->setText(QStringLiteral("All taps"));
            allTaps->setToolTip(QStringLiteral("Set every horn's tap at once"));
            allTaps->setPopupMode(QToolButton::InstantPopup);
            allTaps->setAutoRaise(true);
            auto* menu = new QMenu(allTaps);
            for (const auto& [title, watts] : InspectorModel::allTapsChoices())
                menu->addAction(title, allTaps, [this, watts] { model_.setAllTaps(watts); });
            allTaps->setMenu(menu);
            heading->addWidget(allTaps);
            rows.addLayout(heading);
            const LiveList<Horn> horns = model_.horns();
            if (horns.empty())
                rows.addWidget(secondaryLabel(InspectorModel::noHornsText(), true, &owner));
            for (const auto& horn : horns) {
                auto* card = new HornCardWidget(page, horn, page.selection().horn == horn->id, &owner);
                card->setContextMenuPolicy(Qt::CustomContextMenu);
                // The position arrives in the card's coordinates and the menu needs global ones.
                // The menu can live on the stack because exec returns only once it has closed, and
                // the action holds its own handle to the horn.
                connect(card, &QWidget::customContextMenuRequested, card, [this, card, horn](const QPoint& at) {
                    QMenu menu;
                    menu.addAction(QStringLiteral("Delete Horn ") + QString::fromStdString(horn->label),
                                   [this, horn] { model_.deleteHorn(horn); });
                    menu.exec(card->mapToGlobal(at));
                });
                // The scroll below waits for the event loop, since a card just added has no final
                // position yet. With the card as the timer's context, the call is dropped if the
                // card is deleted first.
                rows.addWidget(card);
                // A newly selected horn's card scrolls into view (a cleared selection does not).
                if (page.selection().horn == horn->id && scrolledTo_ != horn->id)
                    QTimer::singleShot(0, card, [this, card] { ensureWidgetVisible(card); });
            }
            // Stored after the loop, which compares against the previous value. Selecting horn A
            // scrolls once, and further rebuilds with A selected leave the user's scroll position
            // alone. Clearing the selection resets this, so selecting A again scrolls again.
            scrolledTo_ = page.selection().horn;
            rows.addWidget(secondaryLabel(InspectorModel::aimHelpText(), false, &owner));
        },
        6, content);
    column->addWidget(horns_);

    // Venue.
    auto* venue = new QVBoxLayout;
    venue->setSpacing(8);
    venue->addWidget(sectionLabel(QStringLiteral("Venue"), content));
    name_ = new QLineEdit(content);
    name_->setPlaceholderText(QStringLiteral("Name"));
    // `textEdited` fires for typing only, so the setText in refresh does not come back as an edit.
    // Typing updates the name at each keystroke, and Return commits it.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setName(text); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { model_.commitName(); });
    venue->addWidget(name_);
    auto* ampRow = new QHBoxLayout;
    ampRow->addWidget(new QLabel(QStringLiteral("Amp rating"), content));
    amp_ = new QComboBox(content);
    // `activated` fires only when the user picks an entry, not when refresh selects one. The
    // wattage comes from the item's data, so the title's wording is free to change.
    connect(amp_, &QComboBox::activated, this,
            [this](int index) { model_.setAmpRating(amp_->itemData(index).toDouble()); });
    ampRow->addWidget(amp_, 1);
    venue->addLayout(ampRow);
    auto* mapRow = new QHBoxLayout;
    mapData_ = secondaryLabel(QString(), false, content);
    mapRow->addWidget(mapData_, 1);
    refresh_ = new QPushButton(content);
    connect(refresh_, &QPushButton::clicked, this, [this] { model_.refresh(); });
    mapRow->addWidget(refresh_);
    venue->addLayout(mapRow);
    progress_ = new QProgressBar(content);
    // Progress is shown in thousandths, because the bar takes whole numbers and refresh has a
    // fraction.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    venue->addWidget(progress_);
    stepText_ = secondaryLabel(QString(), false, content);
    venue->addWidget(stepText_);
    fetchError_ = secondaryLabel(QString(), false, content);
    venue->addWidget(fetchError_);
    column->addLayout(venue);

    // Work order and files.
    auto* files = new QVBoxLayout;
    files->setSpacing(8);
    files->addWidget(sectionLabel(QStringLiteral("Work Order and Files"), content));
    // The buttons below take copies of these functions as they stand while the panel is being
    // built.
    const CoverageFileActions actions = page.fileActions();
    files->addWidget(linkButton(QStringLiteral("Export Work Order…"), actions.exportSheet, content));
    woTitle_ = new QLineEdit(content);
    woTitle_->setPlaceholderText(QStringLiteral("Work order title"));
    connect(woTitle_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setWorkOrderTitle(text); });
    files->addWidget(woTitle_);
    aerial_ = new QCheckBox(QStringLiteral("Aerial install (steel messenger)"), content);
    // Unlike `textEdited`, `toggled` also fires for setChecked, which is why refresh blocks this
    // box's signals.
    connect(aerial_, &QCheckBox::toggled, this, [this](bool on) { model_.setWorkOrderAerial(on); });
    files->addWidget(aerial_);
    scope_ = new QPlainTextEdit(content);
    scope_->setPlaceholderText(QStringLiteral("Scope (leave empty and it's written for you)"));
    scope_->setFixedHeight(scope_->fontMetrics().lineSpacing() * 4);
    // A plain text edit has no signal for typing alone. The focus test keeps text set by refresh
    // from being stored as if the user had written it.
    connect(scope_, &QPlainTextEdit::textChanged, this, [this] {
        if (scope_->hasFocus())
            model_.setWorkOrderScope(scope_->toPlainText());
    });
    files->addWidget(scope_);
    files->addWidget(linkButton(QStringLiteral("Import KML into Venue Map…"), actions.importKML, content));
    files->addWidget(linkButton(QStringLiteral("Export Venue Map as KML…"), actions.exportKML, content));
    files->addWidget(linkButton(QStringLiteral("Import Layout (.json)…"), actions.importPlan, content));
    files->addWidget(linkButton(QStringLiteral("Export Layout (.json)…"), actions.exportPlan, content));
    auto* grow = linkButton(
        QStringLiteral("Grow Map to Fit"), [&page] { page.growToFit(); }, content);
    grow->setToolTip(QStringLiteral("Re-centre and resize the map around every pole, the head-end and the wire runs"));
    files->addWidget(grow);
    auto* clear = linkButton(
        QStringLiteral("Clear Layout…"), [this] { confirmClearLayout(); }, content);
    // Setting a style sheet replaces the one from linkButton entirely, so the alignment and border
    // rules are repeated along with the new colour.
    clear->setStyleSheet(QStringLiteral("QPushButton { color: #ff6961; text-align: left; border: none; }"));
    files->addWidget(clear);
    column->addLayout(files);

    // Checks and wire runs.
    checks_ = new RebuildingBox(
        [this](QVBoxLayout& rows, QWidget& owner) {
            rows.addWidget(sectionLabel(QStringLiteral("Checks"), &owner));
            for (const IsolationCheck& check : model_.checks()) {
                auto* title = new QLabel(&owner);
                // The symbol makes this label rich text, so the title is escaped; otherwise a
                // character such as < in it would be read as markup.
                title->setText(symbolRichText(InspectorModel::checkSymbol(check.status),
                                              title->palette().color(QPalette::WindowText),
                                              check.title.toHtmlEscaped()));
                title->setWordWrap(true);
                // Gives assistive tools the check's status, which is otherwise shown only by the
                // symbol.
                title->setAccessibleDescription(InspectorModel::checkSymbol(check.status));
                rows.addWidget(title);
                rows.addWidget(secondaryLabel(check.detail, false, &owner));
            }
            // One list serves both the rows and the test for the empty text, so they cannot
            // disagree. Each row's delete callback keeps its own handle to the run, as the loop
            // variable is gone by the time it is called.
            const LiveList<WireRun> runs = model_.wireRuns();
            for (const auto& run : runs)
                rows.addWidget(new WireRunRow(
                    model_.page().host().context(), run, [this] { model_.wireRunChanged(); },
                    [this, run] { model_.deleteWireRun(run); }, &owner));
            if (runs.empty())
                rows.addWidget(secondaryLabel(InspectorModel::noRunsText(), false, &owner));
        },
        8, content);
    column->addWidget(checks_);
    column->addStretch(1);
    setWidget(content);

    connect(&model_, &InspectorModel::changed, this, &InspectorPanel::refresh);
    // The fields were made empty above; this first call gives them their values and sets which
    // progress and error lines are visible.
    refresh();
}

void InspectorPanel::refresh()
{
    // The rows follow a pole move or an aim at its drop: remaking every horn's card on each
    // step would stall the drag on a large site.
    if (!model_.page().dragging()) {
        // Only these two boxes are held back during a drag; the fields below are still updated on
        // every change. The rows catch up with the first refresh that finds dragging over.
        horns_->scheduleRebuild();
        checks_->scheduleRebuild();
    }
    // Refilling a field being typed in would move the cursor and could overwrite the input. The
    // same rule holds for the work order title and the scope.
    if (!name_->hasFocus())
        name_->setText(model_.name());
    {
        // Clearing and refilling changes the current index several times; with signals blocked,
        // none of that is reported as a choice.
        const QSignalBlocker block(amp_);
        amp_->clear();
        const double rated = model_.page().site()->ampRatedW;
        for (const auto& choice : model_.ampChoices()) {
            amp_->addItem(choice.title, choice.watts);
            // The rating is matched exactly, so the choices have to contain the site's very value
            // for it to be selected.
            if (choice.watts == rated)
                amp_->setCurrentIndex(amp_->count() - 1);
        }
    }
    mapData_->setText(model_.mapDataText());
    refresh_->setText(model_.refreshTitle());
    refresh_->setEnabled(!model_.refetching());
    // The step text decides for both the bar and its label. The step itself is dereferenced below
    // on the strength of that text, so the model must have a step whenever it has a text for one.
    const auto step = model_.refetchStepText();
    progress_->setVisible(step.has_value());
    stepText_->setVisible(step.has_value());
    if (step) {
        // A fraction of 0.25 gives 250 of 1000. The conversion cuts off the rest, so the bar is
        // full only at a fraction of 1.
        progress_->setValue(int(1000 * MapBuildProgress::fraction(*model_.refetchStep())));
        stepText_->setText(*step);
    }
    fetchError_->setVisible(model_.fetchError().has_value());
    fetchError_->setText(model_.fetchError().value_or(QString()));
    const WorkOrderInfo info = model_.workOrder();
    if (!woTitle_->hasFocus())
        woTitle_->setText(QString::fromStdString(info.title));
    {
        const QSignalBlocker block(aerial_);
        aerial_->setChecked(info.aerial);
    }
    // Replacing the text also resets the cursor and the editor's undo history, another reason to
    // leave it alone while it has the focus.
    if (!scope_->hasFocus()) {
        const QSignalBlocker block(scope_);
        scope_->setPlainText(QString::fromStdString(info.scope));
    }
}

void InspectorPanel::confirmClearLayout()
{
    QMessageBox box(QMessageBox::Warning, model_.clearTitle(), model_.clearTitle(), QMessageBox::NoButton, this);
    box.setInformativeText(InspectorModel::clearMessage());
    auto* clear = box.addButton(QStringLiteral("Clear Layout"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Blocks until the box is answered. Only a click on this very button clears the layout;
    // Cancel, Escape or closing the box leaves it untouched.
    box.exec();
    if (box.clickedButton() == clear)
        model_.clearLayout();
}

} // namespace orvane
