#pragma once
// The Pre-Show Check page: the numbered lines with lamp, status word, detail, hint and fix
// button (none while locked), and Copy Report. Reads PreShowPageModel. Main thread.

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvane {

class PreShowPageModel;

class PreShowCheckView : public QWidget {
    Q_OBJECT

public:
    explicit PreShowCheckView(PreShowPageModel& model, QWidget* parent = nullptr);

    // Builds the lines afresh from the present state.
    void refresh();

    QPushButton* copyButton() const { return copy_; }
    QLabel* copiedCaption() const { return copied_; }
    // The fix buttons of the lines now shown.
    QList<QPushButton*> fixButtons() const;

private:
    PreShowPageModel& model_;
    QVBoxLayout* list_;
    QPushButton* copy_;
    QLabel* copied_;
};

} // namespace orvane
