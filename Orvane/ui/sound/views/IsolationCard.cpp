/*
 * Shows the isolation model's state and hands the user's choices back to it. The constructor
 * builds the widgets once; refresh then copies the model into them, at the start and on each
 * changed signal. Clicks and ticks go straight to the model, not to other widgets. The filling_
 * flag keeps refresh's own writes to the check boxes from being taken for user edits.
 */
#include "Orvane/ui/sound/views/IsolationCard.h"

#include "Orvane/ui/kit/SectionLabel.h"
#include "Orvane/ui/sound/views/PageText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace orvane {

IsolationCard::IsolationCard(std::unique_ptr<IsolationPageModel> model, QWidget* parent)
    : Card(parent), model_(std::move(model))
{
    add(sectionLabel(QStringLiteral("Isolation")));
    add(captionLabel(QString::fromUtf8(IsolationPageModel::kIntro)));
    auto* levels = new QHBoxLayout;
    levels->setSpacing(0);
    routing_ = new QPushButton(QStringLiteral("Routing"));
    lockdown_ = new QPushButton(QStringLiteral("Lockdown"));
    // A button group is exclusive by default, so checking one level unchecks the other.
    auto* group = new QButtonGroup(this);
    for (auto* b : {routing_, lockdown_}) {
        makeSegment(b);
        b->setMaximumWidth(160);
        group->addButton(b);
        levels->addWidget(b);
    }
    levels->addStretch();
    add(levels);
    levelText_ = captionLabel({});
    add(levelText_);

    options_ = new QWidget;
    auto* column = new QVBoxLayout(options_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(captionLabel(QStringLiteral("Lockdown options")));
    exclusive_ = new QCheckBox(QStringLiteral("Lock the PA device to Orvane"));
    exclusive_->setToolTip(QStringLiteral("Exclusive access: no other app can open the PA device at all while Live"));
    silence_ = new QCheckBox(QStringLiteral("Mute this computer's speakers"));
    silence_->setToolTip(QStringLiteral("Nothing plays from the computer itself while Live"));
    focus_ = new QCheckBox(QStringLiteral("Turn on Do Not Disturb"));
    focus_->setToolTip(QStringLiteral("Holds notifications while Live, using two Shortcuts"));
    for (auto* box : {exclusive_, silence_, focus_}) {
        column->addWidget(box);
        // The toggled signal also fires when code changes a box, which is why writeOptions has to
        // look at filling_.
        connect(box, &QCheckBox::toggled, this, &IsolationCard::writeOptions);
    }
    add(options_);
    standby_ = captionLabel(QString::fromUtf8(IsolationPageModel::kStandbyLine));
    add(standby_);
    auto* buttonRow = new QHBoxLayout;
    shortcut_ = new QPushButton;
    buttonRow->addWidget(shortcut_);
    buttonRow->addStretch();
    add(buttonRow);
    add(captionLabel(QString::fromUtf8(IsolationPageModel::kFooter)));

    // The clicked signal does not fire on setChecked, so refresh can mark the current level
    // without setting it again.
    connect(routing_, &QPushButton::clicked, this, [this] { model_->setLevel(IsolationLevel::routing); });
    connect(lockdown_, &QPushButton::clicked, this, [this] { model_->setLevel(IsolationLevel::lockdown); });
    connect(shortcut_, &QPushButton::clicked, this, [this] {
        model_->installShortcuts();
        // The text is copied out before the model's message is dismissed, and no signal goes out
        // when the install left no message.
        if (const auto text = model_->message()) {
            emit message(QString::fromStdString(*text));
            model_->dismissMessage();
        }
    });
    connect(model_.get(), &IsolationPageModel::changed, this, &IsolationCard::refresh);
    refresh();
}

IsolationCard::~IsolationCard() = default;

// Builds a complete LockdownOptions from all three boxes whichever one was toggled, so the boxes
// must agree with the model before the user's change.
void IsolationCard::writeOptions()
{
    if (filling_)
        return;
    LockdownOptions options;
    options.exclusiveAccess = exclusive_->isChecked();
    options.silenceMac = silence_->isChecked();
    options.runFocusShortcut = focus_->isChecked();
    model_->setLockdown(options);
}

void IsolationCard::refresh()
{
    // Without the flag, a half-finished fill would be written back. If the model went from all off
    // to exclusive and silence on, checking the first box would fire writeOptions while the
    // silence box was still clear, and store silence as off.
    filling_ = true;
    const bool locked = model_->locked();
    routing_->setChecked(model_->level() == IsolationLevel::routing);
    lockdown_->setChecked(model_->level() == IsolationLevel::lockdown);
    // While locked the level and the options stay readable but cannot be changed; the standby line
    // is shown for the same state.
    routing_->setEnabled(!locked);
    lockdown_->setEnabled(!locked);
    levelText_->setText(QString::fromStdString(IsolationPageModel::levelText(model_->level())));
    options_->setVisible(model_->optionsShown());
    options_->setEnabled(!locked);
    exclusive_->setChecked(model_->lockdown().exclusiveAccess);
    silence_->setChecked(model_->lockdown().silenceMac);
    focus_->setChecked(model_->lockdown().runFocusShortcut);
    standby_->setVisible(locked);
    const auto title = model_->shortcutButtonTitle();
    // No title means no button; value_or only keeps the text assignment valid while it is hidden.
    shortcut_->setVisible(title.has_value());
    shortcut_->setText(QString::fromStdString(title.value_or("")));
    // Cleared last, once every box has its value, so that the next toggle counts as the user's.
    filling_ = false;
}

} // namespace orvane
