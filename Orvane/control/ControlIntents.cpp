/*
 * Maps a control intent to its trigger command and hands back the command's message as either the
 * value or the refusal. A play request is first looked up in the library, so it is refused here
 * when the item has gone. A fixed shortcut table supplies the launcher's quick actions, and its
 * command words also build the desktop entry text. No show state is kept here; it lives in the
 * model.
 */
#include "Orvane/control/ControlIntents.h"

#include "Orvane/model/store/LibraryStore.h"

namespace orvane {

namespace {

ActionResult answer(const TriggerResult& result)
{
    if (result.ok)
        return result.message;
    return std::unexpected(ActionRefused{result.message});
}

// Looks up the id at the time of the call and ignores the entity's title and isSequence.
// Announcements are tried first, then sequences; nullopt means neither has the id.
std::optional<LibraryItem> resolve(const LibraryItemEntity& entity, LibraryStore& store)
{
    if (auto a = store.announcementWithID(entity.id))
        return LibraryItem{a};
    if (auto s = store.sequenceWithID(entity.id))
        return LibraryItem{s};
    return std::nullopt;
}

} // namespace

ActionResult perform(const ControlIntent& intent, ControlModel& model)
{
    constexpr auto source = TriggerSource::shortcuts;
    // The final else takes GoToStandbyIntent. A new intent without its own branch would land there
    // too, and compiles only if it has a fitting code member.
    return std::visit(
        [&](const auto& i) -> ActionResult {
            using T = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<T, PlayQuickBoardButtonIntent>) {
                return answer(model.playQuickBoardButton(i.button, source));
            } else if constexpr (std::is_same_v<T, PlayAnnouncementIntent>) {
                const auto item = resolve(i.item, model.libraryStore());
                if (!item)
                    return std::unexpected(ActionRefused{i.item.title + " isn't in the Library any more."});
                return answer(model.playItemFromTrigger(*item, std::nullopt, source));
            } else if constexpr (std::is_same_v<T, StopAllIntent>) {
                return answer(model.stopAllFromTrigger(source));
            } else if constexpr (std::is_same_v<T, HoldScheduleIntent>) {
                return answer(model.setScheduleHeldFromTrigger(true, source));
            } else if constexpr (std::is_same_v<T, ResumeScheduleIntent>) {
                return answer(model.setScheduleHeldFromTrigger(false, source));
            } else if constexpr (std::is_same_v<T, GoLiveIntent>) {
                return answer(model.goLiveFromTrigger(source));
            } else {
                return answer(model.goToStandbyFromTrigger(i.code, source));
            }
        },
        intent);
}

const std::array<AppShortcut, 3>& appShortcuts()
{
    static const std::array<AppShortcut, 3> list{{
        {"Stop all in ", "Stop All", "stop.fill", "media-playback-stop", "stop-all"},
        {"Hold the schedule in ", "Hold Schedule", "pause.fill", "media-playback-pause", "hold"},
        {"Resume the schedule in ", "Resume Schedule", "play.fill", "media-playback-start", "resume"},
    }};
    return list;
}

std::string desktopEntryActions(const std::string& ctlPath)
{
    std::string actions = "Actions=";
    std::string groups;
    // For the command hold this adds "hold;" to the list and a group headed [Desktop Action hold],
    // so list and headers stay in step.
    for (const AppShortcut& s : appShortcuts()) {
        actions += std::string(s.command) + ";";
        groups += std::string("\n[Desktop Action ") + s.command + "]\nName=" + s.shortTitle + "\nIcon=" + s.iconName +
            "\nExec=" + ctlPath + " " + s.command + "\n";
    }
    return actions + "\n" + groups;
}

} // namespace orvane
