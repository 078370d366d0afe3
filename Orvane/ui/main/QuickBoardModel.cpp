/*
 * Turns presses on the board into playback, a PIN request, a device offer or an open assign sheet,
 * and turns library items plus engine state into what each button shows. The model reaches the
 * rest of the application through Ports; its own state is edit mode, the slot being assigned, the
 * pending device offer and the notice. For drawing, padInfo supplies the item's side,
 * PadPlayState::read the engine's, and padFace joins the two without touching the model. Changes
 * of state are told by changed(), which carries no detail, so a listener reads the state again.
 */
#include "Orvane/ui/main/QuickBoardModel.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/base/DurationText.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/playlogic/SequenceLength.h"
#include "Orvane/ui/main/NextUpText.h"

#include <QString>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace orvane {
namespace {

// Equal to kBoardSlots, so slots 1 to 9 take the colour indexes 0 to 8 without a repeat.
constexpr std::size_t kPaletteSize = 9;

bool isEmergencyChime(const std::optional<std::string>& raw)
{
    // Only an override on the announcement itself counts; without one the answer is false and
    // nothing is parsed.
    return raw && ChimeChoice::parse(*raw).isEmergencyTone();
}

bool titleMatches(const std::string& title, std::string_view search)
{
    if (search.empty())
        return true;
    // Compared as QString rather than bytes, so case is also ignored for letters outside ASCII.
    return QString::fromStdString(title).contains(
        QString::fromUtf8(search.data(), static_cast<qsizetype>(search.size())), Qt::CaseInsensitive);
}

template <typename E> void sortByTitle(std::vector<Live<E>>& rows)
{
    // Stable, so items with the same title keep the order the store gave them.
    std::ranges::stable_sort(rows, [](const Live<E>& a, const Live<E>& b) {
        return QString::fromStdString(a->title).localeAwareCompare(QString::fromStdString(b->title)) < 0;
    });
}

} // namespace

PadPlayState PadPlayState::read(const PAEngine& engine, std::int64_t slot, TimePoint now)
{
    PadPlayState s;
    // Playing and queued are read separately, so one slot can be both at once.
    s.playing = engine.playingRequest(slot).has_value();
    s.queued = std::ranges::any_of(engine.waiting(),
                                   [slot](const PlayRequest& request) { return request.quickBoardSlot == slot; });
    const auto& current = engine.nowPlaying();
    // The main program is looked at before the zone jobs and ends the search, so a slot running
    // there never takes its position from a zone job. Only this branch can set the sequence.
    if (current && current->quickBoardSlot == slot) {
        s.sequence = engine.sequenceProgress();
        s.position = engine.playPosition();
        return s;
    }
    for (const auto& job : engine.zoneJobs()) {
        if (job.request.quickBoardSlot != slot)
            continue;
        // A zone job's clock starts with its chime, so the chime's length and the gap are taken
        // off to get seconds into the announcement. With a 2 s chime and a 500 ms gap, 5 s after
        // the start gives 2.5; 1 s after it gives -1.5, which padFace draws as 0.
        double elapsed = std::chrono::duration<double>(now - job.startedAt).count();
        if (job.request.chime)
            elapsed -= bufferSeconds(job.request.chime.get()) + job.request.gapMilliseconds / 1000.0;
        s.position = elapsed;
        break;
    }
    return s;
}

PadFace padFace(std::int64_t slot, const std::optional<PadInfo>& info, const PadPlayState& play, bool editing,
                const std::string& shortcut)
{
    PadFace face;
    // Slot 1 gives index 0 and slot 10 would wrap to 0 again. The max keeps a slot below 1 from
    // turning into a huge unsigned index.
    face.colorIndex = static_cast<std::size_t>(std::max<std::int64_t>(slot - 1, 0)) % kPaletteSize;
    face.playing = play.playing;
    if (play.playing) {
        double progress = 0;
        if (play.sequence) {
            // Steps count from 0, so progress shows the steps already finished: the second of four
            // gives 0.25 while the subtitle says "step 2 of 4". The max avoids dividing by zero
            // for an empty sequence.
            progress = static_cast<double>(play.sequence->step) / std::max(play.sequence->count, 1);
        } else {
            // With an item on the slot, 15 s into 60 s gives 0.25. The floor of 0.1 s keeps an
            // item without a length from dividing by zero.
            const double position = std::max(0.0, play.position.value_or(0.0));
            progress = info ? position / std::max(info->duration, 0.1) : position;
        }
        face.progress = std::clamp(progress, 0.0, 1.0);
    }
    // Comes after the progress, so a button cleared while its request carries on still shows it
    // playing. Title and subtitle stay unset.
    if (!info) {
        face.icon = "plus";
        return face;
    }
    face.title = info->title;
    face.icon = info->icon;
    std::string status;
    // The order is the priority: queued hides the edit hint, and the edit hint hides the sequence
    // step. A plain announcement that is playing still shows its shortcut.
    if (play.queued)
        status = "queued";
    else if (editing)
        status = "click to change";
    else if (play.sequence)
        status = play.sequence->waitingForGo
            ? std::string("waiting for GO")
            : fmt::format("step {} of {}", play.sequence->step + 1, play.sequence->count);
    else
        status = shortcut;
    face.subtitle = formatMinutesSeconds(info->duration) + " \u00b7 " + status;
    return face;
}

