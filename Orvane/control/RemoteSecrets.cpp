/*
 * Loads each of the remote's two secrets from the store, or makes and stores a new one when the
 * stored item is absent or unusable.
 */
#include "Orvane/control/RemoteSecrets.h"

#include "CairnWire/Relay.h"

namespace orvane::control {

LoadedSecret<cairnwire::PrivateKey> loadIdentityKey(SecretStore& store)
{
    // Both checks must pass: 32 bytes that fromRaw rejects also fall through to a new key, which
    // is stored under the same name.
    if (auto data = store.read(kIdentityService); data && data->size() == 32) {
        if (auto key = cairnwire::PrivateKey::fromRaw(*data))
            return {*key, false, std::nullopt};
    }
    auto key = cairnwire::PrivateKey::generate();
    auto stored = store.store(kIdentityService, key.raw());
    // A failed store still returns a usable key, with the error beside it.
    return {key, true, stored ? std::nullopt : std::optional<std::string>(stored.error())};
}

LoadedSecret<cairnwire::Bytes> loadRoomSecret(SecretStore& store)
{
    if (auto data = store.read(kRoomSecretService); data && data->size() == cairnwire::Relay::roomSecretBytes)
        return {*data, false, std::nullopt};
    auto secret = cairnwire::Relay::newRoomSecret();
    auto stored = store.store(kRoomSecretService, secret);
    return {secret, true, stored ? std::nullopt : std::optional<std::string>(stored.error())};
}

} // namespace orvane::control
