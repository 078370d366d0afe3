/*
 * Builds, signs and opens one shortcut file for each entry in the table of shortcuts. For each,
 * the workflow is serialised to an unsigned file, the shortcuts tool makes a signed copy, and that
 * copy is opened. Errors carry a kind that decides how the operator's message is worded.
 */
#include "Orvane/devices/FocusShortcutInstaller.h"

#include "Orvane/base/FileIO.h"

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace orvane {

std::string FocusShortcutInstaller::InstallError::operatorText() const
{
    return kind == Kind::signFailed ? "Couldn't prepare the shortcut: " + text : text;
}

PlistValue FocusShortcutInstaller::workflow(bool on)
{
    // The colour comes from the table entry with the same flag: true gives 4282601983. It stays 0
    // if no entry matches.
    std::int64_t color = 0;
    for (const auto& s : shortcuts)
        if (s.doNotDisturbOn == on)
            color = s.iconStartColor;

    PlistValue::Dictionary focusModes{
        {"Identifier", "com.apple.donotdisturb.mode.default"},
        {"DisplayString", "Do Not Disturb"},
    };
    PlistValue::Dictionary parameters{
        {"Enabled", on ? 1 : 0},
        {"AssertionType", "Turned Off"},
        {"FocusModes", std::move(focusModes)},
    };
    PlistValue::Dictionary action{
        {"WFWorkflowActionIdentifier", "is.workflow.actions.dnd.set"},
        {"WFWorkflowActionParameters", std::move(parameters)},
    };
    PlistValue::Dictionary icon{
        {"WFWorkflowIconGlyphNumber", 59511},
        {"WFWorkflowIconStartColor", color},
    };
    return PlistValue::Dictionary{
        {"WFWorkflowActions", PlistValue::Array{PlistValue(std::move(action))}},
        {"WFWorkflowClientVersion", "2605.0.5"},
        {"WFWorkflowMinimumClientVersion", 900},
        {"WFWorkflowIcon", std::move(icon)},
        {"WFWorkflowImportQuestions", PlistValue::Array{}},
        {"WFWorkflowInputContentItemClasses", PlistValue::Array{}},
        {"WFWorkflowTypes", PlistValue::Array{}},
    };
}

std::expected<void, FocusShortcutInstaller::InstallError> FocusShortcutInstaller::install(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return std::unexpected(InstallError{InstallError::Kind::file, ec.message()});

    for (const auto& shortcut : shortcuts) {
        const std::string name(shortcut.name);
        const fs::path unsigned_ = folder / (name + "-unsigned.shortcut");
        const fs::path signed_ = folder / (name + ".shortcut");
        if (auto written = writeFileAtomically(unsigned_, binaryPropertyList(workflow(shortcut.doNotDisturbOn)));
            !written)
            return std::unexpected(InstallError{InstallError::Kind::file, written.error()});
        // sign() takes the existence of the output as part of its test for success, so a file left
        // by an earlier run must go first. Removing a file that does not exist is not an error.
        fs::remove(signed_, ec);
        if (auto s = sign(unsigned_, signed_); !s)
            return s;
        fs::remove(unsigned_, ec);
        tool_.open(signed_);
    }
    return {};
}

std::expected<void, FocusShortcutInstaller::InstallError> FocusShortcutInstaller::sign(const fs::path& input,
                                                                                       const fs::path& output)
{
    const ProcessResult result =
        tool_.invoke({"sign", "--mode", "anyone", "--input", input.string(), "--output", output.string()});
    // A tool that never started is a file error, so operatorText() shows its text without the
    // signing prefix.
    if (result.end == ProcessResult::End::failedToStart)
        return std::unexpected(InstallError{InstallError::Kind::file, result.errorText});
    std::error_code ec;
    // A successful run is not enough; the output must exist too. The overload with ec reports a
    // failed check as false instead of throwing.
    if (result.succeeded() && fs::exists(output, ec))
        return {};
    // The tool's own message wins over the timeout and exit code texts, so a timed-out run that
    // wrote to standard error reports what it wrote.
    if (!result.standardError.empty())
        return std::unexpected(InstallError{InstallError::Kind::signFailed, result.standardError});
    if (result.end == ProcessResult::End::timedOut)
        return std::unexpected(InstallError{InstallError::Kind::signFailed, "shortcuts sign timed out"});
    return std::unexpected(
        InstallError{InstallError::Kind::signFailed, fmt::format("shortcuts sign exited {}", result.exitCode)});
}

} // namespace orvane
