/*
 * Answers the remote controller from live application state: nothing is cached here, so each
 * status or board call reads the engine, scheduler and store afresh. Button presses go through
 * playButton(), or through playEmergencyButton() once a PIN is at hand, and come back as an empty
 * Refusal on success or a text for the phone. Going Live or to Standby is a toggle whose result is
 * read back through isLive(). Paired phones are looked up by public key when they connect and by
 * row id afterwards.
 */
#include "Orvane/control/AppRemoteModel.h"

#include "CairnWire/RemoteCrypto.h"
#include "Orvane/app/AppModel.h"
#include "Orvane/control/RemoteController.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/DerivedProperties.h"
#include "Orvane/model/entities/OutputProfile.h"
#include "Orvane/model/entities/PairedRemote.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/store/EmergencyTone.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/playback/PlaybackService.h"
#include "Orvane/playback/Scheduler.h"
#include "Orvane/playback/TriggerCommands.h"
#include "Orvane/playlogic/SequenceLength.h"

#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace orvane::control {

namespace {

// Null stands for no chime, so a caller can tell silence from a chime's display name.
std::optional<std::string> chimeName(const ChimeChoice& chime)
{
    if (std::holds_alternative<ChimeChoice::None>(chime.value))
        return std::nullopt;
    return chime.displayName();
}

// The lengths are compared first, which keeps std::equal inside the stored bytes and stops a key
// that is only a prefix from matching.
bool sameKey(const QByteArray& stored, std::span<const std::uint8_t> key)
{
    return std::size_t(stored.size()) == key.size() &&
        std::equal(key.begin(), key.end(), reinterpret_cast<const std::uint8_t*>(stored.constData()));
}

} // namespace

AppRemoteModel::AppRemoteModel(AppModel& app, Calendar calendar, std::string hostName)
    : app_(app), calendar_(std::move(calendar)), hostName_(hostName.empty() ? localHostName() : std::move(hostName))
{
}

std::string AppRemoteModel::localHostName(const std::filesystem::path& machineInfo)
{
    std::ifstream in(machineInfo);
    // A file that can't be opened yields no lines and an empty value is passed over, so both end
    // at the system host name below. The key must stand at the very start of the line.
    for (std::string line; std::getline(in, line);) {
        constexpr std::string_view key = "PRETTY_HOSTNAME=";
        if (!line.starts_with(key))
            continue;
        std::string value = line.substr(key.size());
        // A shell-style value: quoted, with backslash escapes inside.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            const bool escapes = value.front() == '"';
            std::string plain;
            for (std::size_t i = 1; i + 1 < value.size(); ++i) {
                // Only double quotes honour backslashes. For "Hall \"A\"" the outer quotes are
                // dropped and each backslash is skipped in favour of the character after it,
                // giving Hall "A". The bound keeps a backslash that is the last inner character
                // instead of stepping onto the closing quote.
                if (escapes && value[i] == '\\' && i + 2 < value.size())
                    ++i;
                plain += value[i];
            }
            value = std::move(plain);
        }
        if (!value.empty())
            return value;
    }
    return QSysInfo::machineHostName().toStdString();
}

// Live means that the isolation controller is armed; setLive() uses this both to decide whether to
// toggle and to check the result.
bool AppRemoteModel::isLive() const
{
    return app_.isolation().isArmed();
}

RemoteModel::StatusSnapshot AppRemoteModel::statusSnapshot()
{
    auto& engine = app_.engine();
    StatusSnapshot s;
    s.armed = app_.isolation().isArmed();
    s.held = app_.scheduler().isHeld();
    s.deviceMissing = engine.deviceMissing();
    if (const auto& playing = engine.nowPlaying())
        s.nowPlayingTitle = playing->title;
    // Only the front zone job is reported, however many are running; with none the title stays
    // unset.
    if (!engine.zoneJobs().empty())
        s.firstZoneJobTitle = engine.zoneJobs().front().request.title;
    if (const auto& next = app_.scheduler().nextFire())
        s.nextFire = NextCue{next->title, next->at};
    // A margin that is not a number is no margin (and would compare unequal to itself).
    if (const auto margin = engine.phoneMarginDB(); margin && std::isfinite(*margin))
        s.phoneMarginDB = margin;
    if (const auto& p = engine.sequenceProgress())
        s.sequenceProgress = SequenceProgress{p->step, p->count, p->title, p->waitingForGo, p->remaining};
    s.standbyNeedsCode = app_.volunteer().hasCode();
    return s;
}

