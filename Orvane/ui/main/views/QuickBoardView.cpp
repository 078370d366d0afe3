/*
 * Keeps nine pads, the zone row, the notice and two dialogs in step with the model and the engine.
 * Signals from either lead to redraw(), which caches each slot's PadInfo and then draws, while
 * drawPads() joins that cache with the play state read from the engine. The pad timer calls
 * drawPads() alone, so progress moves without asking the model for the pad contents again. Clicks,
 * Ctrl+digit and menu choices go to the model. The assign sheet and the device offer open from
 * state the model holds, and their closing is reported back to it.
 */
#include "Orvane/ui/main/views/QuickBoardView.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/app/VolunteerLock.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/kit/AnnouncementSymbol.h"
#include "Orvane/ui/kit/ConsolePad.h"
#include "Orvane/ui/kit/ConsolePalette.h"
#include "Orvane/ui/kit/PTTButton.h"
#include "Orvane/ui/kit/ShortcutText.h"
#include "Orvane/ui/main/views/AssignSheet.h"
#include "Orvane/ui/main/views/ZoneStopRow.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {
namespace {

// The edit-mode outline over a pad: a dashed amber rounded rectangle inside its border.
class EditOutline : public QWidget {
public:
    // The pad is the parent, so the outline moves with it and is deleted with it.
    explicit EditOutline(QWidget* pad) : QWidget(pad)
    {
        // The outline covers the whole pad; without this it would take the clicks meant for the
        // pad.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // No layout sizes the outline, so it watches the pad's resize events and copies the new
        // rectangle.
        pad->installEventFilter(this);
        setGeometry(pad->rect());
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // False lets the pad handle its own event as well.
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(consoleAmber(), 1.5);
        // Dash lengths count in pen widths. Divided by the 1.5 pen they come out as 5 units drawn
        // and 4 left open.
        pen.setDashPattern({5 / 1.5, 4 / 1.5});
        pen.setMiterLimit(10);
        p.setPen(pen);
        // The inset is half the pen width, 1.5 / 2 = 0.75, so the whole stroke falls inside the
        // widget and no edge is cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 18, 18);
    }
};

} // namespace

QuickBoardView::QuickBoardView(AppModel& app, PlaybackService* playback, QWidget* parent)
    : QuickBoardView(
          app,
          QuickBoardModel::portsFor(app, playback, [](std::string_view title) { return announcementSymbol(title); }),
          parent)
{
}

// The model comes first because the handlers below use it. redraw() comes last because it touches
// the pads, outlines, rows and timer, which must all exist by then.
QuickBoardView::QuickBoardView(AppModel& app, QuickBoardModel::Ports ports, QWidget* parent)
    : QWidget(parent), app_(app)
{
    model_ = std::make_unique<QuickBoardModel>(std::move(ports));
    setWindowTitle("Quick Board");
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(20, 8, 20, 0);
    // Hold to talk on the PA, while push-to-talk is on.
    PAEngine& micEngine = app.engine();
    // The callbacks hold references to the app and its engine, so both must outlive the button.
    auto* ptt = new PTTButton({[&micEngine] { return micEngine.micEnabled(); },
                               [&app](bool down) { app.pushToTalk(down); }, [&micEngine] { micEngine.endMicTalk(); }},
                              true);
    // The button shows as live on air only when the item now playing is of the live microphone
    // tier; an open microphone is passed separately. With ptt as the context object, the
    // connections end with the button.
    const auto followMic = [ptt, &micEngine] {
        const auto& onAir = micEngine.nowPlaying();
        ptt->setLiveState(micEngine.micOpen(), onAir && onAir->tier == PlayTier::liveMic);
        ptt->setVisible(micEngine.micEnabled());
    };
    for (auto signal : {&PAEngine::micChanged, &PAEngine::playingChanged})
        connect(&micEngine, signal, ptt, followMic);
    // The signals tell of changes only, so the first state is set by hand.
    followMic();
    toolbar->addWidget(ptt);
    toolbar->addStretch();
    edit_ = new QPushButton("Edit Board");
    // A click here leaves the keyboard focus where it was; the pads below do the same.
    edit_->setFocusPolicy(Qt::NoFocus);
    toolbar->addWidget(edit_);
    column->addLayout(toolbar);

    zoneRow_ = new ZoneStopRow(app.engine());
    zoneRow_->setContentsMargins(20, 14, 20, 0);
    column->addWidget(zoneRow_);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setSpacing(16);
    // Slots count from 1, the arrays and the grid from 0. Slot 6 goes to index 5, row 5 / 3 = 1
    // and column 5 % 3 = 2. The arrays hold nine entries, so kBoardSlots must not exceed 9.
    for (std::int64_t slot = 1; slot <= kBoardSlots; ++slot) {
        auto* pad = new ConsolePad(ConsolePadState{.slot = slot});
        pad->setFocusPolicy(Qt::NoFocus);
        pad->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pad, &QAbstractButton::clicked, this, [this, slot] { model_->press(slot); });
        // The signal gives a point within the pad, while the menu needs one on the screen.
        connect(pad, &QWidget::customContextMenuRequested, this,
                [this, slot, pad](const QPoint& at) { showMenu(slot, pad->mapToGlobal(at)); });
        pads_[static_cast<std::size_t>(slot - 1)] = pad;
        outlines_[static_cast<std::size_t>(slot - 1)] = new EditOutline(pad);
        grid->addWidget(pad, static_cast<int>((slot - 1) / 3), static_cast<int>((slot - 1) % 3));
    }
    for (int r = 0; r < 3; ++r)
        grid->setRowStretch(r, 1);
    column->addLayout(grid, 1);

    notice_ = new QLabel;
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setContentsMargins(0, 0, 0, 12);
    notice_->setStyleSheet("color: palette(mid);");
    column->addWidget(notice_);

    padTimer_ = new QTimer(this);
    connect(padTimer_, &QTimer::timeout, this, &QuickBoardView::drawPads);
    connect(edit_, &QPushButton::clicked, this, [this] { model_->setEditing(!model_->editing()); });
    connect(model_.get(), &QuickBoardModel::changed, this, &QuickBoardView::redraw);
    // A lock change goes to the model, whose own signal then brings the redraw.
    connect(&app.volunteer(), &VolunteerLock::changed, model_.get(), &QuickBoardModel::lockChanged);
    PAEngine& engine = app.engine();
    for (auto signal : {&PAEngine::playingChanged, &PAEngine::zoneJobsChanged, &PAEngine::deviceMissingChanged})
        connect(&engine, signal, this, &QuickBoardView::redraw);
    redraw();
}

