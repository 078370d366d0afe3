#pragma once
// The remote's two stored secrets: the computer's identity key and the relay room secret,
// each made on first use and stored in the secret store. A damaged item (wrong size, not a
// key) is replaced; a store that fails is reported so the caller can say phones must pair
// again after a restart. Neither value is ever logged. Main thread.

#include "CairnWire/PrivateKey.h"
#include "Orvane/platform/SecretStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvane::control {

inline constexpr std::string_view kIdentityService = "com.qandor.orvane.remote-identity";
inline constexpr std::string_view kRoomSecretService = "com.qandor.orvane.relay-room";

template <typename T> struct LoadedSecret {
    T value;
    bool made = false;                     // not found (or damaged): a new value was made
    std::optional<std::string> storeError; // the new value could not be kept
};

LoadedSecret<cairnwire::PrivateKey> loadIdentityKey(SecretStore& store);
LoadedSecret<cairnwire::Bytes> loadRoomSecret(SecretStore& store);

} // namespace orvane::control
