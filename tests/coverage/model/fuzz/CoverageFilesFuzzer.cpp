// Feeds every input to both file readers: the layout file and KML. Neither may crash, and a
// layout that reads must write and read back to the same document.

#include "Orvane/coverage/model/HornPlan.h"
#include "Orvane/coverage/model/KmlReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto plan = orvane::HornPlan::decode(bytes)) {
        const auto written = plan->jsonData();
        if (!written)
            std::abort();
        const auto again = orvane::HornPlan::decode(*written);
        if (!again || !(*again == *plan))
            std::abort();
    }

    if (const auto parsed = orvane::CoverageKML::parse(bytes)) {
        for (const auto& pole : parsed->poles)
            if (pole.label.isNull())
                std::abort();
        for (const auto& run : parsed->runs)
            if (run.path.size() < 2)
                std::abort();
    }
    return 0;
}
