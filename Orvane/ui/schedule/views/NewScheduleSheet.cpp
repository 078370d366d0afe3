/*
 * Builds a form over the sheet model for one new schedule: an item picker, an optional zone menu
 * and the rule editor. The constructor fills the fields from the model before it connects their
 * signals; after that an edit is written straight to the model, and the Save button follows
 * canSave(). The button and the Return key both go through save(). The sheet doesn't remove
 * itself: it emits closed() and leaves the rest to the receiver.
 */
#include "Orvane/ui/schedule/views/NewScheduleSheet.h"

#include "Orvane/base/QtText.h"
#include "Orvane/ui/schedule/NewScheduleSheetModel.h"
#include "Orvane/ui/schedule/views/ScheduleColumns.h"
#include "Orvane/ui/schedule/views/ScheduleRuleEditor.h"
#include "Orvane/ui/sound/views/ZoneMenu.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

NewScheduleSheet::NewScheduleSheet(NewScheduleSheetModel& model, const Calendar& calendar,
                                   const ZoneMenuMaker& zoneMenu, QWidget* parent)
    : QWidget(parent), model_(model)
{
    // Runs before any field is built, as the picker items, the zones and the draft are all read
    // from the model below.
    model_.appear();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wrappedLabel(QStringLiteral("New Schedule"), this, true));
    // What plays, and where: the item picker is labelled, and set apart from the rule below.
    auto* what = new QGroupBox(QStringLiteral("What"), this);
    what->setObjectName(QStringLiteral("what"));
    auto* whatForm = new QFormLayout(what);
    whatForm->setRowWrapPolicy(QFormLayout::WrapLongRows);
    plays_ = new QComboBox(what);
    // The width follows the 10-character minimum and not the longest item, so a long title can't
    // widen the sheet.
    plays_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    plays_->setMinimumContentsLength(10);
    plays_->setAccessibleName(QStringLiteral("Plays"));
    const auto items = model_.pickerItems();
    for (const auto* group : {&items.announcements, &items.sequences}) {
        for (const auto& item : *group) {
            plays_->addItem(qs(item.label), item.id);
            // Shows the model's choice by its position in the box; the index signal isn't
            // connected yet, so this writes nothing back.
            if (model_.announcementID == item.id)
                plays_->setCurrentIndex(plays_->count() - 1);
        }
    }
    whatForm->addRow(QStringLiteral("Plays"), plays_);
    // "Plays in", kept with the sheet's model and stored with the new schedule.
    if (zoneMenu)
        zoneMenu_ = zoneMenu(
            {[this] { return model_.zoneIDs; }, [this](const std::vector<QUuid>& ids) { model_.zoneIDs = ids; }});
    if (zoneMenu_)
        whatForm->addRow(QStringLiteral("Plays in"), zoneMenu_);
    layout->addWidget(what);
    // When it plays: the rule.
    auto* when = new QGroupBox(QStringLiteral("When"), this);
    when->setObjectName(QStringLiteral("when"));
    auto* whenColumn = new QVBoxLayout(when);
    editor_ = new ScheduleRuleEditor(calendar, when);
    editor_->setDraft(model_.draft);
    whenColumn->addWidget(editor_);
    layout->addWidget(when);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    layout->addLayout(buttons);
    layout->addStretch(1);
    const auto update = [this] { save_->setEnabled(model_.canSave()); };
    connect(plays_, &QComboBox::currentIndexChanged, this, [this, update] {
        model_.announcementID = plays_->currentData().toUuid();
        update();
    });
    connect(editor_, &ScheduleRuleEditor::changed, this, [this, update](const CueDraft& draft) {
        model_.draft = draft;
        update();
    });
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel, &QPushButton::clicked, this, [this] { emit closed(); });
    // Sets the button's first state, since filling the fields above ran no handler.
    update();
}

void NewScheduleSheet::save()
{
    // A false result leaves the sheet open with its fields as they are.
    if (model_.save())
        emit closed();
}

void NewScheduleSheet::keyPressEvent(QKeyEvent* event)
{
    // Qt handles a default button's Return key in QDialog, and this is a plain QWidget, so the key
    // is taken here. It arrives only when the focused child has not used it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        emit closed();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvane
