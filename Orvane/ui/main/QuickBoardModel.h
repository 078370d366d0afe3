#pragma once
// The Quick Board's logic: nine buttons, each showing the library item that lies on its slot
// (LibraryStore::itemOnSlot, the one a press plays). A press plays or stops it through the
// playback service and leaves a notice when it did not start at once; an emergency-tone item
// raises the Emergency PIN request instead; in edit mode, or on an empty button, a press opens
// the button's assign sheet. Assigning and clearing keep one holder per slot. Main thread.

#include "Orvane/base/Clock.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/LibraryItem.h"
#include "Orvane/playback/EmergencyRequest.h"
#include "Orvane/playback/PlaybackService.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class AppModel;
class LibraryStore;

inline constexpr std::int64_t kBoardSlots = 9;

// What a filled slot shows.
struct PadInfo {
    std::string title;
    double duration = 0; // seconds
    std::string icon;
    bool operator==(const PadInfo&) const = default;
};

// What the engine says of one slot at a redraw.
struct PadPlayState {
    bool playing = false;
    bool queued = false;
    // Set when a sequence from this slot runs in the main program.
    std::optional<PAEngine::SequenceProgress> sequence;
    // Seconds into the slot's announcement; none or negative counts as 0.
    std::optional<double> position;

    static PadPlayState read(const PAEngine& engine, std::int64_t slot, TimePoint now);
};

// The pad as drawn: none title for an empty slot.
struct PadFace {
    std::optional<std::string> title;
    std::string icon;
    std::size_t colorIndex = 0; // into the kit's pad palette
    bool playing = false;
    double progress = 0;
    std::string subtitle;
    bool operator==(const PadFace&) const = default;
};

// `shortcut` is the pad's keyboard shortcut as texts name it ("Ctrl+7"), the idle status.
PadFace padFace(std::int64_t slot, const std::optional<PadInfo>& info, const PadPlayState& play, bool editing,
                const std::string& shortcut);

// One row of the assign sheet's list.
struct AssignRow {
    LibraryItem item;
    std::string title;
    std::optional<std::int64_t> onSlot; // "on 3"
    std::string detail;                 // "0:42" or "3 steps"
};
struct AssignList {
    std::vector<AssignRow> announcements;
    std::vector<AssignRow> sequences; // shown under "Sequences" only when not empty
};
// Items whose title contains the search, ignoring case; each list sorted by title.
AssignList assignList(LibraryStore& store, std::string_view search);

class QuickBoardModel : public QObject {
    Q_OBJECT
public:
    struct Ports {
        LibraryStore& store;
        std::function<BoardPressResult(std::int64_t slot)> pressBoardButton;
        std::function<bool()> deviceMissing;
        std::function<void(EmergencyRequest)> raiseEmergency;
        // The keyword symbol of an announcement's title.
        std::function<std::string(std::string_view title)> symbolFor;
        // The total play length of a sequence.
        std::function<double(const PlaySequence&)> sequenceLength;
        // The volunteer lock is locked: the board plays but cannot be changed. Unset: never.
        std::function<bool()> locked;
        // A PA device has been chosen (it may be missing now). Unset: always.
        std::function<bool()> deviceChosen;
        // Why the last press could not be played before it reached the engine (a missing
        // file, a zone gone), as the playback service said. Unset: never known.
        std::function<std::optional<std::string>()> lastFailure;
        // The outputs that can feed the PA (uid and name) and choosing one as the PA device,
        // for the offer made when a press finds none chosen. Unset: no offer.
        std::function<std::vector<std::pair<std::string, std::string>>()> paDevices;
        std::function<void(const std::string& uid)> choosePADevice;
    };

    // Follows every save of the store: the pads always show what lies on each slot now.
    explicit QuickBoardModel(Ports ports, QObject* parent = nullptr);
    ~QuickBoardModel() override;
    // Ports over the application object and its playback service; a null service answers
    // every press with `refused`.
    static Ports portsFor(AppModel& app, PlaybackService* playback,
                          std::function<std::string(std::string_view)> symbolFor);

    bool editing() const { return editing_; }
    // Refused while locked.
    void setEditing(bool on);
    bool locked() const { return ports_.locked && ports_.locked(); }
    // The lock engaged: edit mode and an open assign sheet end.
    void lockChanged();
    const std::optional<std::int64_t>& assigningSlot() const { return assigningSlot_; }
    const std::optional<std::string>& notice() const { return notice_; }

    // A pad's click or shortcut; a key auto-repeat does nothing.
    void press(std::int64_t slot, bool autoRepeat = false);
    void play(std::int64_t slot);
    // The assign sheet's pick: the slot's holders lose it, the picked item takes it; saves and
    // closes the sheet. None clears the slot. Assigning, clearing and reassigning do nothing
    // while locked.
    void assign(const std::optional<LibraryItem>& item, std::int64_t slot);
    // "Clear Button": every item on the slot loses it; saves. A playing request carries on.
    void clear(std::int64_t slot);
    void reassign(std::int64_t slot);
    void closeSheet();

    std::optional<LibraryItem> itemOn(std::int64_t slot);
    std::optional<PadInfo> padInfo(std::int64_t slot);

    static std::string noticeFor(BoardPressResult result, bool deviceMissing);

    // A press that found no PA device chosen offers to choose one right there: the pad that
    // waits for it, and the devices to choose from.
    const std::optional<std::int64_t>& deviceOffer() const { return deviceOffer_; }
    std::vector<std::pair<std::string, std::string>> paDevices() const;
    // Makes the device the PA device and plays the waiting pad; none: the offer is declined.
    void answerDeviceOffer(const std::optional<std::string>& uid);

signals:
    void changed();

private:
    void setAssigning(std::optional<std::int64_t> slot);
    void setNotice(std::optional<std::string> notice);
    void clearHolders(std::int64_t slot);

    Ports ports_;
    std::uint64_t saveObserver_ = 0;
    bool editing_ = false;
    std::optional<std::int64_t> assigningSlot_;
    std::optional<std::int64_t> deviceOffer_;
    std::optional<std::string> notice_;
};

} // namespace orvane