AssignList assignList(LibraryStore& store, std::string_view search)
{
    AssignList list;
    // Sorted before filtering, so the matches need no second sort. Each row carries the slot its
    // item holds now, which lets the sheet show that picking it would move it.
    auto announcements = store.allAnnouncements();
    sortByTitle(announcements);
    for (const auto& a : announcements)
        if (titleMatches(a->title, search))
            list.announcements.push_back(
                AssignRow{LibraryItem{a}, a->title, a->quickBoardSlot, formatMinutesSeconds(a->duration)});
    auto sequences = store.allSequences();
    sortByTitle(sequences);
    for (const auto& s : sequences)
        if (titleMatches(s->title, search))
            list.sequences.push_back(
                AssignRow{LibraryItem{s}, s->title, s->quickBoardSlot, fmt::format("{} steps", steps(*s).size())});
    return list;
}

QuickBoardModel::QuickBoardModel(Ports ports, QObject* parent) : QObject(parent), ports_(std::move(ports))
{
    // A load, an import, an undo or a page elsewhere may put items on slots or take them off.
    saveObserver_ = ports_.store.addSaveObserver([this] { emit changed(); });
}

QuickBoardModel::~QuickBoardModel()
{
    // The observer captures this model, so it must be gone before the model is. The store is held
    // by reference and has to outlive the model.
    ports_.store.removeSaveObserver(saveObserver_);
}

QuickBoardModel::Ports QuickBoardModel::portsFor(AppModel& app, PlaybackService* playback,
                                                 std::function<std::string(std::string_view)> symbolFor)
{
    // Shared by two of the functions below: pressBoardButton writes it and lastFailure reads it.
    // Every press overwrites it, so a reason never outlasts the press it belongs to. The functions
    // also hold the application by reference and the playback service by pointer, so both must
    // outlive the ports.
    auto failure = std::make_shared<std::optional<std::string>>();
    return Ports{
        .store = app.store(),
        .pressBoardButton =
            [&app, playback, failure](std::int64_t slot) {
                // Stays as it is when there is no playback service.
                auto result = BoardPressResult::refused;
                *failure = app.playFailureDuring([&] {
                    if (playback)
                        result = playback->pressBoardButton(slot);
                });
                return result;
            },
        .deviceMissing = [&app] { return app.engine().deviceMissing(); },
        .raiseEmergency = [&app](EmergencyRequest request) { app.setEmergencyRequest(std::move(request)); },
        .symbolFor = std::move(symbolFor),
        .sequenceLength = [&app](const PlaySequence& sequence) { return sequenceLength(sequence, app.store()); },
        .locked = [&app] { return app.volunteer().isLocked(); },
        .deviceChosen = [&app] { return app.engine().pinnedDeviceUID().has_value(); },
        .lastFailure = [failure] { return *failure; },
        .paDevices =
            [&app] {
                std::vector<std::pair<std::string, std::string>> devices;
                for (const auto& device : AudioDevice::paCandidates(app.monitor().outputDevices()))
                    devices.emplace_back(device.uid, device.displayName());
                return devices;
            },
        .choosePADevice = [&app](const std::string& uid) { app.selectPADevice(uid); },
    };
}

void QuickBoardModel::setEditing(bool on)
{
    // The lock only bars turning edit mode on. Turning it off must keep working, because
    // lockChanged does that when the lock is already locked.
    if (editing_ == on || (on && locked()))
        return;
    editing_ = on;
    emit changed();
}

void QuickBoardModel::setAssigning(std::optional<std::int64_t> slot)
{
    // Does not look at the lock; the callers that open the sheet check it first.
    if (assigningSlot_ == slot)
        return;
    assigningSlot_ = slot;
    emit changed();
}

void QuickBoardModel::setNotice(std::optional<std::string> notice)
{
    if (notice_ == notice)
        return;
    notice_ = std::move(notice);
    emit changed();
}

std::optional<LibraryItem> QuickBoardModel::itemOn(std::int64_t slot)
{
    return ports_.store.itemOnSlot(slot);
}

void QuickBoardModel::press(std::int64_t slot, bool autoRepeat)
{
    // A second press can stop the item, so a held key would start and stop it over and over.
    if (autoRepeat || slot < 1 || slot > kBoardSlots)
        return;
    // Held through the press: the playback then reads this same object, its steps decoded once.
    if (const auto item = editing_ ? std::nullopt : itemOn(slot)) {
        play(slot);
        return;
    }
    // Reached in edit mode, where the item lookup is skipped, and for an empty button. While
    // locked, such a press does nothing.
    if (!locked())
        setAssigning(slot);
}

