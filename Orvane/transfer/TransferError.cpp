/*
 * Turns the reason an export folder was refused into one sentence for the operator, adding the
 * stored version or detail only for the kinds that carry one.
 */
#include "Orvane/transfer/TransferError.h"

#include <fmt/format.h>

namespace orvane {

std::string TransferError::description() const
{
    switch (kind) {
    case Kind::notAnExport:
        return "That folder isn't an Orvane export (no manifest.json).";
    case Kind::newerFormat:
        return fmt::format("This export was made by a newer Orvane (format {}). Update Orvane to import it.", version);
    case Kind::unreadable:
        return fmt::format("The export's manifest.json couldn't be read: {}", detail);
    case Kind::undecodable:
        return fmt::format("The export's manifest.json isn't valid: {}", detail);
    case Kind::tooLarge:
        return "The export's manifest.json is larger than 16 MiB.";
    case Kind::unsafeEntry:
        return fmt::format("The export can't be imported safely: {}", detail);
    }
    // Reached only if kind holds a value outside the enumerators, since every listed case returns.
    return "The export can't be imported.";
}

} // namespace orvane
