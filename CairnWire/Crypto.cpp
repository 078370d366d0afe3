/*
 * Wraps OpenSSL for random bytes, hashing, key derivation, X25519 and ChaCha20-Poly1305, and turns
 * its return codes into results. A failure in the random generator, SHA-256 or HMAC ends the
 * process, while key derivation, key agreement and the cipher hand back a WireError. The functions
 * share no mutable state; what OpenSSL allocates is owned by a local smart pointer and freed on
 * every return path. chachaPolyOpen reverses chachaPolySeal and needs the same key, nonce and
 * associated data.
 */
#include "CairnWire/Crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace cairnwire::Crypto {
namespace {

// The deleters let std::unique_ptr release OpenSSL objects through their own free functions, so
// early returns need no cleanup code.
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
struct KdfFree {
    void operator()(EVP_KDF* p) const { EVP_KDF_free(p); }
};
struct KdfCtxFree {
    void operator()(EVP_KDF_CTX* p) const { EVP_KDF_CTX_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// The cipher calls take int lengths.
constexpr std::size_t kLargestText = 1u << 30;

WireError cryptoError(const char* what)
{
    return {WireError::Kind::crypto, what};
}

// OpenSSL wants a valid pointer even for zero-length input.
const unsigned char* ptr(ByteView v)
{
    // Callers pass the view's real length beside this pointer, so for an empty view the length is
    // 0 and this byte is not read.
    static const unsigned char empty = 0;
    return v.empty() ? &empty : v.data();
}

Pkey privateKeyFrom(ByteView raw)
{
    return Pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, raw.data(), raw.size()));
}

} // namespace

void fillRandom(std::span<std::uint8_t> out)
{
    if (out.empty())
        return;
    // RAND_bytes reports success only as 1; its failure codes include a negative value, so a plain
    // truth test would accept a failure.
    if (RAND_bytes(out.data(), int(out.size())) != 1) {
        std::fputs("The system's secure random generator failed.\n", stderr);
        std::abort();
    }
}

Bytes randomBytes(std::size_t count)
{
    Bytes out(count);
    fillRandom(out);
    return out;
}

std::uint64_t randomUInt64()
{
    std::uint8_t b[8];
    fillRandom(b);
    std::uint64_t v = 0;
    // The first byte drawn ends up highest: 01 02 03 04 05 06 07 08 gives 0x0102030405060708.
    for (std::uint8_t x : b)
        v = (v << 8) | x;
    return v;
}

Bytes sha256(ByteView data)
{
    Bytes out(32);
    unsigned int length = 0;
    // SHA-256 output is always 32 bytes, so the reported length needs no check.
    if (EVP_Digest(ptr(data), data.size(), out.data(), &length, EVP_sha256(), nullptr) != 1)
        std::abort();
    return out;
}

Bytes hmacSha256(ByteView key, ByteView data)
{
    Bytes out(32);
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), ptr(key), int(key.size()), ptr(data), data.size(), out.data(), &length))
        std::abort();
    return out;
}

WireResult<Bytes> hkdfSha256(ByteView inputKeyMaterial, ByteView salt, ByteView info, std::size_t length)
{
    // Declared before ctx, so it is destroyed after the context made from it.
    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr));
    if (!kdf)
        return std::unexpected(cryptoError("HKDF is not available."));
    std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        return std::unexpected(cryptoError("HKDF could not start."));
    // A writable array because the parameter constructor takes a non-const char*. The length 0
    // given with it below tells OpenSSL to measure the string itself.
    char digest[] = "SHA256";
    // The casts drop const only to fit the parameter type; the derivation reads these buffers. No
    // mode is set, which leaves OpenSSL's default of extract followed by expand.
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<unsigned char*>(ptr(inputKeyMaterial)),
                                          inputKeyMaterial.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<unsigned char*>(ptr(salt)), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<unsigned char*>(ptr(info)), info.size()),
        OSSL_PARAM_construct_end(),
    };
    Bytes out(length);
    // A zero length is refused before OpenSSL is called. The upper limit comes from HKDF itself,
    // 255 blocks of 32 bytes or 8160 in all, and a longer request fails in the derive call.
    if (length == 0 || EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1)
        return std::unexpected(cryptoError("HKDF failed."));
    return out;
}

WireResult<Bytes> x25519PublicKey(ByteView privateKey)
{
    if (privateKey.size() != kKeyBytes)
        return std::unexpected(WireError{WireError::Kind::badKey, "A private key must be 32 bytes."});
    Pkey key = privateKeyFrom(privateKey);
    if (!key)
        return std::unexpected(cryptoError("The private key was refused."));
    Bytes out(kKeyBytes);
    // In and out: the buffer's capacity going in, the number of bytes written coming out.
    std::size_t length = out.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), out.data(), &length) != 1 || length != kKeyBytes)
        return std::unexpected(cryptoError("The public key could not be computed."));
    return out;
}

