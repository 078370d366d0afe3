#pragma once
// The two Do Not Disturb shortcuts: their files, built as binary property lists, signed with
// the shortcuts tool and handed to the shortcuts application, which offers to add them.

#include "Orvane/devices/BinaryPropertyList.h"
#include "Orvane/platform/ShortcutsTool.h"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane {

class FocusShortcutInstaller {
public:
    struct Shortcut {
        std::string_view name;
        bool doNotDisturbOn;
        std::int64_t iconStartColor;
    };
    static constexpr std::string_view kLiveName = "Orvane Live";
    static constexpr std::string_view kStandbyName = "Orvane Standby";
    static constexpr std::array<Shortcut, 2> shortcuts{{
        {kLiveName, true, 4282601983},
        {kStandbyName, false, 2071128575},
    }};
    // Names earlier versions installed, no longer used.
    static constexpr std::array<std::string_view, 4> olderNames{"Orvane On Air", "Orvane Off Air", "Ludmere On Air",
                                                                "Ludmere Off Air"};

    struct InstallError {
        enum class Kind { signFailed, file };
        Kind kind = Kind::file;
        std::string text;
        // "Couldn't prepare the shortcut: " + text when signing failed; the file error as it is.
        std::string operatorText() const;
        bool operator==(const InstallError&) const = default;
    };

    explicit FocusShortcutInstaller(ShortcutsTool& tool) : tool_(tool) { }

    // The shortcut's contents: one action setting Do Not Disturb on or off.
    static PlistValue workflow(bool on);

    // Writes, signs and opens both shortcuts in `folder` (created when missing). The first
    // error ends it; a shortcut already opened stays opened.
    std::expected<void, InstallError> install(const std::filesystem::path& folder);
    std::expected<void, InstallError> sign(const std::filesystem::path& input, const std::filesystem::path& output);

private:
    ShortcutsTool& tool_;
};

} // namespace orvane
