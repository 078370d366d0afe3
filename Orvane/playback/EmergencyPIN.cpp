#include "Orvane/playback/EmergencyPIN.h"

#include "Orvane/base/Defaults.h"
#include "Orvane/base/Sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>

namespace orvane {

namespace {

// The salt of the older stored form, the same on every installation. Kept only so that a
// hash stored in that form still verifies.
constexpr std::string_view kFixedSalt = "kvoltramidusanx-wharfline:";
constexpr std::size_t kSaltBytes = 16;

std::string hexText(const unsigned char* bytes, std::size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0f];
    }
    return text;
}

bool isLowerHex(const std::string& text, std::size_t length)
{
    if (text.size() != length)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

EmergencyPIN::EmergencyPIN(Defaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults), isSet_(defaults.stringValue(kHashKey).has_value())
{
}

bool EmergencyPIN::isValidForm(const std::string& pin)
{
    // Only ASCII digits count, so bytes and characters are the same thing here: any byte
    // outside '0'-'9' (a letter, a space, a full-width digit's UTF-8) fails.
    if (pin.size() < 4 || pin.size() > 6)
        return false;
    for (char c : pin)
        if (c < '0' || c > '9')
            return false;
    return true;
}

std::string EmergencyPIN::hash(const std::string& pin)
{
    std::string bytes(kFixedSalt);
    bytes += pin;
    return sha256Hex(sha256(bytes));
}

std::string EmergencyPIN::derivedHash(const std::string& pin, const std::string& salt)
{
    std::array<unsigned char, 32> key{};
    if (PKCS5_PBKDF2_HMAC(pin.data(), static_cast<int>(pin.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), kIterations, EVP_sha256(), static_cast<int>(key.size()),
                          key.data()) != 1)
        std::abort(); // cannot fail short of memory exhaustion; a wrong hash would lock the operator out
    return hexText(key.data(), key.size());
}

std::string EmergencyPIN::installationSalt()
{
    if (auto stored = defaults_.stringValue(kSaltKey); stored && isLowerHex(*stored, 2 * kSaltBytes))
        return *stored;
    std::array<unsigned char, kSaltBytes> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        std::abort(); // a predictable salt must never be handed out
    const std::string salt = hexText(bytes.data(), bytes.size());
    defaults_.set(kSaltKey, salt);
    return salt;
}

EmergencyPIN::Result EmergencyPIN::check(const std::string& pin, TimePoint now)
{
    const std::optional<std::string> stored = defaults_.stringValue(kHashKey);
    if (!stored)
        return Result::notSet();
    if (lockedUntil_ && *lockedUntil_ > now)
        return Result::locked(*lockedUntil_);

    bool right = false;
    if (auto salt = defaults_.stringValue(kSaltKey); salt && isLowerHex(*salt, 2 * kSaltBytes))
        right = sameText(derivedHash(pin, *salt), *stored);
    if (!right && sameText(hash(pin), *stored)) {
        right = true;
        // Upgrade the older form now that the PIN is known to be right.
        const std::string salt = installationSalt();
        defaults_.set(kHashKey, derivedHash(pin, salt));
    }

    if (right) {
        failures_ = 0;
        publishLockedUntil(std::nullopt);
        return Result::ok();
    }
    ++failures_;
    if (failures_ < kTriesBeforeLockOut)
        return Result::wrong();
    failures_ = 0;
    const TimePoint until = now + kLockOut;
    publishLockedUntil(until);
    return Result::locked(until);
}

bool EmergencyPIN::set(const std::string& pin)
{
    if (!isValidForm(pin))
        return false;
    const std::string salt = installationSalt();
    if (!defaults_.set(kHashKey, derivedHash(pin, salt)))
        return false;
    if (!isSet_) {
        isSet_ = true;
        emit isSetChanged();
    }
    return true;
}

void EmergencyPIN::remove()
{
    defaults_.remove(kHashKey);
    if (isSet_) {
        isSet_ = false;
        emit isSetChanged();
    }
}

void EmergencyPIN::publishLockedUntil(std::optional<TimePoint> until)
{
    if (lockedUntil_ == until)
        return;
    lockedUntil_ = until;
    emit lockedUntilChanged();
}

} // namespace orvane
