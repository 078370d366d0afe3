#include "Orvane/coverage/engine/CoverageEngine.h"

#include "Orvane/base/FastMath.h"
#include "Orvane/coverage/engine/ParallelBlocks.h"
#include "Orvane/coverage/model/GeoFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

namespace orvane {
namespace {

constexpr float kLowest = -3.4028235e38f;
constexpr std::size_t kBlock = 512;       // cells worked on together in one estimate pass
constexpr std::size_t kRowsCells = 16384; // about this many cells per block of rows
constexpr int kMaxDominantHorns = 32768;

// Calls work(firstRow, endRow) for blocks of rows, spread over the worker threads.
template <typename F> void forEachRowBlock(const CoverageGrid& grid, F&& work)
{
    if (grid.width <= 0 || grid.height <= 0)
        return;
    const std::size_t rowsPerBlock = std::max<std::size_t>(1, kRowsCells / std::size_t(grid.width));
    forEachBlock(std::size_t(grid.height), rowsPerBlock,
                 [&](std::size_t begin, std::size_t end) { work(int(begin), int(end)); });
}

// Each column centre's offset east of a pole at `px`, the same for every row.
std::vector<float> eastOffsets(const CoverageGrid& grid, double px)
{
    std::vector<float> dx(std::size_t(std::max(grid.width, 0)));
    for (std::size_t col = 0; col < dx.size(); ++col)
        dx[col] = float((double(col) + 0.5) * grid.cellMeters - px);
    return dx;
}

// A row centre's offset south of a pole at `py`.
float southOffset(const CoverageGrid& grid, int row, double py)
{
    return float((row + 0.5) * grid.cellMeters - py);
}

// Asks for the cache lines of `bytes` from `from` ahead of their use. The estimate reads every
// pole's arrays a run at a time, more streams at once than the processor follows by itself.
inline void prefetch(const void* from, std::size_t bytes)
{
    const char* p = static_cast<const char*>(from);
    for (std::size_t i = 0; i < bytes; i += 64)
        __builtin_prefetch(p + i);
}

struct HornParams {
    float base;
    float aim;
    float inverseHalfH; // sqrt(6) over half the coverage angle: 6 dB at its edge
    float tilt;
    float inverseHalfV;
    bool operator==(const HornParams&) const = default;
};

HornParams hornParams(const CoverageHorn& horn, double sensitivityOffsetDB)
{
    HornParams p{};
    p.base = float(sensitivityOffsetDB + horn.sensitivityDB + 10.0 * std::log10(horn.tapW));
    p.aim = float(horn.aimDeg);
    p.inverseHalfH = float(std::sqrt(6.0) / (horn.hCoverageDeg * 0.5));
    p.tilt = float(horn.tiltDeg);
    p.inverseHalfV = float(std::sqrt(6.0) / (horn.vCoverageDeg * 0.5));
    return p;
}

// The level of a horn in one cell, from its pole's loss to the cell (spread and any building
// loss, as poleView() gives it).
inline float hornLevel(const HornParams& p, float bearing, float loss, float elevation)
{
    float dh = bearing - p.aim;
    dh = dh - 360.0f * fastmath::roundNearest(dh * (1.0f / 360.0f));
    const float adh = dh < 0 ? -dh : dh;
    const float u = adh * p.inverseHalfH;
    const float v = (elevation - p.tilt) * p.inverseHalfV;
    float offAxis = u * u + v * v;
    offAxis = offAxis < 24.0f ? offAxis : 24.0f;
    return p.base - (loss + offAxis);
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
hornLevelBlock(const HornParams& p, const float* __restrict bearing, const float* __restrict loss,
               const float* __restrict elevation, float* __restrict out, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k)
        out[k] = hornLevel(p, bearing[k], loss[k], elevation[k]);
}

// A horn's levels in a block of cells added to the block's power sum (10^(L/10) as
// 2^(L log2(10)/10)) and loudest horn (a tie keeps the earlier horn).
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
hornIntoBlock(const HornParams& p, const float* __restrict bearing, const float* __restrict loss,
              const float* __restrict elevation, float* __restrict power, float* __restrict best,
              std::int16_t* __restrict dominant, std::int16_t index, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k) {
        const float l = hornLevel(p, bearing[k], loss[k], elevation[k]);
        power[k] += fastmath::exp2(l * 0.33219281f);
        const bool louder = l > best[k];
        best[k] = louder ? l : best[k];
        dominant[k] = louder ? index : dominant[k];
    }
}

// One group's sums of a block of cells added to the block's: its power to the power sum, its
// loudest horn where louder than the loudest so far (the earlier group keeps a tie, as the
// earlier horn does within a group).
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
groupIntoBlock(const float* __restrict groupPower, const float* __restrict groupBest,
               const std::int16_t* __restrict groupDominant, float* __restrict power, float* __restrict best,
               std::int16_t* __restrict dominant, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k) {
        power[k] += groupPower[k];
        const bool louder = groupBest[k] > best[k];
        best[k] = louder ? groupBest[k] : best[k];
        dominant[k] = louder ? groupDominant[k] : dominant[k];
    }
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
decibelBlock(const float* __restrict power, float* __restrict out, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k)
        out[k] = 10.0f * fastmath::log10(power[k]);
}

