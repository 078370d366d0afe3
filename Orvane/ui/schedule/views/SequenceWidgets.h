#pragma once
// The sequence widgets of the library page: the list row, the editor of one step and the
// inspector of one sequence with its steps. Every step edit writes the whole step list and
// saves at once. Main thread.

#include "Orvane/model/values/SequenceStep.h"

#include <QUuid>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane {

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

// One sequence: title, chime, length and its steps, rebuilt after every save.
class SequenceInspector : public QWidget {
    Q_OBJECT
public:
    SequenceInspector(LibraryStore& store, const QUuid& sequenceID, QWidget* parent = nullptr);
    ~SequenceInspector() override;
    void reload();
    QPushButton* addButton() const { return add_; }
    std::vector<StepEditor*> stepEditors() const;
    QString lengthText() const;

private:
    LibraryStore& store_;
    QUuid sequenceID_;
    std::uint64_t saveObserver_ = 0;
    QLabel* title_ = nullptr;
    QLabel* chime_ = nullptr;
    QLabel* length_ = nullptr;
    QWidget* steps_ = nullptr;
    QVBoxLayout* stepsLayout_ = nullptr;
    QPushButton* add_ = nullptr;
};

} // namespace orvane