QuickBoardView::~QuickBoardView() = default;

void QuickBoardView::redraw()
{
    // The cache must be filled before drawPads() below reads it.
    for (std::int64_t slot = 1; slot <= kBoardSlots; ++slot)
        infos_[static_cast<std::size_t>(slot - 1)] = model_->padInfo(slot);
    edit_->setText(model_->editing() ? "Done" : "Edit Board");
    edit_->setEnabled(!model_->locked());
    edit_->setToolTip(model_->locked() ? "Enter the setup code to change the board" : "Assign or clear buttons");
    notice_->setVisible(model_->notice().has_value());
    notice_->setText(QString::fromStdString(model_->notice().value_or("")));
    zoneRow_->setVisible(app_.engine().zoneJobs().size() >= 2);
    drawPads();
    syncSheet();
    syncDeviceOffer();
}

void QuickBoardView::drawPads()
{
    // One time serves all pads, so their progress is measured at the same instant.
    const TimePoint now = app_.clock().now();
    bool anyPlaying = false;
    for (std::int64_t slot = 1; slot <= kBoardSlots; ++slot) {
        const auto i = static_cast<std::size_t>(slot - 1);
        const auto play = PadPlayState::read(app_.engine(), slot, now);
        // The digit keys have consecutive codes, so slot 3 gives Key_3 and the pad shows the text
        // for Ctrl+3.
        const auto face = padFace(slot, infos_[i], play, model_->editing(),
                                  ctrlShortcutText(static_cast<Qt::Key>(Qt::Key_0 + slot)).toStdString());
        anyPlaying = anyPlaying || face.playing;
        // Each pass starts from a fresh state, so a pad whose face has no title doesn't keep an
        // earlier one.
        ConsolePadState state;
        state.slot = slot;
        if (face.title)
            state.title = QString::fromStdString(*face.title);
        state.icon = QString::fromStdString(face.icon);
        state.color = padPalette()[face.colorIndex];
        state.playing = face.playing;
        state.progress = face.progress;
        state.subtitle = QString::fromStdString(face.subtitle);
        pads_[i]->setState(state);
        outlines_[i]->setVisible(model_->editing());
    }
    // In milliseconds. One playing pad is enough for the fast rate.
    const int interval = anyPlaying ? 100 : 60'000;
    // Starting a running timer begins its wait again, so frequent redraws could put off the tick.
    // It is restarted only when the rate changes, as from 60000 to 100 when a pad begins to play.
    if (!padTimer_->isActive() || padTimer_->interval() != interval)
        padTimer_->start(interval);
}

