#pragma once
// The hold-to-talk button: the microphone is asked open at the first contact (one push-to-talk
// down per hold, however the pointer moves) and the talk ends on release. A hold also ends when
// the button is hidden or destroyed or loses the pointer grab (a relock, a page change), so a
// microphone never stays open on the PA. The label and the red wash follow the live state its
// owner sets. Drawn on the kit's imitation glass: 150 x 64 pt, or 110 x 28 pt compact.
// Main thread.

#include <QWidget>

#include <functional>
#include <string>

namespace orvane {

// "TALK NOW" while the microphone is open, "Chime…" while a live talk is on air, else
// "Hold to talk".
std::string pttLabel(bool micOpen, bool live);

// The press and release flow, apart from the widget.
class PTTHold {
public:
    struct Ports {
        std::function<bool()> micEnabled;
        std::function<void(bool down)> pushToTalk;
        std::function<void()> endMicTalk;
    };
    explicit PTTHold(Ports ports) : ports_(std::move(ports)) { }

    bool holding() const { return holding_; }
    // Every movement while pressed: the first sends one push-to-talk down.
    void pressed();
    // The release: holding ends; the talk is ended while push-to-talk is on.
    void released();
    // Ends a hold in progress (hidden, destroyed, grab lost); nothing when not held.
    void endHold();

private:
    Ports ports_;
    bool holding_ = false;
};

class PTTButton : public QWidget {
    Q_OBJECT
public:
    PTTButton(PTTHold::Ports ports, bool compact, QWidget* parent = nullptr);
    ~PTTButton() override;

    void setLiveState(bool micOpen, bool live);
    QString label() const;
    bool holding() const { return hold_.holding(); }
    bool isLive() const { return live_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void hideEvent(QHideEvent*) override;
    void changeEvent(QEvent*) override;
    bool event(QEvent*) override;

private:
    PTTHold hold_;
    bool compact_;
    bool micOpen_ = false;
    bool live_ = false;
};

} // namespace orvane
