#pragma once
// SHA-256 digests and their text form. The setup-code hash, the Emergency PIN hash and the
// content hash of imported audio all write a digest the same way: 32 two-digit lower-case
// hexadecimal pairs, joined without separator. Any thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes);

// The digest's 32 bytes in order, each as "%02x".
std::vector<std::string> sha256HexPairs(const Sha256Digest& digest);

// The pairs joined: 64 characters.
std::string sha256Hex(const Sha256Digest& digest);

// A digest fed in pieces, for files read in chunks.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void update(std::string_view bytes);
    Sha256Digest finish(); // the stream cannot be fed afterwards

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace orvane
