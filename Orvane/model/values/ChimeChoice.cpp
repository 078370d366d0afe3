/*
 * Turns a chime choice into its stored string and back, and into the text shown for it. parse and
 * raw share the same prefixes, so a choice written by raw reads back equal.
 */
#include "Orvane/model/values/ChimeChoice.h"

namespace orvane {
namespace {

constexpr std::string_view kBuiltInPrefix = "builtin:";
constexpr std::string_view kCustomPrefix = "custom:";
constexpr std::string_view kNone = "none";

// The file's name without folders and without its last extension ("Chimes/a.b.caf" -> "a.b").
std::string fileStem(std::string_view path)
{
    // Stops at one character, so a path of "/" alone is not emptied.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (const auto slash = path.rfind('/'); slash != std::string_view::npos && path.size() > 1)
        path.remove_prefix(slash + 1);
    // A dot in first place starts the name rather than an extension, so ".caf" stays ".caf".
    if (const auto dot = path.rfind('.'); dot != std::string_view::npos && dot > 0)
        path = path.substr(0, dot);
    return std::string(path);
}

} // namespace

ChimeChoice ChimeChoice::parse(std::string_view text)
{
    if (text.starts_with(kBuiltInPrefix)) {
        // An unknown name falls through: "builtin:gong" does not start with "custom:" either, so
        // it ends as no chime.
        if (auto chime = builtInChimeFromRaw(text.substr(kBuiltInPrefix.size())))
            return builtIn(*chime);
    }
    if (text.starts_with(kCustomPrefix))
        return custom(std::string(text.substr(kCustomPrefix.size())));
    return none();
}

std::string ChimeChoice::raw() const
{
    if (const auto* b = std::get_if<BuiltIn>(&value))
        return std::string(kBuiltInPrefix) + std::string(rawValue(b->chime));
    if (const auto* c = std::get_if<Custom>(&value))
        return std::string(kCustomPrefix) + c->path;
    return std::string(kNone);
}

std::string ChimeChoice::displayName() const
{
    if (const auto* b = std::get_if<BuiltIn>(&value))
        return std::string(orvane::displayName(b->chime));
    if (const auto* c = std::get_if<Custom>(&value))
        return "Your chime: " + fileStem(c->path);
    return "No chime";
}

bool ChimeChoice::isEmergencyTone() const
{
    // Null for a custom file or no chime, so only built-in chimes can count as emergency tones.
    const auto* b = std::get_if<BuiltIn>(&value);
    return b && orvane::isEmergencyTone(b->chime);
}

} // namespace orvane
