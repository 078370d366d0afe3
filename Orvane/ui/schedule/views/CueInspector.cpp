/*
 * Shows and edits one schedule through its model. The constructor builds the widgets, connects
 * them and loads the model; reload() then copies the model's state into the fields and can be
 * called again at any later change. User edits go the other way, through the model's setters, and
 * a refused choice or switch is undone by another reload(). The model, store and calendar are held
 * or passed by reference, and the first two must outlive the widget.
 */
#include "Orvane/ui/schedule/views/CueInspector.h"

#include "Orvane/base/QtText.h"
#include "Orvane/model/entities/Cue.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/kit/KitPainting.h"
#include "Orvane/ui/schedule/CueInspectorModel.h"
#include "Orvane/ui/schedule/views/ScheduleColumns.h"
#include "Orvane/ui/schedule/views/ScheduleRuleEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace orvane {

CueInspector::CueInspector(CueInspectorModel& model, LibraryStore& store, const Calendar& calendar, QWidget* parent)
    : QWidget(parent), model_(model), store_(store)
{
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Schedule"));
    heading->setFont(kitFont(13, QFont::DemiBold));
    layout->addWidget(heading);
    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    plays_ = new QComboBox(this);
    // Sizes the box by the minimum length below instead of its longest item, so a long title
    // cannot widen the inspector.
    plays_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    plays_->setMinimumContentsLength(10);
    plays_->setAccessibleName(QStringLiteral("Plays"));
    form->addRow(QStringLiteral("Plays"), plays_);
    layout->addLayout(form);
    editor_ = new ScheduleRuleEditor(calendar, this);
    layout->addWidget(editor_);
    enabled_ = new QCheckBox(QStringLiteral("On"), this);
    enabled_->setToolTip(QStringLiteral("Turn this schedule off without deleting it"));
    layout->addWidget(enabled_);
    auto* chimeRow = new QFormLayout;
    chime_ = wrappedLabel({}, this);
    chime_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150);"));
    chimeRow->addRow(QStringLiteral("Chime"), chime_);
    layout->addLayout(chimeRow);
    footer_ = wrappedLabel({}, this);
    footer_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150); font-size: 11px;"));
    layout->addWidget(footer_);
    layout->addSpacing(8);
    preview_ = new QPushButton(QStringLiteral("Preview on This Computer"), this);
    preview_->setToolTip(QStringLiteral("Chime, gap and level as the PA would play it, on this computer's speakers"));
    play_ = new QPushButton(QStringLiteral("Play Now on PA"), this);
    skip_ = new QPushButton(QStringLiteral("Skip Rest of Today"), this);
    skip_->setToolTip(QStringLiteral("No more fires today; tomorrow is unaffected"));
    delete_ = new QPushButton(QStringLiteral("Delete This Schedule"), this);
    delete_->setStyleSheet(QStringLiteral("QPushButton { color: rgb(240,90,80); }"));
    for (QWidget* w : std::initializer_list<QWidget*>{preview_, play_, skip_, delete_})
        layout->addWidget(w);
    layout->addStretch(1);
    connect(plays_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means nothing is selected and is not sent on. When the model refuses the
        // choice, reload() puts the box back to what the model holds.
        if (index >= 0 && !model_.setPlays(plays_->itemData(index).toUuid()))
            reload();
    });
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        if (!model_.setEnabled(on))
            reload();
    });
    connect(editor_, &ScheduleRuleEditor::changed, this, [this](const CueDraft& draft) { model_.setDraft(draft); });
    connect(preview_, &QPushButton::clicked, this, [this] { model_.previewOnThisMac(); });
    connect(play_, &QPushButton::clicked, this, [this] { model_.playNowOnPA(); });
    connect(skip_, &QPushButton::clicked, this, [this] { model_.skipRestOfToday(); });
    connect(delete_, &QPushButton::clicked, this, [this] { emit deleteRequested(); });
    // The model is loaded before the first reload(), which reads the cue and the draft from it.
    model_.load();
    reload();
}

// The old row is deleted at once, so the argument must be null or a widget other than the current
// row. Null just removes the row.
void CueInspector::setZonePickerRow(QWidget* row)
{
    delete zoneRow_;
    zoneRow_ = row;
    if (!row)
        return;
    // The cast relies on the constructor having installed a QVBoxLayout. Inserting the row also
    // makes this widget its parent, which is how ownership passes.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertWidget(box->indexOf(editor_) + 1, row);
    row->setEnabled(!model_.locked());
}

void CueInspector::reload()
{
    const auto cue = model_.cue();
    {
        // Without the blocker, refilling would look like a user's choice: the first item added to
        // an empty combo box becomes current, and the handler would write it to the model.
        const QSignalBlocker block(plays_);
        plays_->clear();
        const auto picker = model_.playsPicker(store_.allAnnouncements(), store_.allSequences());
        const QUuid current = cue ? cue->announcementID : QUuid();
        for (const auto& item : picker.items.announcements)
            plays_->addItem(qs(item.label), item.id);
        // The separator is added only when sequences follow it.
        if (!picker.items.sequences.empty()) {
            plays_->insertSeparator(plays_->count());
            for (const auto& item : picker.items.sequences)
                plays_->addItem(qs(item.label), item.id);
        }
        // Added before the lookup below, so that this entry can be selected too.
        if (picker.missing)
            plays_->addItem(qs(picker.missing->label), picker.missing->id);
        // An id that is not in the box gives -1, which leaves it blank with an empty tooltip.
        plays_->setCurrentIndex(plays_->findData(current));
        plays_->setToolTip(plays_->currentText());
    }
    {
        // Blocked for the same reason: setting the check mark must not call setEnabled() on the
        // model. With no cue the box is unchecked.
        QSignalBlocker block(enabled_);
        enabled_->setChecked(cue && cue->isEnabled);
    }
    editor_->setDraft(model_.draft()); // the same draft again changes nothing in the fields
    const bool locked = model_.locked();
    editor_->setReadOnly(locked);
    plays_->setEnabled(!locked);
    enabled_->setEnabled(!locked);
    // The zone row is optional and may be set after construction; setZonePickerRow() applies the
    // same lock rule when it arrives.
    if (zoneRow_)
        zoneRow_->setEnabled(!locked);
    chime_->setText(qs(model_.chimeText(store_.allAnnouncements(), store_.allSequences())));
    footer_->setText(qs(model_.footer().value_or(std::string())));
    // Hidden rather than left empty, so that it takes no room in the layout.
    footer_->setVisible(model_.footer().has_value());
    // These two follow the model's own answers instead of the lock flag read above; Preview and
    // Skip are left as they are.
    play_->setEnabled(model_.canPlayNow());
    delete_->setEnabled(model_.canDelete());
    delete_->setToolTip(qs(model_.deleteHelp()));
}

} // namespace orvane
