#pragma once
// The sound-level estimate over the cells of a venue grid.
//
// Spherical spreading with a linear air loss, an elliptical off-axis loss from each horn's aim,
// downtilt and coverage angles, a fixed loss in each pole's building shadow, and an incoherent
// power sum over the horns that are on. Each pole's bearing to every cell is worked out when the
// engine is made (shared with the engines built from this one while the pole stays). The
// listener-dependent part (distance and building loss, and elevation) the estimate works out run
// by run in the cache, once per pole however many of its horns sound, so a new listener height
// costs no extra pass over memory and an engine keeps no per-listener arrays; poleSlant() makes
// whole arrays of it on request, once per pole and listener height. poleSlant() fills its cache:
// one thread at a time.
//
// The horns' powers are summed in groups of consecutive horns of the list (each group in the
// horns' order, then the groups' sums in theirs), and a full estimate keeps every group's sums,
// shared with the engines built from this one: the next estimate works out only the groups
// whose horns, poles or settings changed (after a drag, the moved pole's) and adds the kept
// sums of the others. The same inputs always give the same bits, whichever sums were kept.

#include "Orvane/coverage/engine/CoverageTypes.h"
#include "Orvane/coverage/model/GeoFrame.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace orvane {

class CoverageEngine {
public:
    struct PoleGeometry {
        std::vector<float> bearing; // compass bearing from the pole to each cell, -180...180
        SharedMask shadow;          // 1 where the pole's building shadow covers the cell
        PoleGeometry() = default;
        PoleGeometry(const PoleGeometry&) = delete;
        PoleGeometry& operator=(const PoleGeometry&) = delete;
        ~PoleGeometry(); // hands the bearing array on to the next pole worked out
    };
    struct Slant {
        double listener = 0;
        std::vector<float> spread;    // distance loss, dB
        std::vector<float> elevation; // degrees below the horn
    };

    // Masks whose size is not the grid's cell count are taken as all zero (a shadow mask of the
    // wrong size casts no shadow), so nothing is ever read past an array. When `reuse` is given,
    // poles equal to one of its poles with the same shadow share its geometry and listener cache
    // instead of working them out again.
    CoverageEngine(CoverageGrid grid, std::vector<CoveragePole> poles, CellMask buildingMask,
                   const CellMask& streetMask, std::vector<SharedMask> shadows, const CoverageEngine* reuse = nullptr);

    const CoverageGrid& grid() const { return grid_; }
    std::size_t cellCount() const { return cells_; }
    const std::vector<CoveragePole>& poles() const { return poles_; }
    const CellMask& buildingMask() const { return buildingMask_; }
    const CellMask& streetMask() const { return streetMask_; } // building cells cleared
    int streetCount() const { return streetCount_; }           // street cells, building cells counted
    const PoleGeometry& poleGeometry(int pole) const { return *geometry_.at(std::size_t(pole)); }

    // Horns whose pole is not an index of poles() add no sound. Only the first 32768 horns of
    // the list can be named in `dominant`; later ones add no sound either. `loadW` counts every
    // horn that is on. With a `rowStep` above 1 only every rowStep-th row is worked out (from the
    // north edge) and the rows below it up to the next repeat it: a coarse picture for a fraction
    // of the time (it reads the kept group sums but keeps none). Reads the engine and its kept
    // sums only (those under a lock), so estimates may run on several threads at once. Once
    // `abandon` is set the rows not yet begun are left undone: the result is then only good for
    // dropping, and none of its sums is kept.
    CoverageResult estimate(const std::vector<CoverageHorn>& horns, double ambientDB, double buildingLossDB,
                            double sensitivityOffsetDB, double listenerHeightM, int rowStep = 1,
                            const std::atomic<bool>* abandon = nullptr) const;

    // The level of one horn alone in every cell (empty for a horn whose pole is unknown).
    std::vector<float> hornLevels(const CoverageHorn& horn, double buildingLossDB, double sensitivityOffsetDB,
                                  double listenerHeightM);

    // The pole's spread and elevation for a listener height, from the cache when the height is
    // the one it was worked out for.
    const Slant& poleSlant(int pole, double listenerHeightM);

    // Places in the horn list summed together before their sum is added to the others' (see
    // above): 16, or the least power of two above it whose groups' sums fit in what is kept on a
    // grid of `cells`. The list's length and the grid decide it, so it is the same for every
    // estimate of the same inputs.
    static constexpr std::size_t kHornsPerGroup = 16;
    static std::size_t hornsPerGroup(std::size_t hornCount, std::size_t cells);

    struct GroupSums;
    struct GroupCache;

private:
    CoverageGrid grid_;
    std::size_t cells_ = 0;
    std::vector<CoveragePole> poles_;
    CellMask buildingMask_;
    CellMask streetMask_;
    int streetCount_ = 0;
    std::vector<std::shared_ptr<const PoleGeometry>> geometry_;
    std::vector<std::shared_ptr<const Slant>> slant_;
    std::shared_ptr<GroupCache> groups_; // the last full estimate's group sums
};

// Bearing (degrees, -180...180, 0 north, 90 east) of every cell centre seen from a pole.
std::vector<float> poleBearings(const CoverageGrid& grid, double px, double py);

} // namespace orvane
