#pragma once
// The editor of one step of a sequence, in the library page's sequence inspector. Every edit
// writes the whole step and saves at once. Main thread.

#include "Orvane/model/values/ChimeChoice.h"
#include "Orvane/model/values/SequenceStep.h"
#include "Orvane/ui/library/SequenceEditing.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QToolButton;

namespace orvane {

class ChimePicker;
class ChimeSource;
class LibraryStore;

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

} // namespace orvane
