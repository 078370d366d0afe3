#pragma once
// The library page's inspector of one sequence: its title-and-notes draft, chime, length, its
// steps (each in a step editor) and the preview and play keys. Every step edit writes the whole
// step list and saves at once. Main thread.

#include "Orvane/ui/library/SequenceEditing.h"
#include "Orvane/ui/library/TitleNotesDraft.h"
#include "Orvane/ui/library/views/DraftInspector.h"

#include <QUuid>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace orvane {

class ChimePicker;
class ChimeSource;
class LibraryStore;
class StepEditor;
struct PlaySequence;

// What the sequence inspector needs of its page; every member may be empty, and what needs it
// is then left out.
struct SequenceActions {
    ChimeSource* chimes = nullptr; // the chime picker, and the playing id the preview follows
    // Toggles the preview on this computer from a step; the failure's text.
    std::function<std::optional<std::string>(const QUuid& sequenceID, int fromStep)> preview;
    std::function<bool()> engineRunning;
    std::function<void(const QUuid& sequenceID)> playOnPA;
    std::function<void()> duplicate;
    // Asks before a play on the PA: title, message, the accepting button and what it runs.
    std::function<void(const QString& title, const QString& message, const QString& accept,
                       std::function<void()> onAccept)>
        confirm;
};

// One sequence: the title-and-notes draft ("Save", "Cancel", Escape, applied when the inspector
// goes away while the sequence exists), "Duplicate", the chime before step 1, the length, its
// steps (dragged to reorder, each edited or removed, "Add Step"), the preview, "Play on PA…"
// and the preview's error. The steps are rebuilt after every save of the store.
class SequenceInspector : public DraftInspector {
    Q_OBJECT
public:
    SequenceInspector(LibraryStore& store, const QUuid& sequenceID, SequenceActions actions = {},
                      QWidget* parent = nullptr);
    ~SequenceInspector() override;
    void reload();
    // Applies a savable draft while the sequence exists (the inspector's going away does too).
    void leave();
    QToolButton* addButton() const { return add_; }
    std::vector<StepEditor*> stepEditors() const;
    QListWidget* stepList() const { return steps_; }
    QString lengthText() const;
    QPushButton* previewButton() const { return preview_; }
    QPushButton* playButton() const { return play_; }
    QLabel* errorRow() const { return error_; }
    ChimePicker* chimePicker() const { return chimePicker_; }

private:
    LibraryStore& store_;
    QUuid sequenceID_;
    SequenceActions actions_;
    std::unique_ptr<DraftEditor<PlaySequence>> draft_;
    std::uint64_t saveObserver_ = 0;
    ChimePicker* chimePicker_ = nullptr;
    QLabel* chime_ = nullptr;
    QLabel* length_ = nullptr;
    QListWidget* steps_ = nullptr;
    QToolButton* add_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* play_ = nullptr;
    QLabel* error_ = nullptr;
    std::vector<QUuid> shownSteps_;            // the step ids the editors show, in order
    std::map<QUuid, StepRuleMemory> memories_; // per step, while the inspector is open
};

} // namespace orvane
