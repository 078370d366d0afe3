#pragma once
// The library page's host over the application object: previews on this computer through the
// application's audition player (the emergency-tone confirmation first, the request built by
// its playback service, checked against the PA device the engine has pinned), its operator
// log and its toasts. Main thread.

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/model/entities/LibraryItem.h"
#include "Orvane/ui/library/LibraryHost.h"

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace orvane {

class AppModel;
class PlaybackService;

class AppLibraryHost final : public LibraryHost {
public:
    explicit AppLibraryHost(AppModel& app) : app_(app) { }

    std::optional<std::string> previewAnnouncement(const Live<Announcement>& announcement) override;
    std::optional<std::string> previewSequence(const Live<PlaySequence>& sequence, int fromStep) override;
    void log(const std::string& line) override;
    void toast(const std::string& text) override;

private:
    // Runs the preview after the emergency-tone confirmation; a failure after a confirmation
    // (when no caller waits for it) becomes a toast.
    std::optional<std::string> confirmed(const LibraryItem& item, std::function<std::optional<std::string>()> start);

    AppModel& app_;
};

// The announcement as the PA would play it for an operator's play (chime, gap, announcement at
// house loudness) in one buffer; the operator's text when it cannot be built.
std::expected<std::shared_ptr<const AudioBuffer>, std::string>
announcementPreviewBuffer(PlaybackService& playback, const Announcement& announcement);

} // namespace orvane
