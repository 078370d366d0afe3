/*
 * Builds the card's widgets once, with the one-area block and the zone block both present, and
 * afterwards only shows, hides and refills them. User actions go to the model the card owns; its
 * changed signal runs refresh(), which reads the state back from the model and the zone list from
 * app_. filling_ is true during a refresh, so that refilling the controls is not taken for user
 * input. The diagram gets the app at construction and is not updated by refresh().
 */
#include "Orvane/ui/sound/views/SpeakersCard.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/ui/kit/SectionLabel.h"
#include "Orvane/ui/sound/SpeakersPageModel.h"
#include "Orvane/ui/sound/views/LiveZoneDiagram.h"
#include "Orvane/ui/sound/views/PageText.h"
#include "Orvane/ui/sound/views/SoundViewParts.h"
#include "Orvane/ui/sound/views/ZoneOutputRow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace orvane {

namespace {

QHBoxLayout* labelledRow(const QString& label, QWidget* control)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label));
    row->addStretch();
    row->addWidget(control);
    return row;
}

// Wraps a column in a widget so that the whole group can be hidden with one call, which a bare
// layout does not offer. The new layout comes back through column, overwriting the pointer passed
// in; the widget owns it.
QWidget* block(QVBoxLayout*& column, int spacing)
{
    auto* widget = new QWidget;
    column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return widget;
}

} // namespace

