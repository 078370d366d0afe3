#pragma once
// The Schedule page's sheet of a new schedule, in the inspector column. Main thread.

#include "Orvane/ui/kit/Binding.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QKeyEvent;
class QPushButton;

namespace orvane {

class Calendar;
class NewScheduleSheetModel;
class ScheduleRuleEditor;
class ZoneMenu;

// Makes the "Plays in" menu over a new schedule's zones; null (or no maker): no such row, as
// with one area.
using ZoneMenuMaker = std::function<ZoneMenu*(Binding<std::vector<QUuid>> zoneIDs)>;

// A new schedule: what it plays, its rule and, from `zoneMenu`, the zones it plays in; Return
// saves (when the rule is valid), Escape cancels.
class NewScheduleSheet : public QWidget {
    Q_OBJECT
public:
    NewScheduleSheet(NewScheduleSheetModel& model, const Calendar& calendar, const ZoneMenuMaker& zoneMenu = {},
                     QWidget* parent = nullptr);
    QComboBox* playsBox() const { return plays_; }
    ScheduleRuleEditor* ruleEditor() const { return editor_; }
    QPushButton* saveButton() const { return save_; }
    // None with one area.
    ZoneMenu* zoneMenu() const { return zoneMenu_; }

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void save();

    NewScheduleSheetModel& model_;
    QComboBox* plays_ = nullptr;
    ScheduleRuleEditor* editor_ = nullptr;
    QPushButton* save_ = nullptr;
    ZoneMenu* zoneMenu_ = nullptr;
};

} // namespace orvane