// What a pole sees of a run of cells in one row, from the cells' east offsets and the row's
// south offset: its loss to each cell (the spread, 20 log10(r) + 0.0097 r with r at least 1 m,
// plus `shadowLoss` where the shadow byte is set) and the cell's elevation below it. The
// logarithm is taken of r^2, and r comes from its reciprocal square root: multiplies and adds,
// which leave the divider to the horizontal distance and the elevation's one division.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
poleView(const float* __restrict dx, float dy, float dz, const std::uint8_t* __restrict shadow, float shadowLoss,
         float* __restrict loss, float* __restrict elevation, std::size_t count)
{
    const float dy2 = dy * dy;
    const float dz2 = dz * dz;
    for (std::size_t k = 0; k < count; ++k) {
        const float q = dx[k] * dx[k] + dy2;
        elevation[k] = std::sqrt(q);
        float r2 = q + dz2;
        r2 = r2 > 1.0f ? r2 : 1.0f;
        r2 = r2 < 3.4028235e38f ? r2 : 3.4028235e38f;
        const float r = r2 * fastmath::reciprocalSqrt(r2);
        loss[k] = 10.0f * fastmath::log10AtLeastOne(r2) + 0.0097f * r + float(shadow[k]) * shadowLoss;
    }
    for (std::size_t k = 0; k < count; ++k)
        elevation[k] = fastmath::atan2NonNegativeX(dz, elevation[k]) * 57.29578f;
}

__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
bearingRow(double dy, double px, double cellMeters, float* __restrict out, std::size_t count)
{
    const float north = float(-dy);
    const int n = int(count);
    for (int k = 0; k < n; ++k) {
        const float dx = float((double(k) + 0.5) * cellMeters - px);
        out[k] = fastmath::atan2(dx, north) * 57.2957795130823208f;
    }
}

// Bearing arrays of poles that have gone, kept for the next poles worked out: a moved pole's new
// engine then writes into memory the process already has rather than into fresh pages, which
// the system must first find and clear. At most kKeptBytes are kept.
struct KeptArrays {
    static constexpr std::size_t kKeptBytes = std::size_t(64) << 20;
    std::mutex mutex;
    std::vector<std::vector<float>> arrays;
    std::size_t bytes = 0;
};

KeptArrays& keptArrays()
{
    static KeptArrays* kept = new KeptArrays; // never destroyed: geometry may outlive statics
    return *kept;
}