SpeakersCard::SpeakersCard(AppModel& app, Clipboard* clipboard, QWidget* notListed,
                           std::function<void(SystemSettings::Pane)> openSettings, QWidget* parent)
    : Card(parent), app_(app), model_(std::make_unique<SpeakersPageModel>(app))
{
    // 1. Areas header.
    auto* header = new QHBoxLayout;
    header->addWidget(sectionLabel(QStringLiteral("Where announcements play")));
    header->addStretch();
    help_ = new QToolButton;
    help_->setText(QStringLiteral("?"));
    help_->setToolTip(QStringLiteral("Help"));
    header->addWidget(help_);
    add(header);

    // 2. Areas picker and 3. explanation.
    auto* areas = new QHBoxLayout;
    areas->setSpacing(0);
    oneArea_ = new QPushButton(QStringLiteral("One area"));
    zones_ = new QPushButton(QStringLiteral("Several zones"));
    auto* group = new QButtonGroup(this);
    for (auto* b : {oneArea_, zones_}) {
        makeSegment(b);
        group->addButton(b);
        areas->addWidget(b);
    }
    areas->addStretch();
    add(areas);
    explanation_ = captionLabel({});
    add(explanation_);

    // 4a. One area.
    QVBoxLayout* oneArea = nullptr;
    oneAreaBlock_ = block(oneArea, 8);
    device_ = new QComboBox;
    device_->setAccessibleName(QStringLiteral("PA device"));
    device_->setMinimumWidth(260);
    oneArea->addLayout(labelledRow(QStringLiteral("PA device"), device_));
    QVBoxLayout* channelColumn = nullptr;
    channelRow_ = block(channelColumn, 0);
    channels_ = new QComboBox;
    channels_->setAccessibleName(QStringLiteral("Channels"));
    channelColumn->addLayout(labelledRow(QStringLiteral("Channels"), channels_));
    oneArea->addWidget(channelRow_);
    note_ = warningLabel({});
    oneArea->addWidget(note_);
    keepAwake_ = new QCheckBox(QStringLiteral("Keep the Bluetooth speaker awake"));
    oneArea->addWidget(keepAwake_);
    keepAwakeNote_ = captionLabel(QString::fromUtf8(SpeakersPageModel::kKeepAwakeNote));
    oneArea->addWidget(keepAwakeNote_);
    noDevice_ = captionLabel(QString::fromUtf8(SpeakersPageModel::kNoDevice));
    oneArea->addWidget(noDevice_);
    add(oneAreaBlock_);

    // 4b. Zones.
    QVBoxLayout* zoneColumn = nullptr;
    zoneBlock_ = block(zoneColumn, 8);
    zoneList_ = new QVBoxLayout;
    zoneList_->setSpacing(6);
    zoneColumn->addLayout(zoneList_);
    auto* addRow = new QHBoxLayout;
    addZone_ = new QPushButton(QStringLiteral("Add Zone"));
    addRow->addWidget(addZone_);
    clockNote_ = captionLabel({});
    addRow->addWidget(clockNote_, 1);
    zoneColumn->addLayout(addRow);
    add(zoneBlock_);

    // 5. Error, 6. diagram, 7. not listed, 8. Standby line.
    error_ = warningLabel({});
    add(error_);
    diagram_ = new LiveZoneDiagram(app, std::nullopt, false, true, clipboard);
    add(diagram_);
    notListedToggle_ = new QToolButton;
    notListedToggle_->setText(QStringLiteral("Speaker not listed?"));
    notListedToggle_->setCheckable(true);
    notListedToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    notListedToggle_->setArrowType(Qt::RightArrow);
    notListedToggle_->setAutoRaise(true);
    makeLightText(notListedToggle_);
    add(notListedToggle_);
    QVBoxLayout* body = nullptr;
    notListedBody_ = block(body, 8);
    // Replaces the zero margins set by block() to leave a gap of 6 below the toggle.
    body->setContentsMargins(0, 6, 0, 0);
    // The callback openSettings is moved from here and must not be used further down; the member
    // openSettings_ is the button that calls it.
    const NotListedHint hint = notListedHint(false, std::move(openSettings));
    openSettings_ = hint.openButton;
    body->addWidget(hint.row);
    // addWidget() reparents the caller's widget under notListedBody_, so it is folded away and
    // destroyed together with that body.
    if (notListed)
        body->addWidget(notListed);
    notListedBody_->hide();
    add(notListedBody_);
    standby_ = captionLabel(QString::fromUtf8(SpeakersPageModel::kStandbyLine));
    add(standby_);

    connect(help_, &QToolButton::clicked, this, [this] { emit helpRequested(QStringLiteral("zones")); });
    connect(oneArea_, &QPushButton::clicked, this, [this] { model_->setZonesEnabled(false); });
    connect(zones_, &QPushButton::clicked, this, [this] { model_->setZonesEnabled(true); });
    // The model receives the value stored as item data, not the visible text or the index. Qt
    // emits activated only for a choice made by the user, so setCurrentIndex() in refresh() does
    // not arrive here.
    connect(device_, &QComboBox::activated, this, [this](int index) {
        if (!filling_)
            model_->chooseDevice(device_->itemData(index).toString().toStdString());
    });
    connect(channels_, &QComboBox::activated, this, [this](int index) {
        if (!filling_)
            model_->chooseChannels(channels_->itemData(index).toLongLong());
    });
    // Unlike activated, toggled also fires when refresh() calls setChecked(). The filling_ test
    // keeps such a change from being written back to the model it was just read from.
    connect(keepAwake_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            model_->setKeepAwake(on);
    });
    connect(addZone_, &QPushButton::clicked, this, [this] { model_->addZone(); });
    connect(notListedToggle_, &QToolButton::toggled, this, [this](bool open) {
        notListedToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        notListedBody_->setVisible(open);
    });
    connect(model_.get(), &SpeakersPageModel::changed, this, &SpeakersCard::refresh);
    refresh();
}

// Placed where SpeakersPageModel is complete, as the unique_ptr member requires.
SpeakersCard::~SpeakersCard() = default;

// Walks the layout instead of rows_ because the map is sorted by zone id, while the layout holds
// the rows in the order they are displayed.
std::vector<ZoneOutputRow*> SpeakersCard::zoneRows() const
{
    std::vector<ZoneOutputRow*> out;
    for (int i = 0; i < zoneList_->count(); ++i)
        if (auto* row = qobject_cast<ZoneOutputRow*>(zoneList_->itemAt(i)->widget()))
            out.push_back(row);
    return out;
}

