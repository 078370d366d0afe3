#pragma once
// The chime pickers' source over the application object: the operator's own chimes of the
// library folder, the current output profile's chime, the zone outputs, and the preview through
// the playback service's chime buffers and the audition player (whose playing id it reports).
// Main thread.

#include "Orvane/ui/kit/ChimeSource.h"

namespace orvane {

class AppModel;

class AppChimeSource final : public ChimeSource {
    Q_OBJECT
public:
    explicit AppChimeSource(AppModel& app, QObject* parent = nullptr);

    std::vector<ChimeChoice> customChimes() override;
    std::expected<ChimeChoice, std::string> importChime(const QString& filePath) override;
    ChimeChoice profileChime() override;
    bool hasZoneOutputs() override;
    PreviewOutcome togglePreview(const QUuid& previewID, const ChimeChoice& chime) override;
    std::optional<QUuid> playingID() override;
    void stopPreview() override;
    bool systemOutputIsPA() override;
    std::string systemOutputRefusal() override;

private:
    AppModel& app_;
};

} // namespace orvane