RemoteModel::AnnouncementSlot AppRemoteModel::announcementSlot(std::int64_t slot, const LibraryItem& item)
{
    auto& store = app_.store();
    auto& playback = app_.playback();
    const auto& a = *item.announcement();
    // Stays empty when the announcement has no override, which lets zoneChimes() tell an explicit
    // choice from the profile's fallback.
    std::optional<ChimeChoice> own;
    if (a.chimeOverrideRaw)
        own = ChimeChoice::parse(*a.chimeOverrideRaw);
    const ChimeChoice fallback = ChimeChoice::parse(store.currentProfile()->chimeRaw);
    // The zones callback may be unset, which counts as having no active zones.
    const auto current = playback.zones ? playback.zones() : std::vector<ActiveZone>{};
    // The route is asked for with this slot, so the chimes shown are those of the zones this
    // button reaches, not of every active zone.
    const auto reached = ActiveZone::zonesInRoute(playback.zoneRoute(std::nullopt, slot), current);
    const ChimePlan plan = zoneChimes(own, fallback, reached);

    AnnouncementSlot out{a.title, a.duration, {}};
    // A chime of None still adds an entry, a null one, so a silent zone keeps its place in the
    // list. The channels of each zone are not passed on.
    if (plan.single)
        out.zoneChimes.push_back(chimeName(*plan.single));
    for (const auto& [channels, chime] : plan.perZone)
        out.zoneChimes.push_back(chimeName(chime));
    return out;
}

std::vector<RemoteModel::BoardSlot> AppRemoteModel::boardSlots()
{
    auto& store = app_.store();
    std::vector<BoardSlot> inUse;
    // Empty buttons are left out, so a position in the result is not a slot number. With only
    // buttons 2 and 5 filled, the result has two entries, carrying slots 2 and 5.
    for (std::int64_t slot = 1; slot <= 9; ++slot) {
        const auto item = store.itemOnSlot(slot);
        if (!item)
            continue;
        if (item->isAnnouncement()) {
            inUse.push_back({slot, announcementSlot(slot, *item)});
            continue;
        }
        // Whatever is not an announcement is taken to be a sequence, so a third kind of item would
        // need its own branch before this dereference.
        const auto& sequence = *item->sequence();
        inUse.push_back({slot,
                         SequenceSlot{sequence.title, sequenceLength(sequence, store),
                                      std::int64_t(steps(sequence).size()), usesEmergencyTone(sequence, store)}});
    }
    return inUse;
}

Refusal AppRemoteModel::playButton(std::int64_t slot)
{
    auto& engine = app_.engine();
    // A second press stops the button. This comes before the library lookup, so a sounding button
    // can be stopped even when its item has since left the slot.
    if (const auto playing = engine.playingRequest(slot)) {
        engine.stopRequest(playing->id);
        return std::nullopt;
    }
    const auto item = app_.store().itemOnSlot(slot);
    if (!item)
        return RemoteTexts::buttonEmpty(slot);
    // An emergency tone is not started from here: the attempt is handed to blockEmergency() and
    // the phone is told that a PIN is needed, which it then sends through playEmergencyButton().
    if (isEmergencyToneItem(*item, app_.store())) {
        app_.playback().blockEmergency(*item, PlayTrigger::remote, std::nullopt, slot);
        return RemoteTexts::needsEmergencyPin;
    }
    const auto decision =
        app_.playback().play(*item, PlayTrigger::remote, PlayTier::board, std::nullopt, slot, std::nullopt, false);
    if (!decision)
        return RemoteTexts::couldNotPlay;
    return std::nullopt;
}

Refusal AppRemoteModel::playEmergencyButton(std::int64_t slot, const std::string& pin)
{
    const auto item = app_.store().itemOnSlot(slot);
    if (!item)
        return RemoteTexts::buttonEmpty(slot);
    // The slot may hold an ordinary item by the time the PIN arrives. It then acts as a plain
    // press, including the stop on a second press, and the PIN is ignored.
    if (!isEmergencyToneItem(*item, app_.store()))
        return playButton(slot);
    // The request gets a fresh id and carries the slot, so the PIN check has the item, its trigger
    // and its button together.
    const auto result =
        app_.submitEmergencyPIN(EmergencyRequest{QUuid::createUuid(), *item, PlayTrigger::remote, slot}, pin);
    switch (result.kind) {
    case EmergencyPIN::Result::Kind::ok:
        return std::nullopt;
    case EmergencyPIN::Result::Kind::wrong:
        return RemoteTexts::wrongEmergencyPin;
    case EmergencyPIN::Result::Kind::notSet:
        return RemoteTexts::noEmergencyPin;
    case EmergencyPIN::Result::Kind::locked:
        // The locked case leaves the switch for the return below, which needs the lock's end time.
        break;
    }
    // Falls back to the current time when the result carries no end, so the text always has a time
    // to show.
    return RemoteTexts::emergencyLocked(calendar_.shortTimeText(result.lockedUntil.value_or(app_.clock().now())));
}

