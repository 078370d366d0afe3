#pragma once
// Opens files through the desktop session's URL handlers (xdg-open and its kin). Main thread.

#include "Orvane/platform/FileOpener.h"

namespace orvane {

class DesktopFileOpener final : public FileOpener {
public:
    // False, quietly, where the desktop has no launcher to ask (no xdg-open): the toolkit would
    // print its own warning on stderr.
    bool open(const std::filesystem::path& file) override;
    static bool hasLauncher();
};

} // namespace orvane
