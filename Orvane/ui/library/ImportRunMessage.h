#pragma once
// What the library page's alert says after an import run: every file that was already in the
// library or could not come in. A short run lists each file on its own line; a long one is
// summed up, so that the alert stays readable and its OK button on screen: the files already
// there by count with a few of their names, the failures with their reasons up to a handful
// (every failure is also in the operator log). Pure; any thread.

#include "Orvane/content/LibraryImports.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvane {

// Runs of up to this many lines show every line as it is.
inline constexpr std::size_t kImportLinesListed = 8;
// A longer run names this many of the files already there and lists this many failures.
inline constexpr std::size_t kImportNamesShown = 3;
inline constexpr std::size_t kImportFailuresShown = 5;

std::string importRunMessage(const std::vector<ImportRunLine>& lines);

} // namespace orvane
