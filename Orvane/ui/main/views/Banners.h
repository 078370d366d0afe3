#pragma once
// The main window's three banners: the demo library (above the status header), the missed
// announcements and the preview on this computer (below it, as tinted glass capsules). Each
// hides itself, taking no room, while it has nothing to say. Main thread.

#include "Orvane/engine/AuditionPlayer.h"

#include <QStyle>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include <functional>

class QLabel;
class QPushButton;

namespace orvane {

class Scheduler;

class DemoBanner : public QWidget {
    Q_OBJECT
public:
    // `leaveDemo`: the application object's Leave Demo.
    explicit DemoBanner(std::function<void()> leaveDemo, QWidget* parent = nullptr);
    QPushButton* leaveButton() const { return leave_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* leave_;
};

// The shared capsule row: symbol, text column, flexible space, button.
class CapsuleBanner : public QWidget {
    Q_OBJECT
public:
    CapsuleBanner(QStyle::StandardPixmap symbol, const QString& button, QWidget* parent = nullptr);
    QLabel* title() const { return title_; }
    QLabel* detail() const { return detail_; }
    QPushButton* button() const { return button_; }

private:
    QLabel* title_;
    QLabel* detail_;
    QPushButton* button_;
};

class MissedBanner : public CapsuleBanner {
    Q_OBJECT
public:
    explicit MissedBanner(Scheduler* scheduler, QWidget* parent = nullptr);
    // Shows these missed titles (hidden when none).
    void showTitles(const std::vector<std::string>& titles);

private:
    void refresh();
    Scheduler* scheduler_;
};

class PreviewBanner : public CapsuleBanner {
    Q_OBJECT
public:
    // No player: never shown.
    explicit PreviewBanner(AuditionPlayer* audition, QWidget* parent = nullptr);
    // Shows the preview's line while one plays (hidden otherwise).
    void showPreview(bool playing, const std::optional<AuditionPlayer::SequencePosition>& sequence);

private:
    void refresh();
    AuditionPlayer* audition_;
};

} // namespace orvane
