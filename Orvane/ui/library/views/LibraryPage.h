#pragma once
// The Library page as the main window shows it: the library workspace over the application
// object's store, previews through its playback service and audition player, the chime pickers
// over its chimes, the operator commands on an announcement, and the record and generate sheets
// over the microphone and the speech generator the shell hands in. Main thread.

#include <QWidget>

#include <functional>
#include <memory>

namespace orvane {

class AppModel;
class AudioHardware;
class AudioRecorder;
class LibraryView;
class LibraryWorkspace;
class PageRegistry;
class SpeechGenerator;
class UndoManager;
struct Announcement;

// What the shell adds to the application object; every member may be empty, and what needs
// it is then left out. All outlive the pages.
struct LibraryPageExtras {
    AudioHardware* hardware = nullptr;   // the input line of the record sheet
    AudioRecorder* microphone = nullptr; // Add ▸ Record…
    SpeechGenerator* speech = nullptr;   // Add ▸ Generate from Text… and the regenerate section
    std::function<void(const Announcement&)> replaceAudio;
    std::function<void(const Announcement&)> showFile;
    std::function<void(const Announcement&)> exportAudio;
    std::function<void()> betterVoices; // the help on voices
};

class LibraryPage : public QWidget {
    Q_OBJECT
public:
    using Extras = LibraryPageExtras;

    // `undo` (optional) outlives the page.
    LibraryPage(AppModel& app, UndoManager* undo, const Extras& extras = {}, QWidget* parent = nullptr);
    ~LibraryPage() override;

    LibraryView& view();
    LibraryWorkspace& workspace() { return *workspace_; }

private:
    struct Models;
    std::unique_ptr<Models> models_;
    LibraryWorkspace* workspace_ = nullptr;
};

// Registers the Library page of the main window: each switch makes it afresh over the
// application object. `app`, `undo` (optional) and the extras outlive the registry.
void addLibraryPage(PageRegistry& pages, AppModel& app, UndoManager* undo = nullptr, LibraryPage::Extras extras = {});

} // namespace orvane
