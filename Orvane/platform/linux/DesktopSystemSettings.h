#pragma once
// SystemSettings on a Linux desktop: the first settings program of the pane's list that is
// installed (GNOME's, KDE's, Xfce's, then the stand-alone tools), started with an argv in a
// session of its own, so that it outlives the short wait of the process runner and is never
// ended with it.

#include "Orvane/platform/SystemSettings.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace orvane {

class ProcessRunner;

class DesktopSystemSettings final : public SystemSettings {
public:
    // The path of an installed program, none when it is not on the search path.
    using FindProgram = std::function<std::optional<std::filesystem::path>(const std::string& name)>;

    // The argvs that open a pane, in order of preference.
    static const std::vector<std::vector<std::string>>& candidates(Pane pane);

    // `find` empty: the executable search path.
    explicit DesktopSystemSettings(ProcessRunner& runner, FindProgram find = {});
    bool open(Pane pane) override;

private:
    ProcessRunner& runner_;
    FindProgram find_;
};

} // namespace orvane