// An array of `count` floats whose values are left to the caller to set.
std::vector<float> takeArray(std::size_t count)
{
    KeptArrays& kept = keptArrays();
    {
        const std::lock_guard lock(kept.mutex);
        for (auto it = kept.arrays.begin(); it != kept.arrays.end(); ++it) {
            if (it->size() == count) {
                std::vector<float> out = std::move(*it);
                kept.arrays.erase(it);
                kept.bytes -= count * sizeof(float);
                return out;
            }
        }
    }
    return std::vector<float>(count);
}

void keepArray(std::vector<float>&& array)
{
    const std::size_t size = array.size() * sizeof(float);
    if (size == 0)
        return;
    KeptArrays& kept = keptArrays();
    const std::lock_guard lock(kept.mutex);
    if (kept.bytes + size > KeptArrays::kKeptBytes)
        return;
    kept.bytes += size;
    kept.arrays.push_back(std::move(array));
}

// What decides one horn's part of its group's sums: its place in the list, its parameters, its
// pole and the pole's geometry (the same object for the same position and shadow).
struct GroupHorn {
    std::int16_t index = 0;
    HornParams params{};
    CoveragePole pole;
    const CoverageEngine::PoleGeometry* geometry = nullptr;
    bool operator==(const GroupHorn&) const = default;
};

// What decides a group's sums in every cell.
struct GroupKey {
    std::size_t first = 0; // the index of the group's first place in the horn list
    std::vector<GroupHorn> horns;
    double listenerHeightM = 0;
    float shadowLoss = 0;
    bool operator==(const GroupKey&) const = default;
};

// Kept sums take at most this much memory, spare arrays included; a site whose groups need more
// is summed the same way but nothing is kept.
constexpr std::size_t kKeptSumsBytes = std::size_t(96) << 20;
constexpr std::size_t kGroupBytesPerCell = 2 * sizeof(float) + sizeof(std::int16_t);

} // namespace

// One group's power sum, loudest level and loudest horn in every cell. Written by the estimate
// that makes it, read-only once kept.
struct CoverageEngine::GroupSums {
    GroupKey key;
    std::vector<std::shared_ptr<const PoleGeometry>> geometry; // keeps the key's pointers meaningful
    std::vector<float> power;
    std::vector<float> best;
    std::vector<std::int16_t> dominant;
};

// The group sums of the last full estimate, and arrays of groups gone, for the next ones made.
struct CoverageEngine::GroupCache {
    std::mutex mutex;
    std::vector<std::shared_ptr<const GroupSums>> kept;
    std::vector<std::shared_ptr<GroupSums>> spare;
};

std::size_t CoverageEngine::hornsPerGroup(std::size_t hornCount, std::size_t cells)
{
    std::size_t perGroup = kHornsPerGroup;
    while (perGroup < hornCount && (hornCount + perGroup - 1) / perGroup * cells * kGroupBytesPerCell > kKeptSumsBytes)
        perGroup *= 2;
    return perGroup;
}

CoverageEngine::PoleGeometry::~PoleGeometry()
{
    keepArray(std::move(bearing));
}

std::vector<float> poleBearings(const CoverageGrid& grid, double px, double py)
{
    std::vector<float> out = takeArray(cellsOf(grid));
    forEachRowBlock(grid, [&](int firstRow, int endRow) {
        for (int row = firstRow; row < endRow; ++row) {
            const double dy = (row + 0.5) * grid.cellMeters - py;
            bearingRow(dy, px, grid.cellMeters, out.data() + std::size_t(row) * std::size_t(grid.width),
                       std::size_t(grid.width));
        }
    });
    return out;
}

