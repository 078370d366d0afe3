// The coverage estimate on a 1 km x 1 km map with 1 m cells: 50 horns on 50 poles and 200
// buildings. The estimate is what reruns on every edit and drag; the shadows and the engine's
// geometry are worked out when poles move. Each estimate runs warm (the engine has seen this
// listener height and these horns: every group of horns' sums is kept), cold (a new listener
// height: every group worked out and kept again) and after one pole moved (a new engine from the
// last, the moved pole's group worked out, the others' sums kept), on one thread (argument 0
// helpers) and on all (argument -1). Goal: every case under 100 ms on one.

#include "Orvane/coverage/engine/BuildingMasks.h"
#include "Orvane/coverage/engine/CoverageEngine.h"
#include "Orvane/coverage/engine/ParallelBlocks.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

using namespace orvane;

constexpr int kSide = 1000;
constexpr CoverageGrid kGrid{kSide, kSide, 1.0};

struct Venue {
    std::vector<Outline> buildings;
    std::vector<CoveragePole> poles;
    std::vector<CoverageHorn> horns;
    std::vector<SharedMask> shadows;
    std::unique_ptr<CoverageEngine> engine;
};

Venue& venue()
{
    static Venue* v = [] {
        auto* made = new Venue;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> place(20, kSide - 40);
        std::uniform_real_distribution<double> size(8, 30);
        for (int i = 0; i < 200; ++i) {
            const double x = place(random), y = place(random), w = size(random), h = size(random);
            made->buildings.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
        }
        std::uniform_real_distribution<double> aim(0, 360);
        for (int i = 0; i < 50; ++i) {
            made->poles.push_back(CoveragePole{place(random), place(random), 6.0});
            made->horns.push_back(CoverageHorn{i, aim(random), 10, 15, 108, 90, 60, true});
        }
        for (const CoveragePole& p : made->poles)
            made->shadows.push_back(
                std::make_shared<const CellMask>(buildingShadowMask(made->buildings, kSide, kSide, {p.x, p.y}, 1.0)));
        const CellMask buildings = rasterizePolygons(made->buildings, kSide, kSide, 1.0);
        CellMask streets(std::size_t(kSide) * kSide, 0);
        for (int row = 0; row < kSide; row += 100)
            rasterizeStroke({{0, row + 0.5}, {double(kSide), row + 0.5}}, streets, kSide, kSide, 7.5, 1.0);
        made->engine = std::make_unique<CoverageEngine>(kGrid, made->poles, buildings, streets, made->shadows);
        made->engine->estimate(made->horns, 72, 12, 0, 1.524); // fills the listener cache
        return made;
    }();
    return *v;
}

// The helper threads for the benchmark's length: 0 is one thread, -1 all of them.
struct Helpers {
    explicit Helpers(const benchmark::State& state) { setBlockHelperLimit(int(state.range(0))); }
    ~Helpers() { setBlockHelperLimit(-1); }
};

void threads(benchmark::internal::Benchmark* b)
{
    b->ArgName("helpers")->Arg(0)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_EstimateWarm(benchmark::State& state)
{
    Venue& v = venue();
    const Helpers helpers(state);
    for (auto _ : state) {
        CoverageResult result = v.engine->estimate(v.horns, 72, 12, 0, 1.524);
        benchmark::DoNotOptimize(result.levels.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kSide) * kSide * 50);
}
BENCHMARK(BM_EstimateWarm)->Apply(threads);

// Cold: a new listener height, every pole's slant again, then the estimate.
void BM_EstimateColdNewListenerHeight(benchmark::State& state)
{
    Venue& v = venue();
    const Helpers helpers(state);
    double listener = 1.5;
    for (auto _ : state) {
        listener += 0.001;
        CoverageResult result = v.engine->estimate(v.horns, 72, 12, 0, listener);
        benchmark::DoNotOptimize(result.levels.data());
    }
}
BENCHMARK(BM_EstimateColdNewListenerHeight)->Apply(threads);

// The first estimate of a new engine for a moved pole (a new layout): the other poles' groups
// come from the sums the last estimate kept.
void BM_EstimateColdNewLayout(benchmark::State& state)
{
    Venue& v = venue();
    const Helpers helpers(state);
    std::vector<CoveragePole> moved = v.poles;
    for (auto _ : state) {
        moved[0].x += 0.25;
        CoverageEngine engine(kGrid, moved, v.engine->buildingMask(), v.engine->streetMask(), v.shadows,
                              v.engine.get());
        CoverageResult result = engine.estimate(v.horns, 72, 12, 0, 1.524);
        benchmark::DoNotOptimize(result.levels.data());
    }
}
BENCHMARK(BM_EstimateColdNewLayout)->Apply(threads);

// An engine for the same poles from scratch (every pole's bearings).
void BM_EngineFromScratch(benchmark::State& state)
{
    Venue& v = venue();
    for (auto _ : state) {
        CoverageEngine engine(kGrid, v.poles, v.engine->buildingMask(), v.engine->streetMask(), v.shadows);
        benchmark::DoNotOptimize(&engine);
    }
}
BENCHMARK(BM_EngineFromScratch)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pole moved: the rebuilt engine shares the other 49 poles' geometry.
void BM_EngineOnePoleMoved(benchmark::State& state)
{
    Venue& v = venue();
    std::vector<CoveragePole> moved = v.poles;
    for (auto _ : state) {
        moved[0].x += 0.25;
        CoverageEngine engine(kGrid, moved, v.engine->buildingMask(), v.engine->streetMask(), v.shadows,
                              v.engine.get());
        benchmark::DoNotOptimize(&engine);
    }
}
BENCHMARK(BM_EngineOnePoleMoved)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pole's building shadow (a background task in the planner).
void BM_ShadowMask(benchmark::State& state)
{
    Venue& v = venue();
    for (auto _ : state) {
        CellMask mask = buildingShadowMask(v.buildings, kSide, kSide, {v.poles[0].x, v.poles[0].y}, 1.0);
        benchmark::DoNotOptimize(mask.data());
    }
}
BENCHMARK(BM_ShadowMask)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
