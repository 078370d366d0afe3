// Feeds every input to the manifest reader and, for a manifest that reads, to the folder
// checks. Nothing may crash, a manifest that reads must write and read back equal, and the
// checks must refuse every path that leaves the folder.

#include "Orvane/base/Paths.h"
#include "Orvane/transfer/ExportFolder.h"
#include "Orvane/transfer/TransferManifest.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

const std::filesystem::path& folder()
{
    static const std::filesystem::path path = [] {
        auto p = std::filesystem::temp_directory_path() / "orvane-transfer-fuzz";
        std::filesystem::create_directories(p / "Audio");
        return p;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto manifest = TransferManifest::decode(bytes);
    if (!manifest)
        return 0;

    const auto written = manifest->encode();
    if (written) {
        const auto again = TransferManifest::decode(*written);
        if (!again || !(*again == *manifest))
            std::abort();
    }

    if (transfer::checkManifest(*manifest, folder())) {
        for (const auto& item : manifest->items) {
            if (!resolveInside(folder(), item.file))
                std::abort();
        }
        if (manifest->boardZones) {
            for (const auto& [key, names] : *manifest->boardZones) {
                if (key.size() != 1 || key[0] < '1' || key[0] > '9')
                    std::abort();
            }
        }
    }
    return 0;
}