CoverageEngine::CoverageEngine(CoverageGrid grid, std::vector<CoveragePole> poles, CellMask buildingMask,
                               const CellMask& streetMask, std::vector<SharedMask> shadows, const CoverageEngine* reuse)
    : grid_(grid), cells_(cellsOf(grid)), poles_(std::move(poles)), buildingMask_(std::move(buildingMask))
{
    if (buildingMask_.size() != cells_)
        buildingMask_.assign(cells_, 0);
    streetMask_.assign(cells_, 0);
    if (streetMask.size() == cells_) {
        int count = 0;
        for (std::size_t i = 0; i < cells_; ++i) {
            if (streetMask[i] == 0)
                continue;
            ++count;
            streetMask_[i] = buildingMask_[i] == 0 ? 1 : 0;
        }
        streetCount_ = count;
    }

    groups_ = reuse && reuse->grid_ == grid_ ? reuse->groups_ : std::make_shared<GroupCache>();

    geometry_.resize(poles_.size());
    slant_.resize(poles_.size());
    SharedMask noShadow;
    for (std::size_t p = 0; p < poles_.size(); ++p) {
        SharedMask shadow;
        if (p < shadows.size() && shadows[p] && shadows[p]->size() == cells_) {
            shadow = std::move(shadows[p]);
        } else {
            if (!noShadow)
                noShadow = std::make_shared<const CellMask>(cells_, 0);
            shadow = noShadow;
        }
        if (reuse && reuse->grid_ == grid_) {
            for (std::size_t q = 0; q < reuse->poles_.size(); ++q) {
                const SharedMask& other = reuse->geometry_[q]->shadow;
                if (reuse->poles_[q] == poles_[p] && (other == shadow || *other == *shadow)) {
                    geometry_[p] = reuse->geometry_[q];
                    slant_[p] = reuse->slant_[q];
                    break;
                }
            }
        }
        if (!geometry_[p]) {
            auto g = std::make_shared<PoleGeometry>();
            g->bearing = poleBearings(grid_, poles_[p].x, poles_[p].y);
            g->shadow = std::move(shadow);
            geometry_[p] = std::move(g);
        }
    }
}

const CoverageEngine::Slant& CoverageEngine::poleSlant(int pole, double listenerHeightM)
{
    auto& entry = slant_.at(std::size_t(pole));
    if (entry && entry->listener == listenerHeightM)
        return *entry;
    const CoveragePole& p = poles_[std::size_t(pole)];
    const float dz = float(p.heightMeters - listenerHeightM);
    auto slant = std::make_shared<Slant>();
    slant->listener = listenerHeightM;
    slant->spread.resize(cells_);
    slant->elevation.resize(cells_);
    const std::vector<float> dx = eastOffsets(grid_, p.x);
    // The shadow taken with a loss of 0: the spread alone.
    const std::uint8_t* shadow = geometry_[std::size_t(pole)]->shadow->data();
    forEachRowBlock(grid_, [&](int firstRow, int endRow) {
        for (int row = firstRow; row < endRow; ++row) {
            const std::size_t b = std::size_t(row) * dx.size();
            poleView(dx.data(), southOffset(grid_, row, p.y), dz, shadow + b, 0.0f, slant->spread.data() + b,
                     slant->elevation.data() + b, dx.size());
        }
    });
    entry = std::move(slant);
    return *entry;
}

std::vector<float> CoverageEngine::hornLevels(const CoverageHorn& horn, double buildingLossDB,
                                              double sensitivityOffsetDB, double listenerHeightM)
{
    if (horn.pole < 0 || std::size_t(horn.pole) >= poles_.size())
        return {};
    const Slant& slant = poleSlant(horn.pole, listenerHeightM);
    const PoleGeometry& geometry = *geometry_[std::size_t(horn.pole)];
    const HornParams params = hornParams(horn, sensitivityOffsetDB);
    const float shadowLoss = float(buildingLossDB);
    std::vector<float> out(cells_);
    forEachBlock(cells_, kRowsCells, [&](std::size_t begin, std::size_t end) {
        std::vector<float> loss(end - begin);
        for (std::size_t i = begin; i < end; ++i)
            loss[i - begin] = slant.spread[i] + float((*geometry.shadow)[i]) * shadowLoss;
        hornLevelBlock(params, geometry.bearing.data() + begin, loss.data(), slant.elevation.data() + begin,
                       out.data() + begin, end - begin);
    });
    return out;
}

