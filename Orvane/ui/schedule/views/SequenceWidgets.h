#pragma once
// The sequence widgets of the library page: the list row, the editor of one step and the
// inspector of one sequence with its steps. Every step edit writes the whole step list and
// saves at once. Main thread.

#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/ui/library/TitleNotesDraft.h"
#include "Orvane/ui/schedule/views/TitleNotesFields.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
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

// Title with its steps summary, length, chime, used by, last played.
class SequenceRowView : public QWidget {
    Q_OBJECT
public:
    SequenceRowView(const PlaySequence& sequence, LibraryStore& store, QWidget* parent = nullptr);
    QString summaryText() const;

private:
    QLabel* summary_ = nullptr;
};

// One step: what it plays, how it starts (the first step: wait for GO or not), remove.
class StepEditor : public QWidget {
    Q_OBJECT
public:
    StepEditor(LibraryStore& store, const QUuid& sequenceID, const SequenceStep& step, bool isFirst,
               QWidget* parent = nullptr);
    QComboBox* playsBox() const { return plays_; }
    QComboBox* ruleBox() const { return rule_; }
    QCheckBox* waitBox() const { return wait_; }
    QPushButton* removeButton() const { return remove_; }

private:
    void write();

    LibraryStore& store_;
    QUuid sequenceID_;
    SequenceStep step_;
    QComboBox* plays_ = nullptr;
    QComboBox* rule_ = nullptr;
    QCheckBox* wait_ = nullptr;
    QPushButton* remove_ = nullptr;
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
};

} // namespace orvane
