#pragma once
// The shortcuts command-line tool (list, run and sign shortcuts) and the workspace's opening
// of a shortcut file, which offers to add it. The parsing of what the tool prints belongs to
// the callers; this layer only starts the tool and hands back its statuses and output.

#include "Orvane/platform/ProcessRunner.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvane {

class ShortcutsTool {
public:
    virtual ~ShortcutsTool() = default;
    // The tool is there as an executable file.
    virtual bool isExecutable() const = 0;
    // Runs the tool with these arguments and waits for it. May be called off the main thread.
    virtual ProcessResult invoke(const std::vector<std::string>& arguments) = 0;
    // Hands a signed shortcut file to the shortcuts application; the result is not known.
    virtual void open(const std::filesystem::path& file) = 0;
};

} // namespace orvane
