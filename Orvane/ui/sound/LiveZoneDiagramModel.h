#pragma once
// The live wiring diagram: the application object's zones, the connected boxes and the pinned
// PA device turned into diagram rows and the wiring guide, worked out afresh on every read;
// "Copy Wiring Guide" puts the guide on the clipboard. Qt Core; main thread.

#include "Orvane/ui/sound/ZoneDiagram.h"

#include <QObject>

namespace orvane {

class AppModel;
class Clipboard;

class LiveZoneDiagramModel : public QObject {
    Q_OBJECT

public:
    // `clipboard` may be null when the guide is not offered.
    LiveZoneDiagramModel(AppModel& app, Clipboard* clipboard, QObject* parent = nullptr);

    std::vector<ZoneDiagramEntry> entries() const;
    std::vector<ZoneDiagramRow> rows() const;
    std::vector<std::string> guideLines() const;
    bool copied() const { return copied_; }
    void copyGuide();

signals:
    // The zones, the device list or the pinned device changed: read again.
    void changed();

private:
    std::optional<std::string> paDeviceName() const;

    AppModel& app_;
    Clipboard* clipboard_;
    bool copied_ = false;
};

} // namespace orvane
