#include "Orvane/coverage/engine/CoverageHorns.h"

#include "Orvane/base/Json.h"
#include "Orvane/coverage/model/CoverageDerived.h"

#include <fmt/format.h>

#include <algorithm>

namespace orvane {

std::expected<CoverageHornList, StoreError> coverageHorns(ModelContext& context, const Site& site)
{
    auto poles = sortedPoles(context, site);
    if (!poles)
        return std::unexpected(poles.error());
    const auto index = indexHorns(context, *poles);
    if (!index)
        return std::unexpected(index.error());
    CoverageHornList out;
    for (std::size_t p = 0; p < poles->size(); ++p) {
        const Live<Pole>& pole = (*poles)[p];
        if (pole->isFuture)
            continue;
        const LiveList<Horn> horns = index->byPole.value(pole->id);
        struct Keyed {
            std::string label;
            std::string id;
            Live<Horn> horn;
        };
        std::vector<Keyed> keyed;
        for (const auto& horn : horns)
            keyed.push_back({horn->label, json::uuidText(horn->id), horn});
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            if (a.label != b.label)
                return a.label < b.label;
            return a.id < b.id;
        });
        for (auto& k : keyed) {
            const Horn& h = *k.horn;
            CoverageHorn c{int(p), h.aimDeg, h.tiltDeg, h.tapW, 108, 90, 60, h.isOn};
            if (const Live<HornModel> model = index->modelOf(h)) {
                c.sensitivityDB = model->sensitivityDB;
                c.hCoverageDeg = model->hCoverageDeg;
                c.vCoverageDeg = model->vCoverageDeg;
            }
            out.emplace_back(std::move(k.horn), c);
        }
    }
    return out;
}

std::expected<CoverageGrid, std::string> coverageGridOf(const GeoFrame& frame)
{
    const CoverageGrid grid = frame.grid();
    const long long cells = (long long)std::max(grid.width, 0) * (long long)std::max(grid.height, 0);
    if (cells > kMaxCoverageCells)
        return std::unexpected(fmt::format(
            "This map is too large to work out coverage: {:.0f} m by {:.0f} m is more than {} million cells of one "
            "square metre. Make the map smaller.",
            frame.spanEastWest, frame.spanNorthSouth, kMaxCoverageCells / (1024 * 1024)));
    return grid;
}

} // namespace orvane
