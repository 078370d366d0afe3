#pragma once
// One playable item of the library as the control surface lists it: an announcement or a
// sequence, by id, with the title it had when listed. Value type.

#include <QUuid>

#include <string>

namespace orvane {

struct LibraryItem;

struct LibraryItemEntity {
    static constexpr const char* kTypeDisplayName = "Announcement or Sequence";

    QUuid id;
    std::string title;
    bool isSequence = false;

    bool operator==(const LibraryItemEntity&) const = default;

    // "Sequence" or "Announcement".
    std::string subtitle() const { return isSequence ? "Sequence" : "Announcement"; }
    static LibraryItemEntity of(const LibraryItem& item);
};

} // namespace orvane
