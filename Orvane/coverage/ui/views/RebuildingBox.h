#pragma once
// A column whose rows are made afresh from the model: rebuilt on the next turn of the event
// loop after a change, and never while one of its sliders is held (then on its release), so a
// control is never destroyed under the pointer. A hidden box rebuilds when it is shown again.
// Main thread.

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvane {

class RebuildingBox final : public QWidget {
    Q_OBJECT
public:
    // `build` fills the given layout.
    RebuildingBox(std::function<void(QVBoxLayout&, QWidget&)> build, int spacing, QWidget* parent = nullptr);
    void scheduleRebuild();
    void rebuildNow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void(QVBoxLayout&, QWidget&)> build_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    bool scheduled_ = false;
    bool stale_ = false;
    int spacing_;
};

} // namespace orvane
