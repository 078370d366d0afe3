#pragma once
// The one reader of an export folder, for the import command and the demo library: finds and
// reads "manifest.json", decodes it, applies the version rule and refuses a damaged or hostile
// folder before anything is imported. Main thread or any thread (it only reads files).

#include "Orvane/transfer/TransferError.h"
#include "Orvane/transfer/TransferManifest.h"

#include <expected>
#include <filesystem>

namespace orvane::transfer {

// In this order: no manifest.json (notAnExport); one that leads outside the folder
// (unsafeEntry); over 16 MiB (tooLarge); not a regular file, or unreadable (unreadable: a pipe
// or device is never opened for reading); not JSON (undecodable); formatVersion 2 or
// more (newerFormat, judged before the full decoding so a newer layout still names its
// version); not a valid manifest (undecodable); then checkManifest.
std::expected<TransferManifest, TransferError> readExportFolder(const std::filesystem::path& folder);

// The safety checks of a decoded manifest against its folder, each naming the entry:
//  - an item's `file` must stay inside the folder (resolveInside: not absolute, no "..", no
//    link out); a missing file is allowed (the import reports it per item);
//  - every "custom:" chime string must be "custom:Chimes/<plain name>" (no folder, not "." or
//    "..");
//  - Quick Board slots of items and sequences and the keys of `boardZones` must be 1-9 (keys
//    exactly "1" to "9");
//  - zone channels must not be negative;
//  - a "Chimes" entry of the folder must not lead outside it.
std::expected<void, TransferError> checkManifest(const TransferManifest& manifest, const std::filesystem::path& folder);

// True for "custom:Chimes/<plain name>" and for every chime string that is not "custom:".
bool isSafeChimeString(std::string_view chime);

} // namespace orvane::transfer
