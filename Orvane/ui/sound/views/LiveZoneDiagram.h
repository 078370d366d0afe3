#pragma once
// The wiring diagram of the present zones and devices, in a sideways scroll area, and with
// `guide` the numbered wiring guide with "Copy Wiring Guide" (to the desktop clipboard).
// Redrawn whenever the zones, the device list or the pinned device change. Main thread.

#include "Orvane/ui/sound/ZoneDiagram.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

class AppModel;
class Clipboard;
class LiveZoneDiagramModel;
class ZoneDiagram;

class LiveZoneDiagram : public QWidget {
    Q_OBJECT
public:
    // `clipboard` none: the desktop's.
    LiveZoneDiagram(AppModel& app, ZoneLight lit, bool compact, bool guide, Clipboard* clipboard = nullptr,
                    QWidget* parent = nullptr);
    ~LiveZoneDiagram() override;

    void setLit(ZoneLight lit);
    LiveZoneDiagramModel& model() { return *model_; }
    ZoneDiagram* diagram() const { return diagram_; }
    QPushButton* copyButton() const { return copy_; }
    QLabel* copiedLabel() const { return copied_; }
    QStringList guideTexts() const;

private:
    void refresh();

    std::unique_ptr<Clipboard> ownClipboard_;
    std::unique_ptr<LiveZoneDiagramModel> model_;
    ZoneLight lit_;
    bool compact_;
    ZoneDiagram* diagram_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* guide_ = nullptr;
    QVBoxLayout* lines_ = nullptr;
    QPushButton* copy_ = nullptr;
    QLabel* copied_ = nullptr;
};

} // namespace orvane
