#pragma once
// The Speakers page's last card: "Details", closed at first, with the pinned device's sample
// rate and the limiter ceiling. Main thread.

#include "Orvane/ui/sound/views/Card.h"

#include <memory>

class QLabel;
class QToolButton;

namespace orvane {

class AppModel;
class SpeakersPageModel;

class SpeakerDetailsCard : public Card {
    Q_OBJECT
public:
    explicit SpeakerDetailsCard(AppModel& app, QWidget* parent = nullptr);
    ~SpeakerDetailsCard() override;
    QToolButton* toggle() const { return toggle_; }
    QLabel* sampleRate() const { return rate_; }
    QLabel* ceiling() const { return ceiling_; }

private:
    void refresh();
    std::unique_ptr<SpeakersPageModel> model_;
    QToolButton* toggle_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* rate_ = nullptr;
    QLabel* ceiling_ = nullptr;
};

} // namespace orvane
