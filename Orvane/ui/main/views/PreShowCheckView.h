#pragma once
// The Pre-Show Check page: the help button, the numbered lines with lamp, status word, detail,
// hint and fix button (none while locked), the test-tone controls and Copy Report. Reads
// PreShowPageModel. Main thread.

#include <QWidget>

class QLabel;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace orvane {

class HelpButton;
class PreShowPageModel;

class PreShowCheckView : public QWidget {
    Q_OBJECT

public:
    explicit PreShowCheckView(PreShowPageModel& model, QWidget* parent = nullptr);

    // Builds the lines afresh from the present state.
    void refresh();
    // Places the test-tone button and the program meter at the start of the action row.
    void setToneControls(QWidget* controls);

    QPushButton* copyButton() const { return copy_; }
    QLabel* copiedCaption() const { return copied_; }
    HelpButton* helpButton() const { return help_; }
    // The fix buttons of the lines now shown.
    QList<QPushButton*> fixButtons() const;

private:
    PreShowPageModel& model_;
    QVBoxLayout* list_;
    QHBoxLayout* actions_;
    HelpButton* help_;
    QPushButton* copy_;
    QLabel* copied_;
};

} // namespace orvane
