/*
 * Picks which one of the main window's competing sheets and alerts is on show, and carries out
 * their answers. Change signals from the application and the root page lead to update(), which
 * keeps the current kind while it is still raised and otherwise takes the first raised one in
 * kOrder. The answer methods clear the source flag or request and leave current_ alone, so the
 * next presentation follows from the change signal.
 */
#include "Orvane/ui/main/WindowPresentations.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/main/RootPageModel.h"

#include <array>

namespace orvane {

namespace {

// Priority when nothing is on show, highest first. A kind missing from this list would never be
// picked, even if raised() handles it.
constexpr std::array<Presentation, 7> kOrder{Presentation::codeSheet,    Presentation::rearm,
                                             Presentation::replay,       Presentation::importSheet,
                                             Presentation::emergencyPIN, Presentation::emergencyPreview,
                                             Presentation::firstRun};

// The token of a flag raised by a plain Bool: the same while it stays raised.
const QUuid kFlag = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));

} // namespace

WindowPresentations::WindowPresentations(AppModel& app, RootPageModel& root, QObject* parent)
    : QObject(parent), app_(app), root_(root)
{
    connect(&root_, &RootPageModel::askingCodeChanged, this, &WindowPresentations::update);
    connect(&root_, &RootPageModel::showFirstRunChanged, this, &WindowPresentations::update);
    connect(&app_, &AppModel::offerRearmChanged, this, &WindowPresentations::update);
    connect(&app_, &AppModel::offerReplayChanged, this, &WindowPresentations::update);
    connect(&app_, &AppModel::pendingImportChanged, this, &WindowPresentations::update);
    connect(&app_, &AppModel::emergencyRequestChanged, this, &WindowPresentations::update);
    connect(&app_, &AppModel::emergencyPreviewChanged, this, &WindowPresentations::update);
    // Picks up whatever was already raised before the connections were made.
    update();
}

// Withdrawing the kind on show makes raised() return none for it, so update() moves on to the
// next. Its flag or request stays set at the source, so it can return once offered again.
void WindowPresentations::setOffered(Presentation kind, bool offered)
{
    if (offered)
        notOffered_.erase(kind);
    else
        notOffered_.insert(kind);
    update();
}

// Pairs the kind with a token for what raised it. Requests use their own id, so two in a row can
// be told apart; plain flags share kFlag.
std::optional<WindowPresentations::Raised> WindowPresentations::raised(Presentation kind) const
{
    if (notOffered_.contains(kind))
        return std::nullopt;
    switch (kind) {
    case Presentation::codeSheet:
        return root_.askingCode() ? std::optional(Raised{kind, kFlag}) : std::nullopt;
    case Presentation::rearm:
        return app_.offerRearm() ? std::optional(Raised{kind, kFlag}) : std::nullopt;
    case Presentation::replay:
        return app_.offerReplay() ? std::optional(Raised{kind, app_.offerReplay()->id}) : std::nullopt;
    case Presentation::importSheet:
        return app_.pendingImport() ? std::optional(Raised{kind, app_.pendingImport()->id}) : std::nullopt;
    case Presentation::emergencyPIN:
        return app_.emergencyRequest() ? std::optional(Raised{kind, app_.emergencyRequest()->id}) : std::nullopt;
    case Presentation::emergencyPreview:
        return app_.emergencyPreview() ? std::optional(Raised{kind, app_.emergencyPreview()->id}) : std::nullopt;
    case Presentation::firstRun:
        return root_.showFirstRun() ? std::optional(Raised{kind, kFlag}) : std::nullopt;
    }
    return std::nullopt;
}

void WindowPresentations::update()
{
    if (current_) {
        // A higher priority does not displace what is on show: if firstRun is up when codeSheet is
        // raised, firstRun stays until its flag is lowered or it is no longer offered.
        if (auto still = raised(*current_)) {
            // Same kind but another request, such as a second import replacing the first: the
            // signal tells listeners that the content changed.
            if (still->token != currentToken_) {
                currentToken_ = still->token;
                emit currentChanged();
            }
            return;
        }
    }
    std::optional<Raised> next;
    for (Presentation kind : kOrder)
        if ((next = raised(kind)))
            break;
    // Nothing was on show and nothing is now, so listeners are not told.
    if (!next && !current_)
        return;
    current_ = next ? std::optional(next->kind) : std::nullopt;
    currentToken_ = next ? next->token : QUuid();
    emit currentChanged();
}

// With the profile "Evening" and a stopped engine the text ends "(Evening) to resume the schedule
// once the PA device is connected."; the full stop comes last so that both forms end properly.
std::string WindowPresentations::rearmMessage(const std::string& profileName, bool engineRunning)
{
    std::string text = "This computer's sound settings have been restored. Go Live again with the same profile (" +
        profileName + ") to resume the schedule";
    if (!engineRunning)
        text += " once the PA device is connected";
    return text + ".";
}

std::string WindowPresentations::rearmMessage() const
{
    auto profile = app_.store().currentProfile();
    return rearmMessage(profile ? profile->name : std::string(), app_.engine().isRunning());
}

// These are the same three conditions that StatusHeaderModel::goLive() tests before going Live.
bool WindowPresentations::rearmEnabled() const
{
    return app_.engine().isRunning() && !app_.engine().deviceMissing() && !app_.goLiveBlock();
}

// The offer may already be cleared when the text is read; the title is then empty.
std::string WindowPresentations::replayMessage() const
{
    const auto& request = app_.offerReplay();
    return "Push-to-talk cut off \"" + (request ? request->title : std::string()) + "\".";
}

std::string WindowPresentations::previewMessage() const
{
    const auto& preview = app_.emergencyPreview();
    return "\"" + (preview ? preview->title : std::string()) +
        "\" starts with the Emergency Alert System attention tone. The preview plays on this computer's speakers, not "
        "the PA. If this computer's sound can reach a livestream or broadcast, don't play it.";
}

void WindowPresentations::answerRearm(bool goLive)
{
    // Lowered whatever the answer, which lets update() move on to the next presentation.
    app_.setOfferRearm(false);
    // A stale alert never takes a Live show to Standby.
    if (goLive && !app_.isLiveNow())
        app_.toggleLive("Operator");
}

void WindowPresentations::answerReplay(bool replay)
{
    // A copy, because clearing the offer empties what offerReplay() returns; the copy is then
    // moved into play().
    std::optional<PlayRequest> request = app_.offerReplay();
    app_.clearOfferReplay();
    if (replay && request)
        app_.engine().play(std::move(*request));
}

void WindowPresentations::answerPreview(bool play)
{
    std::optional<PendingPreview> preview = app_.emergencyPreview();
    // Cleared before run() is called, so a preview raised from inside run() is not wiped out
    // afterwards. The copy above keeps the callback alive, and an empty callback is skipped.
    app_.setEmergencyPreview(std::nullopt);
    if (play && preview && preview->run)
        preview->run();
}

void WindowPresentations::closeCodeSheet()
{
    root_.setAskingCode(false);
}

void WindowPresentations::closeImport()
{
    app_.setPendingImport(std::nullopt);
}

// Drops the request behind the emergencyPIN kind; a pending emergencyPreview is separate and stays
// raised.
void WindowPresentations::closeEmergency()
{
    app_.setEmergencyRequest(std::nullopt);
}

void WindowPresentations::completeFirstRun()
{
    root_.completeFirstRun();
}

} // namespace orvane
