#include "Orvane/base/Sha256.h"

#include <openssl/evp.h>

#include <fmt/format.h>

#include <cstdlib>

namespace orvane {

struct Sha256Stream::Context {
    EVP_MD_CTX* md = nullptr;
};

namespace {

// The digest cannot fail short of memory exhaustion; a hash that silently came out wrong would
// match the wrong audio or accept a wrong PIN, so stop instead.
void require(int ok)
{
    if (ok != 1)
        std::abort();
}

} // namespace

Sha256Stream::Sha256Stream() : context_(std::make_unique<Context>())
{
    context_->md = EVP_MD_CTX_new();
    if (!context_->md)
        std::abort();
    require(EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr));
}

Sha256Stream::~Sha256Stream()
{
    EVP_MD_CTX_free(context_->md);
}

void Sha256Stream::update(std::string_view bytes)
{
    require(EVP_DigestUpdate(context_->md, bytes.data(), bytes.size()));
}

Sha256Digest Sha256Stream::finish()
{
    Sha256Digest digest{};
    unsigned int length = 0;
    require(EVP_DigestFinal_ex(context_->md, digest.data(), &length));
    if (length != digest.size())
        std::abort();
    return digest;
}

Sha256Digest sha256(std::string_view bytes)
{
    Sha256Stream stream;
    stream.update(bytes);
    return stream.finish();
}

std::vector<std::string> sha256HexPairs(const Sha256Digest& digest)
{
    std::vector<std::string> pairs;
    pairs.reserve(digest.size());
    for (const std::uint8_t byte : digest)
        pairs.push_back(fmt::format("{:02x}", byte));
    return pairs;
}

std::string sha256Hex(const Sha256Digest& digest)
{
    std::string text;
    text.reserve(2 * digest.size());
    for (const std::string& pair : sha256HexPairs(digest))
        text += pair;
    return text;
}

} // namespace orvane
