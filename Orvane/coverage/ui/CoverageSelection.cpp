/*
 * Holds the small rules the planner's views share: tool words, UUID texts, list orders and horn
 * deletion. The orders take their list by value and return it sorted, and deletion relies on the
 * label order to choose which horn is selected next.
 */
#include "Orvane/coverage/ui/CoverageSelection.h"

#include "Orvane/coverage/model/TextRules.h"
#include "Orvane/model/text/LocalizedCompare.h"

#include <algorithm>
#include <array>

namespace orvane {

namespace {

constexpr std::array<std::string_view, 6> kToolWords{"select", "pole", "pole2", "headEnd", "wire", "measure"};

} // namespace

std::string_view rawValue(MapTool tool)
{
    // Indexed by the enum's value, so the words must stay in the order of MapTool's enumerators.
    return kToolWords[std::size_t(tool)];
}

std::optional<MapTool> mapToolFromRaw(std::string_view raw)
{
    for (MapTool tool : kAllMapTools)
        if (rawValue(tool) == raw)
            return tool;
    return std::nullopt;
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::string uuidKey(const char* prefix, const QUuid& id)
{
    return prefix + uuidText(id).toStdString();
}

LiveList<Horn> inHornLabelOrder(LiveList<Horn> horns)
{
    // Stable, so horns with equal labels keep the order they came in.
    std::ranges::stable_sort(horns, [](const Live<Horn>& a, const Live<Horn>& b) {
        return localizedStandardCompare(a->label, b->label) < 0;
    });
    return horns;
}

LiveList<WireRun> inWireRunZoneOrder(LiveList<WireRun> runs)
{
    // Canonically composed texts compared by code points.
    auto key = [](const Live<WireRun>& run) {
        // An é stored as one code point and one stored as e plus an accent give the same key.
        return QString::fromStdString(run->zoneLabel.value_or("")).normalized(QString::NormalizationForm_C);
    };
    std::ranges::stable_sort(
        runs, [&](const Live<WireRun>& a, const Live<WireRun>& b) { return compareScalars(key(a), key(b)) < 0; });
    return runs;
}

LiveList<Horn> hornsInLabelOrder(ModelContext& context, const QUuid& poleID)
{
    auto horns = hornsOf(context, poleID);
    return horns ? inHornLabelOrder(std::move(*horns)) : LiveList<Horn>{};
}

void deleteHorn(ModelContext& context, const Live<Horn>& horn, std::optional<QUuid>& selectedHorn)
{
    if (!horn)
        return;
    // The successor is picked before the deletion, while the horn's pole can still be read. With
    // labels 1, 2 and 3, deleting a selected 2 selects 1.
    if (selectedHorn == horn->id) {
        selectedHorn.reset();
        if (horn->pole)
            for (const auto& other : hornsInLabelOrder(context, *horn->pole))
                if (other->id != horn->id) {
                    selectedHorn = other->id;
                    break;
                }
    }
    (void)orvane::deleteHorn(context, horn);
}

} // namespace orvane
