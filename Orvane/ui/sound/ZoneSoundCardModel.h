#pragma once
// The Sound page's Zones card: one zone at a time (the chosen one, else the first), its level,
// chime, extra compressor and seven-band EQ with low cut, each change handed whole to the
// application object (stored, saved and heard at once); Reset Zone, FLAT and the quiet test
// tone in that zone only. A sound stored with fewer than seven gains reads padded with 0 dB.
// Qt Core; main thread.

#include "Orvane/model/entities/ZoneOutput.h"
#include "Orvane/model/sound/ZoneSound.h"
#include "Orvane/model/values/ChimeChoice.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class AppModel;

class ZoneSoundCardModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::size_t kBands = 7;
    static constexpr const char* kDescription =
        "Each zone's own level, EQ, compressor and chime, on top of the master sound above. Use them to match, say, "
        "loud horns outside with ceiling speakers inside.";

    explicit ZoneSoundCardModel(AppModel& app, QObject* parent = nullptr);

    const std::vector<ZoneOutput>& zones() const;
    std::optional<ZoneOutput> currentZone() const;
    void select(const QUuid& zone);

    // The current zone's sound as stored (default without a zone).
    ZoneSound storedSound() const;
    // The same with exactly seven gains.
    ZoneSound sound() const;
    static std::vector<double> paddedGains(std::vector<double> gains);

    void setLevel(double db);
    void setEqOn(bool on);
    void setGain(std::size_t band, double db);
    void setLowCut(bool on);
    void setCompressorOn(bool on);
    void setThreshold(double db);
    // None: the master chime.
    std::optional<ChimeChoice> chime() const;
    void setChime(const std::optional<ChimeChoice>& choice);
    std::string masterChimeLabel() const;

    bool resetEnabled() const;
    void reset();
    // All seven gains to 0 and the low cut out; nothing else changes.
    void flat();

    bool testEnabled() const;
    std::string testToolTip() const;
    void playTest();

    // The readouts: text and whether it is dimmed.
    static std::pair<std::string, bool> levelReadout(double db);
    static std::string thresholdReadout(double db);

signals:
    void changed();

private:
    void update(const std::function<void(ZoneSound&)>& change);

    AppModel& app_;
    std::optional<QUuid> selected_;
};

} // namespace orvane