void QuickBoardModel::lockChanged()
{
    if (locked()) {
        setEditing(false);
        setAssigning(std::nullopt);
    }
    // Sent on unlocking too, and when neither call above changed anything, because locked() is
    // itself part of what is shown.
    emit changed();
}

std::string QuickBoardModel::noticeFor(BoardPressResult result, bool deviceMissing)
{
    switch (result) {
    case BoardPressResult::queued:
        return "Queued behind what's playing.";
    case BoardPressResult::refused:
        return deviceMissing ? "Output missing: nothing can play."
                             : "Choose the PA device first (Settings \u25b8 Speakers).";
    // No text for the other results; play turns that into no notice, which also removes the one
    // left by an earlier press.
    default:
        return {};
    }
}

void QuickBoardModel::play(std::int64_t slot)
{
    // The press comes first because the questions after it ask about its outcome.
    const auto result = ports_.pressBoardButton(slot);
    const bool missing = ports_.deviceMissing();
    std::string text = noticeFor(result, missing);
    // A refusal is explained by the first cause that fits: a missing output, then the reason
    // recorded for this press, then no device chosen. Only the last makes an offer, and the notice
    // to choose a device is set beside it.
    if (result == BoardPressResult::refused && !missing) {
        if (const auto why = ports_.lastFailure ? ports_.lastFailure() : std::nullopt)
            text = "Couldn't play: " + *why; // not the device: the item itself
        else if (ports_.deviceChosen && !ports_.deviceChosen() && ports_.choosePADevice) {
            deviceOffer_ = slot;
            emit changed();
        }
    }
    setNotice(text.empty() ? std::nullopt : std::optional<std::string>(text));
    if (result != BoardPressResult::needsPIN)
        return;
    // Looked up again after the press; if the slot is empty by now, no PIN is asked for. The fresh
    // id tells this request from earlier ones.
    if (auto item = itemOn(slot))
        ports_.raiseEmergency(EmergencyRequest{QUuid::createUuid(), *item, PlayTrigger::quickBoard, slot});
}

std::vector<std::pair<std::string, std::string>> QuickBoardModel::paDevices() const
{
    return ports_.paDevices ? ports_.paDevices() : std::vector<std::pair<std::string, std::string>>{};
}

void QuickBoardModel::answerDeviceOffer(const std::optional<std::string>& uid)
{
    // The offer is taken off before anything else, so a declined one is gone and the play below
    // can make a new one if it is refused again.
    const auto slot = std::exchange(deviceOffer_, std::nullopt);
    emit changed();
    if (!slot || !uid || !ports_.choosePADevice)
        return;
    ports_.choosePADevice(*uid);
    play(*slot);
}

void QuickBoardModel::clearHolders(std::int64_t slot)
{
    // Walks all items instead of asking itemOnSlot, since that gives one item and several may hold
    // the slot. Does not save; the callers do so once, after their own change.
    auto& context = ports_.store.context();
    for (const auto& a : ports_.store.allAnnouncements())
        if (a->quickBoardSlot == slot)
            LibraryItem{a}.setQuickBoardSlot(context, std::nullopt);
    for (const auto& s : ports_.store.allSequences())
        if (s->quickBoardSlot == slot)
            LibraryItem{s}.setQuickBoardSlot(context, std::nullopt);
}

void QuickBoardModel::assign(const std::optional<LibraryItem>& item, std::int64_t slot)
{
    if (locked())
        return;
    // Must come before the new holder is set: picking the item already on the slot would otherwise
    // take it off again. An item has one slot value, so moving it from 3 to 5 leaves 3 empty.
    clearHolders(slot);
    if (item)
        item->setQuickBoardSlot(ports_.store.context(), slot);
    ports_.store.save();
    setAssigning(std::nullopt);
    emit changed();
}

void QuickBoardModel::clear(std::int64_t slot)
{
    if (locked())
        return;
    clearHolders(slot);
    ports_.store.save();
    emit changed();
}

void QuickBoardModel::reassign(std::int64_t slot)
{
    if (!locked())
        setAssigning(slot);
}

void QuickBoardModel::closeSheet()
{
    setAssigning(std::nullopt);
}

std::optional<PadInfo> QuickBoardModel::padInfo(std::int64_t slot)
{
    const auto item = itemOn(slot);
    if (!item)
        return std::nullopt;
    if (const auto a = item->announcement()) {
        // The emergency override wins over the symbol drawn from the title.
        const std::string icon = isEmergencyChime(a->chimeOverrideRaw)
            ? std::string("exclamationmark.triangle.fill")
            : (ports_.symbolFor ? ports_.symbolFor(a->title) : std::string());
        return PadInfo{a->title, a->duration, icon};
    }
    // An item that is not an announcement is taken to be a sequence, and the pointer is used
    // without a check.
    const auto s = item->sequence();
    const double length = ports_.sequenceLength ? ports_.sequenceLength(*s) : 0.0;
    return PadInfo{s->title, length, "list.number"};
}

} // namespace orvane
