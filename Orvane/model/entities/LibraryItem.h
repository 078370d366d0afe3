#pragma once
// The playable item of the library: an announcement or a sequence, identified by its id.

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/store/ModelContext.h"

#include <variant>

namespace orvane {

struct LibraryItem {
    std::variant<Live<Announcement>, Live<PlaySequence>> held;

    bool isAnnouncement() const { return held.index() == 0; }
    Live<Announcement> announcement() const { return isAnnouncement() ? std::get<0>(held) : nullptr; }
    Live<PlaySequence> sequence() const { return isAnnouncement() ? nullptr : std::get<1>(held); }

    QUuid id() const;
    const std::string& title() const;
    // Sets or clears the held entity's slot as an observed change; the caller saves and keeps
    // one item per slot.
    void setQuickBoardSlot(ModelContext& context, std::optional<std::int64_t> slot) const;

    // Same stored row.
    bool operator==(const LibraryItem& other) const { return held == other.held; }
};

} // namespace orvane
