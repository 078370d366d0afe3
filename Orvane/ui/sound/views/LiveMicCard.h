#pragma once
// The Speakers page's push-to-talk card: the "Enabled" switch (a refusal shows as a toast and
// the switch stays off) and, while push-to-talk is on, the hold-to-talk button with the chime
// option and the input meter, the microphone EQ (high-pass, presence, one row a notch) and the
// feedback search with its "Notch it". Every EQ control assigns the engine's chain.
// Main thread.

#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace orvane {

class AppModel;
class PTTButton;
class SliderRow;

class LiveMicCard : public QWidget {
    Q_OBJECT
public:
    explicit LiveMicCard(AppModel& app, QWidget* parent = nullptr);
    void refresh();

    QCheckBox* enabledSwitch() const { return enabled_; }
    QWidget* body() const { return body_; }
    PTTButton* pttButton() const { return ptt_; }
    QProgressBar* inputBar() const { return inputBar_; }
    QString inputText() const;
    const std::vector<QCheckBox*>& notchChecks() const { return notchChecks_; }
    const std::vector<QSlider*>& notchSliders() const { return notchSliders_; }
    QPushButton* findFeedbackKey() const { return findFeedback_; }
    QPushButton* notchItKey() const { return notchIt_; }
    QString feedbackLine() const;

private:
    void buildNotches();

    AppModel& app_;
    QCheckBox* enabled_;
    QWidget* body_;
    PTTButton* ptt_;
    QCheckBox* chime_;
    QProgressBar* inputBar_;
    QLabel* inputText_;
    SliderRow* highPass_;
    SliderRow* presence_;
    QVBoxLayout* notchRows_;
    std::vector<QWidget*> notchRowWidgets_;
    std::vector<QCheckBox*> notchChecks_;
    std::vector<QSlider*> notchSliders_;
    std::vector<QLabel*> notchTexts_;
    QPushButton* findFeedback_;
    QLabel* feedbackText_;
    QPushButton* notchIt_;
};

} // namespace orvane
