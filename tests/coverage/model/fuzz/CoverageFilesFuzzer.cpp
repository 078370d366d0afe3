// Feeds every input to both file readers, the layout file and KML, and what KML reads to the
// import (into an in-memory store, discarded after each input). None may crash; a layout that
// reads must write and read back to the same document.

#include "Orvane/coverage/model/HornPlan.h"
#include "Orvane/coverage/model/KmlImport.h"
#include "Orvane/coverage/model/KmlReader.h"
#include "Orvane/model/entities/Site.h"
#include "Orvane/model/store/ModelContext.h"
#include "Orvane/model/store/StoreConnection.h"

#include <QCoreApplication>
#include <QUuid>

#include <cstdint>
#include <cstdlib>

namespace {

orvane::StoreConnection& store()
{
    static int argc = 1;
    static char name[] = "coverage_files_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static auto connection = orvane::StoreConnection::open(QString::fromLatin1(orvane::StoreConnection::kInMemory));
    if (!connection)
        std::abort();
    return **connection;
}

} // namespace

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
        // The import, into a context that is never saved.
        orvane::ModelContext context(store().database());
        orvane::Site site;
        site.id = QUuid::createUuid();
        site.name = "Fuzz";
        const auto live = context.insert(std::move(site));
        orvane::CoverageKML::apply(*parsed, live, context, nullptr);
    }
    return 0;
}
