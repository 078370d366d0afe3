#pragma once
// The alerts and file panels the shell's commands show, as an interface: the windows implement
// it on the toolkit's dialogs, tests script the answers. Every call is modal and returns when
// the operator has answered. Main thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class Dialogs {
public:
    struct Alert {
        std::string message;
        std::string informativeText;
        std::vector<std::string> buttons; // the first is the default
        bool operator==(const Alert&) const = default;
    };

    // A folder or file chooser. `directories` true: folders only; false: single audio files.
    struct OpenPanel {
        bool directories = true;
        bool canCreateDirectories = false;
        std::string prompt;
        std::string message;
        // With files: the name and the endings offered ("KML file", {"kml"}); none: audio files.
        std::string fileKind;
        std::vector<std::string> fileEndings;
        bool operator==(const OpenPanel&) const = default;
    };

    struct SavePanel {
        std::string proposedName;
        std::string message;
        bool operator==(const SavePanel&) const = default;
    };

    virtual ~Dialogs() = default;
    // The index of the button pressed; -1 when the alert was closed otherwise.
    virtual int alert(const Alert& alert) = 0;
    // The chosen folder or file; none when cancelled.
    virtual std::optional<std::filesystem::path> open(const OpenPanel& panel) = 0;
    virtual std::optional<std::filesystem::path> save(const SavePanel& panel) = 0;
};

} // namespace orvane