// Brings the sheet in line with the slot the model is assigning: closes one no longer wanted,
// opens one that is due and leaves an open one alone.
void QuickBoardView::syncSheet()
{
    const auto slot = model_->assigningSlot();
    // A sheet that the operator has closed is still held here but no longer visible, so it is
    // dropped as well.
    if (sheet_ && (!slot || !sheet_->isVisible())) {
        auto* old = sheet_;
        // Cleared before close(), which can emit finished and so lead back into this method
        // through the model. The second pass must not find the old sheet.
        sheet_ = nullptr;
        old->close();
        // Deletion waits for the event loop, since this may run inside one of the sheet's own
        // signals.
        old->deleteLater();
    }
    if (!slot || sheet_)
        return;
    sheet_ = new AssignSheet(
        *slot, app_.store(), [this, s = *slot](const std::optional<LibraryItem>& item) { model_->assign(item, s); },
        this);
    // Runs however the sheet ends, so the model also learns of a cancel.
    connect(sheet_, &QDialog::finished, this, [this] { model_->closeSheet(); });
    sheet_->setModal(true);
    // open() returns at once, so redraw() isn't held up while the sheet is shown.
    sheet_->open();
}

QDialog* QuickBoardView::deviceOffer() const
{
    // Turning the QPointer into a plain pointer needs the full QDialog class, which the header
    // only declares by name.
    return offer_;
}

// Opens at most one offer, however many redraws come while it is up. It doesn't close one; that
// comes from the dialog's own buttons or its window.
void QuickBoardView::syncDeviceOffer()
{
    if (!model_->deviceOffer() || offer_)
        return;
    // Right where the button was pressed: choose the output that feeds the PA, then it plays.
    auto* offer = new QDialog(this);
    offer->setObjectName(QStringLiteral("deviceOffer"));
    // The dialog deletes itself after closing, and offer_, a QPointer, turns null if it goes by
    // another way.
    offer->setAttribute(Qt::WA_DeleteOnClose);
    offer->setWindowTitle(QStringLiteral("Choose the PA device"));
    offer->setFixedWidth(440);
    auto* layout = new QVBoxLayout(offer);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    auto* heading = new QLabel(QStringLiteral("Choose the PA device"));
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    layout->addWidget(heading);
    // Read once, so the text, the list and the visible buttons agree on whether there is a device.
    const auto devices = model_->paDevices();
    auto* text = new QLabel(
        devices.empty()
            ? QStringLiteral("No output that could feed the PA amplifier is connected. Connect the PA's audio "
                             "interface, then press the button again.")
            : QStringLiteral("The Quick Board plays on the PA device: choose the output that feeds the amplifier "
                             "and this button plays. Settings ▸ Speakers keeps the choice and can change it."));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* list = new QComboBox;
    list->setObjectName(QStringLiteral("paDevices"));
    // The operator sees the name; the uid travels as the item's data and is what the model gets.
    for (const auto& [uid, name] : devices)
        list->addItem(QString::fromStdString(name), QString::fromStdString(uid));
    list->setVisible(!devices.empty());
    layout->addWidget(list);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    // A focused auto-default button would answer Return, so this keeps Return for the default
    // button.
    cancel->setAutoDefault(false);
    auto* use = new QPushButton(QStringLiteral("Use and Play"));
    use->setObjectName(QStringLiteral("usePADevice"));
    use->setDefault(true);
    use->setVisible(!devices.empty());
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(use);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, offer, &QDialog::reject);
    connect(use, &QPushButton::clicked, offer, &QDialog::accept);
    connect(offer, &QDialog::finished, this, [this, list](int code) {
        // The list belongs to the dialog, which still exists while finished is being handled.
        const QString uid = list->currentData().toString();
        // Cleared before the answer, so a redraw that the answer sets off doesn't take the closing
        // dialog for an open offer.
        offer_ = nullptr;
        // Cancel, Escape and an empty list, whose current data gives an empty uid, all answer with
        // no device.
        model_->answerDeviceOffer(code == QDialog::Accepted && !uid.isEmpty() ? std::optional(uid.toStdString())
                                                                              : std::nullopt);
    });
    offer_ = offer;
    offer->setModal(true);
    offer->open();
}

void QuickBoardView::showMenu(std::int64_t slot, const QPoint& at)
{
    // An empty pad has nothing to reassign or clear, and a locked board may not be changed.
    if (!model_->itemOn(slot) || model_->locked())
        return;
    QMenu menu(this);
    menu.addAction("Reassign\u2026", this, [this, slot] { model_->reassign(slot); });
    menu.addAction("Clear Button", this, [this, slot] { model_->clear(slot); });
    // Blocks until the menu closes, so the menu can live on the stack.
    menu.exec(at);
}

void QuickBoardView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Ctrl must be the only modifier: Ctrl+Shift+3 passes on, and so do keypad digits, which carry
    // a modifier of their own.
    if (event->modifiers() == Qt::ControlModifier && key >= Qt::Key_1 && key <= Qt::Key_9) {
        // Key_3 - Key_0 gives slot 3. Repeats of a held key are passed on marked as such, for the
        // model to tell apart.
        model_->press(key - Qt::Key_0, event->isAutoRepeat());
        // An accepted event stops here. If it went on to the parent, RootView would press the same
        // pad again.
        event->accept();
        return;
    }
    // Other keys, Escape among them, travel on to the parent widget.
    QWidget::keyPressEvent(event);
}

} // namespace orvane