// Rewrites the controls from the model. filling_ has to be set before the first control changes
// and cleared after the last one, so an early return added in between would leave the pickers and
// the checkbox ignoring the user.
void SpeakersCard::refresh()
{
    filling_ = true;
    const bool locked = model_->locked();
    const bool zonesOn = model_->zonesOn();
    help_->setVisible(zonesOn);
    // An exclusive button group refuses to uncheck its checked button directly. Setting both
    // buttons works in either direction, because the setChecked(true) call makes the group release
    // the other one.
    oneArea_->setChecked(!zonesOn);
    zones_->setChecked(zonesOn);
    oneArea_->setEnabled(!locked);
    zones_->setEnabled(!locked);
    explanation_->setText(QString::fromStdString(model_->explanation()));

    oneAreaBlock_->setVisible(!zonesOn);
    device_->clear();
    for (const auto& entry : model_->deviceEntries())
        device_->addItem(QString::fromStdString(entry.text), QString::fromStdString(entry.value));
    const auto selected = model_->selectedEntry();
    // Qt makes the first item added to an empty combo box current, so -1 has to be set after
    // filling; otherwise the first device would look chosen when the model has no selection.
    device_->setCurrentIndex(selected ? int(*selected) : -1);
    device_->setEnabled(!locked);
    const auto channels = model_->channelEntries();
    channelRow_->setVisible(channels.has_value());
    channels_->clear();
    channels_->setCurrentIndex(-1);
    if (channels)
        for (const auto& entry : *channels) {
            channels_->addItem(QString::fromStdString(entry.text), qlonglong(entry.start));
            // The item just added sits at count() - 1, for example index 1 after the second entry.
            // It becomes current when its start equals the model's channel value.
            if (entry.start == model_->channelValue())
                channels_->setCurrentIndex(channels_->count() - 1);
        }
    channels_->setEnabled(!locked);
    const auto note = model_->deviceNote();
    note_->setVisible(note.has_value());
    if (note)
        setWarningText(note_, QString::fromStdString(*note));
    keepAwake_->setVisible(model_->keepAwakeShown());
    keepAwakeNote_->setVisible(model_->keepAwakeShown());
    keepAwake_->setChecked(model_->keepAwake());
    noDevice_->setVisible(model_->noDeviceWarning());

    zoneBlock_->setVisible(zonesOn);
    refreshZoneRows();
    addZone_->setEnabled(!locked);
    const auto clock = model_->clockNote();
    clockNote_->setVisible(clock.has_value());
    clockNote_->setText(QString::fromStdString(clock.value_or("")));

    const auto error = model_->lastError();
    error_->setVisible(error.has_value());
    if (error)
        setWarningText(error_, QString::fromStdString(*error));
    standby_->setVisible(locked);
    filling_ = false;
}

// Brings the row widgets in line with the app's zones. Reused rows move from rows_ to kept, so
// what remains in rows_ belongs to zones that are gone. With rows for A and B and zones now B and
// C, B is reused at index 0, C is created at index 1, and A is left over and removed.
void SpeakersCard::refreshZoneRows()
{
    // Rows are kept by zone so that a name being typed keeps its field.
    const bool locked = model_->locked();
    std::map<QUuid, ZoneOutputRow*> kept;
    int index = 0;
    for (const auto& zone : app_.zoneOutputs()) {
        ZoneOutputRow* row = nullptr;
        if (auto at = rows_.find(zone.id); at != rows_.end()) {
            row = at->second;
            rows_.erase(at);
            row->setZone(zone, locked);
        } else {
            row = new ZoneOutputRow(app_, zone, locked);
        }
        // Inserting a widget the layout already holds moves it, so reused rows also follow a
        // changed zone order. The layout gives a new row its parent.
        zoneList_->insertWidget(index++, row);
        kept[zone.id] = row;
    }
    // The row leaves the layout and the screen at once, so zoneRows() no longer returns it.
    // Deletion waits for the event loop, which matters if the refresh was set off by a signal from
    // that same row.
    for (auto& [id, row] : rows_) {
        zoneList_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_ = std::move(kept);
}

} // namespace orvane
