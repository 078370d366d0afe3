#pragma once
// The Schedule page's inspector of one schedule. Main thread.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace orvane {

class Calendar;
class CueInspectorModel;
class LibraryStore;
class ScheduleRuleEditor;

// One schedule: what it plays, on/off, its rule, its chime and the four actions.
class CueInspector : public QWidget {
    Q_OBJECT
public:
    CueInspector(CueInspectorModel& model, LibraryStore& store, const Calendar& calendar, QWidget* parent = nullptr);
    void reload();
    ScheduleRuleEditor* ruleEditor() const { return editor_; }
    QComboBox* playsBox() const { return plays_; }
    QCheckBox* onBox() const { return enabled_; }
    QLabel* chimeLabel() const { return chime_; }
    QPushButton* previewButton() const { return preview_; }
    QPushButton* playButton() const { return play_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* skipButton() const { return skip_; }
    // The "Plays in" row of the cue's zones, placed after the rule editor and inert while the
    // page is locked; the inspector owns it. A later call replaces the row.
    void setZonePickerRow(QWidget* row);
    QWidget* zonePickerRow() const { return zoneRow_; }

signals:
    void deleteRequested();

private:
    CueInspectorModel& model_;
    LibraryStore& store_;
    QComboBox* plays_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    ScheduleRuleEditor* editor_ = nullptr;
    QWidget* zoneRow_ = nullptr;
    QLabel* chime_ = nullptr;
    QLabel* footer_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* play_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* delete_ = nullptr;
};

} // namespace orvane
