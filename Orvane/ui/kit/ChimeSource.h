#pragma once
// What the chime picker needs of the application: the operator's own chimes and their import,
// the current output profile's chime, whether zone outputs exist, and the preview on this
// computer's own output (never the PA). The application object implements it over the custom
// chimes, the playback service's chime buffers and the audition player. Main thread.

#include "Orvane/model/values/ChimeChoice.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class ChimeSource : public QObject {
    Q_OBJECT
public:
    struct PreviewOutcome {
        enum class Kind {
            noSound, // the chime has no sound (no chime, or a file that cannot be read): nothing happened
            done,    // the preview started, or stopped because it was already playing
            refused, // the audition player refused; refusal holds its description
        };
        Kind kind = Kind::done;
        std::string refusal;
    };

    using QObject::QObject;
    ~ChimeSource() override = default;

    // The operator's own chimes, in the custom chime folder's order.
    virtual std::vector<ChimeChoice> customChimes() = 0;
    // Imports a sound file as a custom chime; the error is the text shown to the operator
    // (for a sound that is too long, the import's own message).
    virtual std::expected<ChimeChoice, std::string> importChime(const QString& filePath) = 0;
    // The chime of the current output profile.
    virtual ChimeChoice profileChime() = 0;
    // Whether any zone outputs are configured.
    virtual bool hasZoneOutputs() = 0;

    // Toggles the preview with this identifier: stops it when it plays, else stops any other
    // preview and plays the chime's sound, refusing when the system output is the PA device.
    virtual PreviewOutcome togglePreview(const QUuid& previewID, const ChimeChoice& chime) = 0;
    // The identifier of the preview that plays now, if any.
    virtual std::optional<QUuid> playingID() = 0;
    // Stops any preview.
    virtual void stopPreview() = 0;

    // Whether the system output is the PA device now, so that a preview would be refused, and
    // the text of that refusal.
    virtual bool systemOutputIsPA() = 0;
    virtual std::string systemOutputRefusal() = 0;
    // True when a caption showing this text tells of a refusal that no longer holds.
    bool refusalOutdated(const QString& shown)
    {
        return !shown.isEmpty() && shown.toStdString() == systemOutputRefusal() && !systemOutputIsPA();
    }

signals:
    // playingID() changed.
    void playingChanged();
    // The system output or the PA device may have changed: systemOutputIsPA() may answer anew.
    void systemOutputChanged();
};

} // namespace orvane
