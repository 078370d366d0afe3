#pragma once
// What the library page models need of the application object, as the least interface: the
// preview on this computer (emergency confirmation, play request, audition player), the
// operator log and the toasts. The application object implements it; tests use a fake.
// Main thread.

#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/PlaySequence.h"
#include "Orvane/model/store/ModelContext.h"

#include <optional>
#include <string>

namespace orvane {

class LibraryHost {
public:
    virtual ~LibraryHost() = default;
    // Toggles the preview of the announcement; the error's description when the request
    // cannot be built or the player refuses.
    virtual std::optional<std::string> previewAnnouncement(const Live<Announcement>& announcement) = 0;
    // Toggles the preview of the sequence from a step; the error's description on failure.
    virtual std::optional<std::string> previewSequence(const Live<PlaySequence>& sequence, int fromStep) = 0;
    // One line of the operator log.
    virtual void log(const std::string& line) = 0;
    // A short message of the application object (5 s).
    virtual void toast(const std::string& text) = 0;
};

} // namespace orvane
