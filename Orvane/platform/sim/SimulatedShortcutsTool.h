#pragma once
// A stand-in for the shortcuts tool, which this platform does not have: a list of installed
// shortcuts that "list" prints and "run" runs, "sign" that copies its input to its output,
// and opening a file that adds the shortcut named after it. Tests script failures and see
// every call. Safe to use from several threads.

#include "Orvane/platform/ShortcutsTool.h"

#include <mutex>
#include <optional>
#include <set>

namespace orvane {

class SimulatedShortcutsTool final : public ShortcutsTool {
public:
    enum class SignMode { copy, failWithMessage, exitZeroWithoutOutput, exitNonZeroSilently };

    SimulatedShortcutsTool() = default;

    void setExecutable(bool executable);
    void setInstalled(std::vector<std::string> names);
    std::vector<std::string> installed() const;
    // Printed by "list" in place of the installed names, one per line.
    void setListing(std::optional<std::string> text);
    // "run" of this name ends with status 1.
    void setRunFails(const std::string& name, bool fails);
    void setSignMode(SignMode mode, std::string message = {});
    // Opening a file adds its shortcut (the operator accepts), unless switched off.
    void setOpeningAdds(bool adds);

    std::vector<std::vector<std::string>> invocations() const;
    std::vector<std::filesystem::path> opened() const;
    // The names that "run" was started with, in order.
    std::vector<std::string> runs() const;

    bool isExecutable() const override;
    ProcessResult invoke(const std::vector<std::string>& arguments) override;
    void open(const std::filesystem::path& file) override;

private:
    ProcessResult sign(const std::vector<std::string>& arguments);

    mutable std::mutex mutex_;
    bool executable_ = true;
    std::vector<std::string> installed_;
    std::optional<std::string> listing_;
    std::set<std::string> failingRuns_;
    SignMode signMode_ = SignMode::copy;
    std::string signMessage_;
    bool openingAdds_ = true;
    std::vector<std::vector<std::string>> invocations_;
    std::vector<std::filesystem::path> opened_;
    std::vector<std::string> runs_;
};

} // namespace orvane
