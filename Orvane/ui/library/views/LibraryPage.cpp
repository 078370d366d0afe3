/*
 * Wires the library workspace to the application. The constructor first builds the page models,
 * then fills a table of callbacks from the application object and the extras, and hands both to
 * the workspace. Callbacks on one item carry just its id and look it up in the store when they
 * run, so an id that has gone from the store is skipped. A command or sheet whose extra is absent
 * stays an empty function. The models must exist before the workspace and outlast it, which fixes
 * the order in both constructor and destructor.
 */
#include "Orvane/ui/library/views/LibraryPage.h"

#include "Orvane/app/AppModel.h"
#include "Orvane/content/LibraryImports.h"
#include "Orvane/content/Recorder.h"
#include "Orvane/content/SpeechGenerator.h"
#include "Orvane/content/TemporaryFiles.h"
#include "Orvane/devices/AudioDevice.h"
#include "Orvane/engine/AuditionPlayer.h"
#include "Orvane/engine/PAEngine.h"
#include "Orvane/model/entities/LibraryItem.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/platform/AudioHardware.h"
#include "Orvane/ui/kit/Segments.h"
#include "Orvane/ui/library/AppLibraryHost.h"
#include "Orvane/ui/library/GenerateSheetModel.h"
#include "Orvane/ui/library/LibraryPageModel.h"
#include "Orvane/ui/library/RecordSheetModel.h"
#include "Orvane/ui/library/RegenerateModel.h"
#include "Orvane/ui/library/views/AppChimeSource.h"
#include "Orvane/ui/library/views/LibrarySheets.h"
#include "Orvane/ui/library/views/LibraryWorkspace.h"
#include "Orvane/ui/main/views/PageRegistry.h"

#include <QVBoxLayout>

namespace orvane {

namespace {

// The system's default input's name; none without one.
std::optional<std::string> defaultInputName(AudioHardware* hardware)
{
    if (!hardware)
        return std::nullopt;
    const auto device = hardware->defaultDevice(DefaultDeviceRole::input);
    // No answer and the explicit "no device" value both count as having no input.
    if (!device || *device == kAudioNoDevice)
        return std::nullopt;
    const auto record = AudioDevice::read(*hardware, *device);
    return record ? std::optional(record->name) : std::nullopt;
}

// Runs `command` with the announcement of the id, when both are there.
std::function<void(const QUuid&)> onAnnouncement(AppModel& app, std::function<void(const Announcement&)> command)
{
    // A missing command gives an empty function, not a wrapper that does nothing, so whoever
    // receives the callback can test whether the command exists.
    if (!command)
        return {};
    return [&app, command = std::move(command)](const QUuid& id) {
        if (const auto a = app.store().announcementWithID(id))
            command(*a);
    };
}

} // namespace

// The declaration order matters: `page` is constructed with `host`, so `host` has to come first.
// Destruction runs in reverse, so `page` goes before `host`.
struct LibraryPage::Models {
    Models(AppModel& app, UndoManager* undo)
        : host(app), page(app.store(), app.defaults(), host, undo, app.imports()), chimes(app)
    {
    }
    AppLibraryHost host;
    LibraryPageModel page;
    AppChimeSource chimes;
};

LibraryPage::LibraryPage(AppModel& app, UndoManager* undo, const Extras& extras, QWidget* parent)
    : QWidget(parent), models_(std::make_unique<Models>(app, undo))
{
    const ImportPipeline::Environment environment{nullptr, &app.clock()};
    // Plays a file on this computer, never on the PA; the refusal's or failure's text.
    auto previewFile = [&app](const std::filesystem::path& file) -> std::optional<std::string> {
        const auto played = app.audition().toggleFile(file, QUuid::createUuid(), app.engine().pinnedDeviceUID());
        // The result is turned round: no value means that playback was accepted, a value is the
        // text to show.
        return played ? std::nullopt : std::optional(played.error().description());
    };

    LibraryServices services;
    services.chimes = &models_->chimes;
    services.engineRunning = [&app] { return app.engine().isRunning(); };
    services.playOnPA = [&app](const QUuid& id) {
        if (const auto a = app.store().announcementWithID(id))
            app.play(LibraryItem{a});
    };
    services.playSequenceOnPA = [&app](const QUuid& id) {
        if (const auto s = app.store().sequenceWithID(id))
            app.play(LibraryItem{s});
    };
    services.replaceAudio = onAnnouncement(app, extras.replaceAudio);
    services.showFile = onAnnouncement(app, extras.showFile);
    services.exportAudio = onAnnouncement(app, extras.exportAudio);
    services.chooseAudioFiles = [](QWidget* parent) { return chooseAudioFilesDialog(parent); };
    // Without a speech generator both `regenerate` and `generateSheet` stay empty.
    if (auto* speech = extras.speech) {
        auto generate = [speech](const GenerationRecipe& recipe, SpeechGenerator::RecipeDone done) {
            speech->generateFromRecipe(recipe, std::move(done));
        };
        services.regenerate = [&app, speech, generate, previewFile, environment](const Announcement& a) {
            return std::make_unique<RegenerateModel>(app.store(), a, generate, previewFile, speech->voices(),
                                                     environment);
        };
        // `extras` is a reference that need not outlive the constructor, while this callback runs
        // later, so `betterVoices` is copied into it. `this` is captured to reach the host and the
        // chimes in `models_`.
        services.generateSheet = [this, &app, speech, generate, previewFile, environment,
                                  betterVoices = extras.betterVoices](QWidget* parent) -> QDialog* {
            auto model = std::make_unique<GenerateSheetModel>(app.store(), models_->host, generate, previewFile,
                                                              speech->voices(), "System voice", environment);
            return new GenerateSheet(std::move(model), app.defaults(), &models_->chimes, betterVoices, parent);
        };
    }
    if (auto* microphone = extras.microphone) {
        services.recordSheet = [this, &app, microphone, hardware = extras.hardware, previewFile,
                                environment](QWidget* parent) -> QDialog* {
            const auto temporary = userTemporaryFolder();
            // The sheet takes ownership of the recorder, then calls the factory with a reference
            // to it, because the model can't be made before its recorder. Both use the same
            // temporary folder.
            return new RecordSheet(
                std::make_unique<Recorder>(app.executor(), *microphone, temporary),
                [&app, hardware, previewFile, environment, temporary](Recorder& recorder) {
                    return std::make_unique<RecordSheetModel>(
                        app.store(), recorder, [hardware] { return defaultInputName(hardware); }, previewFile,
                        temporary, environment);
                },
                &models_->chimes, parent);
        };
    }

    styleIndicators(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    workspace_ = new LibraryWorkspace(models_->page, std::move(services), this);
    layout->addWidget(workspace_);
}

// As a child widget the workspace would otherwise be deleted by QWidget's destructor, which runs
// after `models_` has been destroyed. Deleting it here also takes it off the child list, so it
// isn't deleted twice.
LibraryPage::~LibraryPage()
{
    delete workspace_; // before the models it draws from
}

LibraryView& LibraryPage::view()
{
    return workspace_->view();
}

void addLibraryPage(PageRegistry& pages, AppModel& app, UndoManager* undo, LibraryPage::Extras extras)
{
    // The factory keeps its own copy of the extras, but just a reference to `app` and the bare
    // `undo` pointer.
    pages.add(SidebarItem::library,
              [&app, undo, extras](QWidget* parent) -> QWidget* { return new LibraryPage(app, undo, extras, parent); });
}

} // namespace orvane
