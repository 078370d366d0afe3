#pragma once
// The Sound page's "Chime and gap" card: the default chime and the pre-roll gap stepper
// (300 to 1500 ms in steps of 100), each written straight to the current output profile.
// Usable while Live. Main thread.

#include "Orvane/ui/sound/ChimeGapModel.h"
#include "Orvane/ui/sound/views/Card.h"

class QLabel;
class QToolButton;

namespace orvane {

class ChimePicker;
class ChimeSource;

class ChimeGapCard : public Card {
    Q_OBJECT
public:
    // `chimes` feeds the chime picker; it outlives the card.
    ChimeGapCard(AppModel& app, ChimeSource& chimes, QWidget* parent = nullptr);
    ChimeGapModel& model() { return model_; }
    ChimePicker* chimePicker() const { return chime_; }
    QLabel* gapLabel() const { return gapLabel_; }
    QToolButton* gapUp() const { return up_; }
    QToolButton* gapDown() const { return down_; }

private:
    void refresh();
    ChimeGapModel model_;
    ChimePicker* chime_ = nullptr;
    QLabel* gapLabel_ = nullptr;
    QToolButton* down_ = nullptr;
    QToolButton* up_ = nullptr;
};

} // namespace orvane
