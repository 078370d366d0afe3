#pragma once
// The Isolation page's card: the level (Routing or Lockdown) and its text, the lockdown options,
// the line while Live, the shortcut button and the closing note. The install flow's message is
// handed to the page's message alert through `message`. Main thread.

#include "Orvane/ui/sound/IsolationPageModel.h"
#include "Orvane/ui/sound/views/Card.h"

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace orvane {

class IsolationCard : public Card {
    Q_OBJECT
public:
    IsolationCard(std::unique_ptr<IsolationPageModel> model, QWidget* parent = nullptr);
    ~IsolationCard() override;

    IsolationPageModel& model() { return *model_; }
    QPushButton* routingButton() const { return routing_; }
    QPushButton* lockdownButton() const { return lockdown_; }
    QWidget* options() const { return options_; }
    QCheckBox* exclusiveBox() const { return exclusive_; }
    QCheckBox* silenceBox() const { return silence_; }
    QCheckBox* focusBox() const { return focus_; }
    QPushButton* shortcutButton() const { return shortcut_; }
    QLabel* standbyLine() const { return standby_; }

signals:
    // Shown in the page's alert titled "Sound"; dismissing it clears it.
    void message(const QString& text);

private:
    void refresh();
    void writeOptions();

    std::unique_ptr<IsolationPageModel> model_;
    QPushButton* routing_ = nullptr;
    QPushButton* lockdown_ = nullptr;
    QLabel* levelText_ = nullptr;
    QWidget* options_ = nullptr;
    QCheckBox* exclusive_ = nullptr;
    QCheckBox* silence_ = nullptr;
    QCheckBox* focus_ = nullptr;
    QLabel* standby_ = nullptr;
    QPushButton* shortcut_ = nullptr;
    bool filling_ = false;
};

} // namespace orvane