WireResult<Bytes> x25519(ByteView privateKey, ByteView peerPublicKey)
{
    if (peerPublicKey.size() != kKeyBytes)
        return std::unexpected(WireError{WireError::Kind::badKey, "A public key must be 32 bytes."});
    if (privateKey.size() != kKeyBytes)
        return std::unexpected(WireError{WireError::Kind::badKey, "A private key must be 32 bytes."});
    // Both keys are built before either is tested, so a refusal of one looks the same to the
    // caller as a refusal of the other.
    Pkey mine = privateKeyFrom(privateKey);
    Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peerPublicKey.data(), peerPublicKey.size()));
    if (!mine || !peer)
        return std::unexpected(WireError{WireError::Kind::badKey, "The key was refused."});
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(mine.get(), nullptr));
    // The order is fixed: the context must be initialised for derivation before it accepts a peer,
    // and needs the peer before it can derive.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1)
        return std::unexpected(WireError{WireError::Kind::badKey, "The key was refused."});
    Bytes secret(kKeyBytes);
    std::size_t length = secret.size();
    // Kept in a flag instead of returning at once, so that a failed derivation also passes through
    // the wipe below.
    const bool derived = EVP_PKEY_derive(ctx.get(), secret.data(), &length) == 1 && length == kKeyBytes;
    // A small-order peer point gives the all-zero secret, which carries no secrecy at all.
    unsigned char any = 0;
    // ORs all 32 bytes without stopping early, so the time taken does not show where the first
    // non-zero byte is.
    for (auto b : secret)
        any |= b;
    if (!derived || any == 0) {
        cleanse(secret);
        return std::unexpected(WireError{WireError::Kind::badKey, "The key agreement failed."});
    }
    return secret;
}

WireResult<Bytes> chachaPolySeal(ByteView key, ByteView nonce, ByteView plaintext, ByteView associatedData)
{
    // OpenSSL receives the key and nonce as bare pointers and reads the full 32 and 12 bytes, so
    // shorter views would be read past their end.
    if (key.size() != kKeyBytes || nonce.size() != kNonceBytes)
        return std::unexpected(cryptoError("The key or nonce has the wrong length."));
    // The limit of 1073741824 stays below the largest 32-bit int, 2147483647, so the int casts
    // below keep their value.
    if (plaintext.size() > kLargestText || associatedData.size() > kLargestText)
        return std::unexpected(cryptoError("The text is too long to seal."));
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    // Room for the text and its tag: 100 bytes of plaintext give 116, with ciphertext at 0 to 99
    // and the tag at 100 to 115.
    Bytes out(plaintext.size() + kTagBytes);
    int length = 0;
    // Started in two steps: the cipher is chosen first, then the nonce length is set, and only
    // then are the key and nonce loaded, since the length must be known before the nonce is read.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IVLEN, int(kNonceBytes), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1)
        return std::unexpected(cryptoError("The cipher could not start."));
    // A null output buffer marks the input as associated data, which is authenticated but not
    // encrypted. It has to go in before any text.
    if (!associatedData.empty() &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, associatedData.data(), int(associatedData.size())) != 1)
        return std::unexpected(cryptoError("The cipher failed."));
    int written = 0;
    if (!plaintext.empty()) {
        if (EVP_EncryptUpdate(ctx.get(), out.data(), &length, plaintext.data(), int(plaintext.size())) != 1)
            return std::unexpected(cryptoError("The cipher failed."));
        written = length;
    }
    // The tag exists only once the final call has run. A stream cipher adds no padding, so the tag
    // starts exactly at plaintext.size().
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, int(kTagBytes), out.data() + plaintext.size()) != 1)
        return std::unexpected(cryptoError("The cipher failed."));
    return out;
}

WireResult<Bytes> chachaPolyOpen(ByteView key, ByteView nonce, ByteView sealed, ByteView associatedData)
{
    // One error serves every failure here, so the caller cannot tell a wrong length from a wrong
    // key or an altered box.
    const WireError failed{WireError::Kind::decryptFailed, "The box could not be opened."};
    if (key.size() != kKeyBytes || nonce.size() != kNonceBytes || sealed.size() < kTagBytes ||
        sealed.size() > kLargestText || associatedData.size() > kLargestText)
        return std::unexpected(failed);
    // Cannot wrap, because boxes shorter than the tag were refused above. A box of exactly 16
    // bytes holds an empty text and is still authenticated.
    const std::size_t textLength = sealed.size() - kTagBytes;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    Bytes out(textLength);
    int length = 0;
    // Copied out because the control call takes a non-const pointer, while sealed is read-only.
    unsigned char tag[kTagBytes];
    std::copy(sealed.begin() + std::ptrdiff_t(textLength), sealed.end(), tag);
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_IVLEN, int(kNonceBytes), nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, int(kTagBytes), tag) != 1)
        return std::unexpected(failed);
    if (!associatedData.empty() &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, associatedData.data(), int(associatedData.size())) != 1)
        return std::unexpected(failed);
    int written = 0;
    if (textLength > 0) {
        if (EVP_DecryptUpdate(ctx.get(), out.data(), &length, sealed.data(), int(textLength)) != 1)
            return std::unexpected(failed);
        written = length;
    }
    // With no text, out is empty and its data() may be null, so the final call gets this buffer
    // instead.
    unsigned char finalBlock[16];
    // This is where the tag is compared. Until it returns 1, the bytes in out are decrypted but
    // unproven.
    if (EVP_DecryptFinal_ex(ctx.get(), textLength > 0 ? out.data() + written : finalBlock, &length) != 1) {
        cleanse(out); // unauthenticated plaintext never leaves
        return std::unexpected(failed);
    }
    return out;
}

bool constantTimeEqual(ByteView a, ByteView b)
{
    if (a.size() != b.size())
        return false;
    // Two empty views are equal, and their pointers, which may be null, stay out of the
    // comparison.
    if (a.empty())
        return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void cleanse(std::span<std::uint8_t> secret)
{
    // OPENSSL_cleanse is used because a plain memset on memory about to be released may be
    // optimised away.
    if (!secret.empty())
        OPENSSL_cleanse(secret.data(), secret.size());
}

} // namespace cairnwire::Crypto
