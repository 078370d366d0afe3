// Feeds arbitrary bytes to everything that reads input from a peer: the frame decoder, the
// message decoder, the relay envelope parser, the invite link parser, a session's open (both
// as raw sealed bytes and as the plaintext of an authentic box), the live-audio decoder, the
// typed pairing code and the pairing proof check. Whatever decodes must write back and read
// again to an equal value. The protocol's JSON reader must read every input exactly as the
// standard parser does.

#include "CairnWire/Crypto.h"
#include "CairnWire/LiveAudio.h"
#include "CairnWire/PairingCode.h"
#include "CairnWire/PairingInvite.h"
#include "CairnWire/Relay.h"
#include "CairnWire/RemoteCrypto.h"
#include "CairnWire/RemoteMessage.h"
#include "CairnWire/SecureSession.h"
#include "CairnWire/WireFrame.h"

#include "CairnWire/SameJson.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

using namespace cairnwire;

namespace {

SecureSession::Key fixedKey(std::uint8_t fill)
{
    SecureSession::Key key;
    key.fill(fill);
    return key;
}

// Accepted or refused alike, and the same value in every detail. The standard parser stops at
// a NUL byte, so the reference refuses any input holding one, as the protocol always has.
void checkJsonReader(std::span<const std::uint8_t> input)
{
    const auto read = WireJSON::decode(input);
    const bool hasNul = std::ranges::find(input, std::uint8_t{0}) != input.end();
    const Json reference = hasNul ? Json(Json::value_t::discarded)
                                  : Json::parse(input.begin(), input.end(), nullptr, /*allow_exceptions=*/false);
    if (read.has_value() == reference.is_discarded())
        std::abort();
    if (read && !test::sameJson(*read, reference))
        std::abort();
}

template <typename T> void checkRoundTrip(const T& value)
{
    auto bytes = value.encoded();
    if (!bytes)
        return; // a non-finite number read from input cannot be written; that is fine
    auto again = T::decode(*bytes);
    if (!again || !(*again == value))
        std::abort();
}

// Live audio: one sample per whole pair of bytes, each within [-1, 1] but for -32768, and
// every other sample writes back to the same two bytes.
void checkLiveAudio(std::span<const std::uint8_t> input)
{
    const auto samples = LiveAudio::decode(input);
    if (samples.size() != input.size() / 2)
        std::abort();
    const Bytes again = LiveAudio::encode(samples);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bool lowest = input[2 * i] == 0x00 && input[2 * i + 1] == 0x80;
        if (!std::isfinite(samples[i]) || std::fabs(samples[i]) > (lowest ? 1.0001f : 1.0f))
            std::abort();
        if (!lowest && (again[2 * i] != input[2 * i] || again[2 * i + 1] != input[2 * i + 1]))
            std::abort();
    }
}

// A typed pairing code: a valid one normalises to eight characters of the alphabet, shows as
// "XXXX-XXXX" and stays valid when typed as shown.
void checkPairingCode(std::string_view typed)
{
    const std::string code = PairingCode::normalized(typed);
    if (!PairingCode::isValid(typed))
        return;
    if (code.size() != PairingCode::length ||
        !std::ranges::all_of(code, [](char c) { return PairingCode::alphabet.find(c) != std::string_view::npos; }))
        std::abort();
    const std::string shown = PairingCode::formatted(code);
    if (shown.size() != 9 || shown[4] != '-' || !PairingCode::isValid(shown) || PairingCode::normalized(shown) != code)
        std::abort();
}

// The proof check: the input split into key, data, text and a claimed proof. The claimed proof
// passes only when it is the proof; the real proof always passes.
void checkProof(std::span<const std::uint8_t> input)
{
    if (input.size() < 3)
        return;
    const std::size_t keyLength = std::min<std::size_t>(input[0], input.size() - 1);
    const auto key = input.subspan(1, keyLength);
    auto rest = input.subspan(1 + keyLength);
    const std::size_t dataLength = rest.empty() ? 0 : std::min<std::size_t>(rest[0], rest.size() - 1);
    const auto data = rest.empty() ? rest : rest.subspan(1, dataLength);
    rest = rest.empty() ? rest : rest.subspan(1 + dataLength);
    const std::size_t textLength = std::min<std::size_t>(rest.size() / 2, 64);
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), textLength);
    const auto claimed = rest.subspan(textLength);
    const Bytes real = RemoteCrypto::proof(key, data, text);
    if (real.size() != 32 || !RemoteCrypto::verifyProof(key, data, text, real))
        std::abort();
    const bool same = claimed.size() == real.size() && std::ranges::equal(claimed, real);
    if (RemoteCrypto::verifyProof(key, data, text, claimed) != same)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    checkJsonReader(input);

    if (auto frame = WireFrame::decode(input)) {
        checkRoundTrip(*frame);
        if (auto* box = std::get_if<WireFrame::Box>(&frame->value)) {
            auto session = SecureSession::fromKeys(fixedKey(1), fixedKey(2));
            (void)session->open(box->sealed);
        }
    }
    if (auto message = RemoteMessage::decode(input))
        checkRoundTrip(*message);

    if (auto envelope = Relay::parseEnvelope(input)) {
        auto back = Relay::envelope(envelope->type, envelope->peerId, envelope->payload);
        if (!back || *back != Bytes(input.begin(), input.end()))
            std::abort();
    }

    (void)PairingInvite::fromUrl(std::string_view(reinterpret_cast<const char*>(data), size));
    checkLiveAudio(input);
    checkPairingCode(std::string_view(reinterpret_cast<const char*>(data), size));
    checkProof(input);

    // Raw bytes as a sealed box: must be refused without touching the counters.
    auto receiver = SecureSession::fromKeys(fixedKey(3), fixedKey(4), 0, 5);
    if (receiver->open(input))
        std::abort(); // cannot authenticate without the key
    if (receiver->receiveCounter() != 5)
        std::abort();

    // The same bytes as the plaintext of an authentic box: only the decoder decides.
    if (size > 0) {
        const std::uint8_t nonce[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6};
        auto sealed = Crypto::chachaPolySeal(fixedKey(4), nonce, input);
        if (!sealed)
            std::abort();
        Bytes box = {0, 0, 0, 0, 0, 0, 0, 6};
        box.insert(box.end(), sealed->begin(), sealed->end());
        auto opened = receiver->open(box);
        if (receiver->receiveCounter() != 6)
            std::abort();
        if (opened)
            checkRoundTrip(*opened);
    }
    return 0;
}
