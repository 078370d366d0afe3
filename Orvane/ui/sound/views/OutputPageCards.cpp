/*
 * Makes the cards that the output settings pages place in their frame, handing each one what it
 * needs from the shared page context. Cards that report something are wired up here: help requests
 * go to the help book, and the isolation card's messages go to the page model, whose owner shows
 * them. The two cards that need a chime source come back as nullptr without one.
 */
#include "Orvane/ui/sound/views/OutputPageCards.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/devices/IsolationController.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/kit/HelpBook.h"
#include "Orvane/ui/sound/SoundPageModel.h"
#include "Orvane/ui/sound/views/ChimeGapCard.h"
#include "Orvane/ui/sound/views/IsolationCard.h"
#include "Orvane/ui/sound/views/SpeakerDetailsCard.h"
#include "Orvane/ui/sound/views/SpeakersCard.h"
#include "Orvane/ui/sound/views/ZoneSoundCard.h"

namespace orvane {

QWidget* makeSpeakersCard(OutputPageContext& context)
{
    auto* card =
        new SpeakersCard(context.app, nullptr, context.notListed ? context.notListed() : nullptr, context.openSettings);
    // The card is both sender and context, so the connection ends with it.
    QObject::connect(card, &SpeakersCard::helpRequested, card,
                     [](const QString& anchor) { HelpBook::shared().open(anchor.toStdString()); });
    return card;
}

QWidget* makeDetailsCard(OutputPageContext& context)
{
    return new SpeakerDetailsCard(context.app);
}

QWidget* makeIsolationCard(OutputPageContext& context)
{
    // A copy, so the context keeps its own function when this one is moved into the model.
    auto install = context.installShortcuts;
    if (!install)
        install = [](const std::filesystem::path&) -> std::expected<void, FocusShortcutInstaller::InstallError> {
            return std::unexpected(FocusShortcutInstaller::InstallError{
                FocusShortcutInstaller::InstallError::Kind::signFailed, "the shortcuts tool isn't on this computer"});
        };
    auto* card = new IsolationCard(std::make_unique<IsolationPageModel>(
        context.app.isolation(), context.app.executor(), context.app.store().baseURL(), std::move(install)));
    // The handler keeps a pointer to the page model, which therefore has to outlive the card; the
    // settings view deletes its cards first for this reason.
    SoundPageModel* page = &context.page;
    QObject::connect(card, &IsolationCard::message, card,
                     [page](const QString& text) { page->setMessage(text.toStdString()); });
    return card;
}

QWidget* makeChimeGapCard(OutputPageContext& context)
{
    return context.chimes ? new ChimeGapCard(context.app, *context.chimes) : nullptr;
}

QWidget* makeZoneSoundCard(OutputPageContext& context)
{
    return context.chimes ? new ZoneSoundCard(context.app, *context.chimes) : nullptr;
}

} // namespace orvane
