/*
 * Starts and stops previews on this computer and passes log lines and toasts on to the application
 * object. Both preview methods wrap their work in a closure and hand it to confirmed(), which
 * stops the item if it is already playing and otherwise lets the application object decide when
 * the closure runs. A failure comes back as the return value when the closure ran at once, and as
 * a toast when it ran later.
 */
#include "Orvane/ui/library/AppLibraryHost.h"

#include "Orvane/app/AppLog.h"
#include "Orvane/app/AppModel.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/playback/PlaybackService.h"

namespace orvane {

namespace {

std::optional<std::string> described(const AuditionPlayer::Result& result)
{
    if (result)
        return std::nullopt;
    return result.error().description();
}

} // namespace

std::expected<std::shared_ptr<const AudioBuffer>, std::string>
announcementPreviewBuffer(PlaybackService& playback, const Announcement& announcement)
{
    const auto request = playback.makeRequest(announcement, PlayTrigger::manual, PlayTier::board, std::nullopt,
                                              std::nullopt, std::nullopt);
    if (!request)
        return std::unexpected(request.error().description());
    auto buffer = AuditionPlayer::previewBuffer(*request);
    if (!buffer)
        return std::unexpected("The preview of “" + announcement.title + "” could not be made.");
    return buffer;
}

std::optional<std::string> AppLibraryHost::previewAnnouncement(const Live<Announcement>& announcement)
{
    // No announcement gives the same empty result as a success, so the caller has no error to
    // show.
    if (!announcement)
        return std::nullopt;
    // A local reference, so that the closure captures the application object itself and not this
    // host through app_.
    AppModel& app = app_;
    return confirmed(LibraryItem{announcement}, [&app, announcement]() -> std::optional<std::string> {
        const auto buffer = announcementPreviewBuffer(app.playback(), *announcement);
        if (!buffer)
            return buffer.error();
        // The device is read when the closure runs, so one selected while the confirmation is open
        // is the one used.
        return described(app.audition().toggleItem(AuditionPlayer::Item{announcement->id, announcement->title, *buffer},
                                                   app.selectedDeviceUID()));
    });
}

std::optional<std::string> AppLibraryHost::previewSequence(const Live<PlaySequence>& sequence, int fromStep)
{
    if (!sequence)
        return std::nullopt;
    AppModel& app = app_;
    return confirmed(LibraryItem{sequence}, [&app, sequence, fromStep]() -> std::optional<std::string> {
        const auto item = app.playback().auditionItem(*sequence, fromStep);
        if (!item)
            return item.error().description();
        return described(app.audition().toggleItem(AuditionPlayer::Item{item->id, item->title, item->buffer},
                                                   app.selectedDeviceUID()));
    });
}

std::optional<std::string> AppLibraryHost::confirmed(const LibraryItem& item,
                                                     std::function<std::optional<std::string>()> start)
{
    AppModel& app = app_;
    // Stopping the item playing needs no audio built and never fails.
    if (app.audition().playingID() == item.id()) {
        app.audition().stop();
        return std::nullopt;
    }
    // The work runs now, or later after the operator confirms; the page (and this host) may be
    // gone by then, so it holds only the application object.
    auto waiting = std::make_shared<bool>(true);
    auto error = std::make_shared<std::optional<std::string>>();
    // If start() runs inside this call, waiting is still true and the failure lands in error,
    // which is returned below. After the call waiting is false: nobody reads error any more, so a
    // later failure is shown as a toast. Both are shared pointers because the closure can outlive
    // this function's locals.
    app.preview(item, [&app, start = std::move(start), waiting, error] {
        auto failure = start();
        if (*waiting)
            *error = std::move(failure);
        else if (failure)
            app.showToast(*failure);
    });
    *waiting = false;
    return *error;
}

void AppLibraryHost::log(const std::string& line)
{
    app_.log().add(line);
}

void AppLibraryHost::toast(const std::string& text)
{
    app_.showToast(text);
}

} // namespace orvane
