#pragma once
// Stands in for the settings while the volunteer lock is locked: "Setup is locked while Live."
// and "Setup…", which asks for the code. Follows the lock: a right code shows the content at
// once, a relock or arming brings the lock screen back over whatever pane is open. Main thread.

#include <QStackedWidget>

class QPushButton;

namespace orvane {

class CodeEntrySheet;
class VolunteerLock;

class SetupGate : public QStackedWidget {
    Q_OBJECT

public:
    SetupGate(VolunteerLock& lock, QWidget* content, QWidget* parent = nullptr);

    bool showsLock() const;
    QPushButton* setupButton() const { return setup_; }
    // The code sheet while it is up.
    CodeEntrySheet* codeSheet() const { return sheet_; }
    void askCode();

private:
    void refresh();

    VolunteerLock& lock_;
    QWidget* lockScreen_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* setup_ = nullptr;
    CodeEntrySheet* sheet_ = nullptr;
};

} // namespace orvane