CoverageResult CoverageEngine::estimate(const std::vector<CoverageHorn>& horns, double ambientDB, double buildingLossDB,
                                        double sensitivityOffsetDB, double listenerHeightM, int rowStep,
                                        const std::atomic<bool>* abandon) const
{
    rowStep = std::max(rowStep, 1);
    CoverageResult result;
    const std::size_t n = cells_;

    struct Active {
        std::int16_t index;
        HornParams params;
        const float* bearing; // of every cell from the horn's pole
        std::size_t slot;     // of the horn's pole among the poles that sound
    };
    for (const CoverageHorn& horn : horns)
        if (horn.isOn)
            result.loadW += horn.tapW;
    std::vector<Active> active;
    std::vector<int> sounding; // poles with a horn on, each once
    std::vector<std::size_t> slotOfPole(poles_.size(), std::size_t(-1));
    for (std::size_t i = 0; i < horns.size() && i < std::size_t(kMaxDominantHorns); ++i) {
        const CoverageHorn& horn = horns[i];
        if (!horn.isOn || horn.pole < 0 || std::size_t(horn.pole) >= poles_.size())
            continue;
        std::size_t& slot = slotOfPole[std::size_t(horn.pole)];
        if (slot == std::size_t(-1)) {
            slot = sounding.size();
            sounding.push_back(horn.pole);
        }
        active.push_back(Active{std::int16_t(i), hornParams(horn, sensitivityOffsetDB),
                                geometry_[std::size_t(horn.pole)]->bearing.data(), slot});
    }
    const std::size_t width = std::size_t(std::max(grid_.width, 0));
    const float shadowLoss = float(buildingLossDB);
    std::vector<float> dz(sounding.size());
    std::vector<float> dx; // each sounding pole's east offset of every column
    dx.reserve(sounding.size() * width);
    for (std::size_t j = 0; j < sounding.size(); ++j) {
        const CoveragePole& p = poles_[std::size_t(sounding[j])];
        dz[j] = float(p.heightMeters - listenerHeightM);
        const std::vector<float> offsets = eastOffsets(grid_, p.x);
        dx.insert(dx.end(), offsets.begin(), offsets.end());
    }

    result.dominant.assign(n, -1);
    if (active.empty()) {
        result.levels.assign(n, 0.0f);
        return result;
    }

    // The groups of consecutive places in the horn list that hold a horn that sounds, each with
    // its kept sums when the last full estimate worked out the same ones, or with arrays for its
    // own when this one is full and the sums fit in what is kept.
    struct Group {
        GroupKey key;
        std::size_t firstActive = 0; // its horns in `active`
        std::size_t endActive = 0;
        std::shared_ptr<const GroupSums> kept;
        std::shared_ptr<GroupSums> made;
    };
    std::vector<Group> groups;
    const std::size_t perGroup = hornsPerGroup(std::min(horns.size(), std::size_t(kMaxDominantHorns)), n);
    for (std::size_t a = 0; a < active.size(); ++a) {
        const std::size_t first = std::size_t(active[a].index) / perGroup * perGroup;
        if (groups.empty() || groups.back().key.first != first) {
            groups.push_back(Group{GroupKey{first, {}, listenerHeightM, shadowLoss}, a, a, nullptr, nullptr});
        }
        const CoverageHorn& horn = horns[std::size_t(active[a].index)];
        groups.back().key.horns.push_back(GroupHorn{active[a].index, active[a].params, poles_[std::size_t(horn.pole)],
                                                    geometry_[std::size_t(horn.pole)].get()});
        groups.back().endActive = a + 1;
    }
    const bool keep = rowStep == 1 && groups.size() * n * kGroupBytesPerCell <= kKeptSumsBytes;
    {
        const std::lock_guard lock(groups_->mutex);
        for (Group& g : groups) {
            for (const auto& kept : groups_->kept)
                if (kept->key == g.key) {
                    g.kept = kept;
                    break;
                }
            if (g.kept || !keep)
                continue;
            if (!groups_->spare.empty()) {
                g.made = std::move(groups_->spare.back());
                groups_->spare.pop_back();
            } else {
                g.made = std::make_shared<GroupSums>();
            }
        }
    }
    // The sounding poles whose view the groups worked out here need.
    std::vector<std::size_t> viewed;
    {
        std::vector<bool> needed(sounding.size(), false);
        for (Group& g : groups) {
            if (g.kept)
                continue;
            for (std::size_t a = g.firstActive; a < g.endActive; ++a)
                needed[active[a].slot] = true;
            if (g.made) {
                g.made->key = g.key;
                g.made->geometry.clear();
                for (const GroupHorn& h : g.key.horns)
                    g.made->geometry.push_back(geometry_[std::size_t(horns[std::size_t(h.index)].pole)]);
                // Every element is written below before the sums are kept.
                g.made->power.resize(n);
                g.made->best.resize(n);
                g.made->dominant.resize(n);
            }
        }
        for (std::size_t j = 0; j < sounding.size(); ++j)
            if (needed[j])
                viewed.push_back(j);
    }

    // Each run of cells in a row: the loss and elevation of every sounding pole a group worked
    // out here needs, then each such group's sums from them (its horns in their order, while the
    // run is in the cache), each group's sums added to the run's in the groups' order.
    result.levels.resize(n);
    bool finished = true;
    forEachRowBlock(grid_, [&](int firstRow, int endRow) {
        alignas(64) float power[kBlock];
        alignas(64) float best[kBlock];
        alignas(64) std::int16_t dominant[kBlock];
        alignas(64) float groupPower[kBlock];
        alignas(64) float groupBest[kBlock];
        alignas(64) std::int16_t groupDominant[kBlock];
        std::vector<float> views(sounding.size() * 2 * kBlock); // loss, elevation
        for (int row = firstRow; row < endRow; ++row) {
            if (row % rowStep != 0)
                continue;
            if (abandon && abandon->load(std::memory_order_relaxed))
                return;
            for (std::size_t col = 0; col < width; col += kBlock) {
                const std::size_t count = std::min(kBlock, width - col);
                const std::size_t b = std::size_t(row) * width + col;
                // The next run worked out, or the end of the arrays.
                const std::size_t next =
                    col + count < width ? b + count : std::min(n, std::size_t(row + rowStep) * width);
                const std::size_t ahead = std::min(count, n - next);
                for (const std::size_t j : viewed) {
                    const std::size_t pole = std::size_t(sounding[j]);
                    float* view = views.data() + j * 2 * kBlock;
                    const std::uint8_t* shadow = geometry_[pole]->shadow->data();
                    poleView(dx.data() + j * width + col, southOffset(grid_, row, poles_[pole].y), dz[j], shadow + b,
                             shadowLoss, view, view + kBlock, count);
                    prefetch(shadow + next, ahead);
                }
                std::fill_n(power, count, 0.0f);
                std::fill_n(best, count, kLowest);
                std::fill_n(dominant, count, std::int16_t(-1));
                for (const Group& g : groups) {
                    if (g.kept) {
                        groupIntoBlock(g.kept->power.data() + b, g.kept->best.data() + b, g.kept->dominant.data() + b,
                                       power, best, dominant, count);
                        prefetch(g.kept->power.data() + next, ahead * sizeof(float));
                        prefetch(g.kept->best.data() + next, ahead * sizeof(float));
                        prefetch(g.kept->dominant.data() + next, ahead * sizeof(std::int16_t));
                        continue;
                    }
                    float* gp = g.made ? g.made->power.data() + b : groupPower;
                    float* gb = g.made ? g.made->best.data() + b : groupBest;
                    std::int16_t* gd = g.made ? g.made->dominant.data() + b : groupDominant;
                    std::fill_n(gp, count, 0.0f);
                    std::fill_n(gb, count, kLowest);
                    std::fill_n(gd, count, std::int16_t(-1));
                    for (std::size_t a = g.firstActive; a < g.endActive; ++a) {
                        const Active& h = active[a];
                        const float* view = views.data() + h.slot * 2 * kBlock;
                        hornIntoBlock(h.params, h.bearing + b, view, view + kBlock, gp, gb, gd, h.index, count);
                        prefetch(h.bearing + next, ahead * sizeof(float));
                    }
                    groupIntoBlock(gp, gb, gd, power, best, dominant, count);
                }
                decibelBlock(power, result.levels.data() + b, count);
                std::memcpy(result.dominant.data() + b, dominant, count * sizeof(std::int16_t));
            }
        }
    });
    if (abandon && abandon->load())
        finished = false;

    // A full estimate that ran to its end keeps its groups' sums for the next; the arrays of
    // groups no longer kept and held by no other estimate are kept for the next groups made.
    if (keep) {
        const std::lock_guard lock(groups_->mutex);
        std::vector<std::shared_ptr<const GroupSums>> kept;
        std::vector<std::shared_ptr<GroupSums>> spare;
        for (Group& g : groups) {
            if (g.kept)
                kept.push_back(std::move(g.kept));
            else if (finished)
                kept.push_back(std::move(g.made));
            else
                spare.push_back(std::move(g.made));
        }
        if (!finished) {
            kept = groups_->kept; // the last full estimate's stay
        } else {
            for (auto& old : groups_->kept)
                if (old.use_count() == 1 && std::ranges::find(kept, old) == kept.end())
                    spare.push_back(std::const_pointer_cast<GroupSums>(std::move(old)));
        }
        std::size_t bytes = kept.size() * n * kGroupBytesPerCell;
        groups_->kept = std::move(kept);
        for (auto& s : groups_->spare)
            spare.push_back(std::move(s));
        groups_->spare.clear();
        for (auto& s : spare) {
            if (s->power.size() != n || bytes + n * kGroupBytesPerCell > kKeptSumsBytes)
                continue;
            s->geometry.clear(); // lets the poles' geometry go
            bytes += n * kGroupBytesPerCell;
            groups_->spare.push_back(std::move(s));
        }
    } else if (rowStep == 1 && finished) {
        // Too many sums to keep: those of an earlier estimate no longer answer anything.
        const std::lock_guard lock(groups_->mutex);
        groups_->kept.clear();
        groups_->spare.clear();
    }

    for (int row = 0; row < grid_.height; ++row) {
        if (row % rowStep == 0)
            continue;
        const std::size_t from = std::size_t(row - row % rowStep) * width;
        const std::size_t to = std::size_t(row) * width;
        std::copy_n(result.levels.data() + from, width, result.levels.data() + to);
        std::copy_n(result.dominant.data() + from, width, result.dominant.data() + to);
    }

    const float clearAt = float(ambientDB + 6);
    const float lostBelow = float(ambientDB);
    std::size_t clear = 0;
    std::size_t lost = 0;
    float loudest = kLowest;
    for (std::size_t i = 0; i < n; ++i) {
        if (streetMask_[i] == 0)
            continue;
        const float l = result.levels[i];
        if (l >= clearAt)
            ++clear;
        if (l < lostBelow)
            ++lost;
        loudest = l > loudest ? l : loudest;
    }
    const double denominator = streetCount_ >= 2 ? double(streetCount_) : 1.0;
    result.streetClear = double(clear) / denominator;
    result.streetLost = double(lost) / denominator;
    if (streetCount_ >= 1)
        result.loudestStreetDB = double(loudest);
    return result;
}

} // namespace orvane
