#pragma once
// The Sound page's "Chime and gap" card: the default chime and the pre-roll gap of the current
// output profile, read afresh on every draw and written straight back (saved, then the
// application object tells its observers). A gap stored outside the stepper's range shows as
// stored; only the stepper's own steps stay inside it. Qt Core; main thread.

#include "Orvane/model/values/ChimeChoice.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvane {

class AppModel;
struct OutputProfile;

class ChimeGapModel {
public:
    static constexpr std::int64_t kMinGap = 300;
    static constexpr std::int64_t kMaxGap = 1500;
    static constexpr std::int64_t kGapStep = 100;
    static constexpr const char* kChimeNote =
        "Used for every announcement that doesn't have its own chime (Library \u25B8 Chime).";
    static constexpr const char* kGapNote = "Silence between the chime and the announcement.";

    explicit ChimeGapModel(AppModel& app) : app_(app) { }

    // An unknown built-in name reads as no chime.
    std::optional<ChimeChoice> chime() const;
    // No choice stores "none".
    void setChime(const std::optional<ChimeChoice>& choice);

    std::int64_t gap() const;
    std::string gapLabel() const;
    bool canStepUp() const { return gap() < kMaxGap; }
    bool canStepDown() const { return gap() > kMinGap; }
    void stepUp() { stepBy(kGapStep); }
    void stepDown() { stepBy(-kGapStep); }
    void setGap(std::int64_t ms);

private:
    void stepBy(std::int64_t delta);
    void write(const std::function<void(OutputProfile&)>& change);

    AppModel& app_;
};

} // namespace orvane
