#pragma once
// The sequence widgets of the library page: the editor of one step and the inspector of one
// sequence with its steps. Every step edit writes the whole step list and
// saves at once. Main thread.

#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/ui/library/SequenceEditing.h"
#include "Orvane/ui/library/TitleNotesDraft.h"
#include "Orvane/ui/schedule/views/TitleNotesFields.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QToolButton;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane {

class ChimePicker;
class ChimeSource;
class LibraryStore;
struct PlaySequence;

// What a step editor is given besides its step.
struct StepEditorParts {
    LibraryStore& store;
    QUuid sequenceID;
    int index = 0;                            // the step's position, from 0
    ChimeSource* chimes = nullptr;            // none: no chime picker
    std::optional<ChimeChoice> sequenceChime; // the first step's default entry
    StepRuleMemory* memory = nullptr;         // what the step's other rules last held
    std::function<void()> onPreview;          // none: no preview button
};

// One step: its number, what it plays, preview from it, remove; how it starts (the first step:
// wait for GO or not) with its gap, crossfade or auto-continue; its chime; its trim. Stored
// values outside a stepper's range show held to it and are written only when edited; every
// edit writes the whole step at once.
class StepEditor : public QWidget {
    Q_OBJECT
public:
    StepEditor(StepEditorParts parts, const SequenceStep& step, QWidget* parent = nullptr);
    // Shows the stored step again (the same step, changed elsewhere), without writing.
    void setStep(const SequenceStep& step);
    const SequenceStep& step() const { return step_; }

    QLabel* numberLabel() const { return number_; }
    QComboBox* playsBox() const { return plays_; }
    QComboBox* ruleBox() const { return rule_; }
    QCheckBox* waitBox() const { return wait_; }
    QDoubleSpinBox* gapBox() const { return gap_; }
    QDoubleSpinBox* crossfadeBox() const { return crossfade_; }
    QComboBox* continueBox() const { return continue_; }
    ChimePicker* chimePicker() const { return chime_; }
    QLabel* noChimeNote() const { return noChime_; }
    QDoubleSpinBox* trimBox() const { return trim_; }
    QToolButton* previewButton() const { return preview_; }
    QToolButton* removeButton() const { return remove_; }

private:
    void show();
    void write();

    StepEditorParts parts_;
    SequenceStep step_;
    QLabel* number_ = nullptr;
    QComboBox* plays_ = nullptr;
    QToolButton* preview_ = nullptr;
    QToolButton* remove_ = nullptr;
    QComboBox* rule_ = nullptr;
    QCheckBox* wait_ = nullptr;
    QDoubleSpinBox* gap_ = nullptr;
    QDoubleSpinBox* crossfade_ = nullptr;
    QWidget* continueRow_ = nullptr;
    QComboBox* continue_ = nullptr;
    ChimePicker* chime_ = nullptr;
    QLabel* noChime_ = nullptr;
    QDoubleSpinBox* trim_ = nullptr;
};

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
class SequenceInspector : public QWidget {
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
    QLineEdit* titleField() const { return fields_->titleField(); }
    QPlainTextEdit* notesField() const { return fields_->notesField(); }
    QPushButton* saveButton() const { return fields_->saveButton(); }
    QPushButton* cancelButton() const { return fields_->cancelButton(); }
    QLabel* draftCaption() const { return fields_->caption(); }
    QPushButton* previewButton() const { return preview_; }
    QPushButton* playButton() const { return play_; }
    QLabel* errorRow() const { return error_; }
    ChimePicker* chimePicker() const { return chimePicker_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    LibraryStore& store_;
    QUuid sequenceID_;
    SequenceActions actions_;
    std::unique_ptr<DraftEditor<PlaySequence>> draft_;
    std::unique_ptr<TitleNotesFields> fields_;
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