void AppRemoteModel::stopAll()
{
    app_.stopEverything();
}

void AppRemoteModel::setHold(bool held)
{
    app_.scheduler().setHeld(held);
}

bool AppRemoteModel::go()
{
    return app_.engine().go();
}

bool AppRemoteModel::nextStep()
{
    return app_.engine().nextStep();
}

SetLiveOutcome AppRemoteModel::setLive(bool live, const std::optional<std::string>& code, const std::string& source)
{
    if (live) {
        if (isLive())
            return SetLiveOutcome::ok();
        // toggleLive() is given no target state, so it must run only when the state differs from
        // the wanted one; called while already Live it would head for Standby.
        app_.toggleLive(source);
        if (isLive())
            return SetLiveOutcome::ok();
        return SetLiveOutcome::failed(RemoteTexts::couldNotGoLive(app_.lastErrorText()));
    }
    if (!isLive())
        return SetLiveOutcome::ok();
    auto& volunteer = app_.volunteer();
    // The code guards only the way to Standby, and only when one is set. With a code set, a
    // missing one and a wrong one both end here: the refusal is logged under the caller's source
    // and the system stays Live.
    if (volunteer.hasCode() && !(code && volunteer.verify(*code))) {
        app_.store().logSystemEvent("Go to Standby refused", SystemEventOutcome::failed, source,
                                    "The setup code was missing or wrong");
        return SetLiveOutcome::wrongCode();
    }
    app_.toggleLive(source);
    // Still being Live after the toggle is the only sign of failure used here.
    if (isLive())
        return SetLiveOutcome::failed(RemoteTexts::couldNotGoToStandby);
    return SetLiveOutcome::ok();
}

void AppRemoteModel::operatorLog(const std::string& text)
{
    app_.log().add(text);
}

void AppRemoteModel::systemEvent(const std::string& title, bool ok, const std::string& source,
                                 const std::string& detail)
{
    app_.store().logSystemEvent(title, ok ? SystemEventOutcome::ok : SystemEventOutcome::failed, source, detail);
}

std::optional<PairedRemoteRef> AppRemoteModel::findPairedRemote(std::span<const std::uint8_t> publicKey)
{
    // A failed fetch gives the same answer as an unknown key, so the phone counts as not paired.
    const auto rows = app_.store().context().fetch<PairedRemote>();
    if (!rows)
        return std::nullopt;
    for (const auto& row : *rows)
        if (sameKey(row->publicKey, publicKey))
            return PairedRemoteRef{row->id, row->name};
    return std::nullopt;
}

QUuid AppRemoteModel::addPairedRemote(const std::string& name, std::span<const std::uint8_t> publicKey)
{
    auto& store = app_.store();
    // QByteArray copies the bytes, so the caller's span need not outlive the call.
    const QByteArray key(reinterpret_cast<const char*>(publicKey.data()), qsizetype(publicKey.size()));
    const auto row = store.context().insert(PairedRemote::make(name, key, app_.clock().now()));
    store.save();
    return row->id;
}

void AppRemoteModel::markRemoteSeen(const QUuid& id)
{
    auto& store = app_.store();
    // An unknown id or a failed fetch changes no row, yet the save below still runs.
    if (const auto rows = store.context().fetch<PairedRemote>()) {
        const auto found = std::ranges::find_if(*rows, [&](const auto& row) { return row->id == id; });
        if (found != rows->end())
            store.context().modify(*found, [now = app_.clock().now()](PairedRemote& r) { r.lastSeenAt = now; });
    }
    store.save();
}

bool AppRemoteModel::removePairedRemote(const QUuid& id)
{
    auto& store = app_.store();
    const auto rows = store.context().fetch<PairedRemote>();
    if (!rows)
        return false;
    // An unknown id returns before anything is logged or saved.
    const auto found = std::ranges::find_if(*rows, [&](const auto& row) { return row->id == id; });
    if (found == rows->end())
        return false;
    const auto row = *found;
    // This refers into the row, so the log entry with its name and fingerprint has to be written
    // before the row is removed. The single save afterwards covers both the entry and the removal.
    const auto& key = row->publicKey;
    store.logSystemEvent("Remote removed: " + row->name, SystemEventOutcome::ok, "Operator",
                         cairnwire::RemoteCrypto::fingerprint(
                             {reinterpret_cast<const std::uint8_t*>(key.constData()), std::size_t(key.size())}));
    store.context().remove(row);
    store.save();
    return true;
}

} // namespace orvane::control
