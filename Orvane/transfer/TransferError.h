#pragma once
// Why an export folder is refused before anything of it is imported. Each case has one
// description for the operator. Plain value; any thread.

#include <cstdint>
#include <string>

namespace orvane {

struct TransferError {
    enum class Kind {
        notAnExport, // no manifest.json in the folder
        newerFormat, // formatVersion 2 or more: `version`
        unreadable,  // manifest.json could not be read from disk: `detail`
        undecodable, // manifest.json is not a valid manifest: `detail`
        tooLarge,    // manifest.json is over kMaxManifestBytes
        unsafeEntry, // an entry that would reach outside the folder or the library: `detail`
    };
    static constexpr std::uintmax_t kMaxManifestBytes = 16u * 1024u * 1024u;

    Kind kind = Kind::notAnExport;
    std::int64_t version = 0;
    std::string detail;

    static TransferError notAnExport() { return {Kind::notAnExport, 0, {}}; }
    static TransferError newerFormat(std::int64_t v) { return {Kind::newerFormat, v, {}}; }
    static TransferError unreadable(std::string d) { return {Kind::unreadable, 0, std::move(d)}; }
    static TransferError undecodable(std::string d) { return {Kind::undecodable, 0, std::move(d)}; }
    static TransferError tooLarge() { return {Kind::tooLarge, 0, {}}; }
    static TransferError unsafeEntry(std::string d) { return {Kind::unsafeEntry, 0, std::move(d)}; }

    std::string description() const;
    bool operator==(const TransferError&) const = default;
};

} // namespace orvane
