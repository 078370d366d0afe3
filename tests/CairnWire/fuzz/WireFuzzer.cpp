// Feeds arbitrary bytes to everything that reads input from a peer: the frame decoder, the
// message decoder, the relay envelope parser, the invite link parser and a session's open
// (both as raw sealed bytes and as the plaintext of an authentic box). Whatever decodes must
// write back and read again to an equal value.

#include "CairnWire/Crypto.h"
#include "CairnWire/PairingInvite.h"
#include "CairnWire/Relay.h"
#include "CairnWire/RemoteMessage.h"
#include "CairnWire/SecureSession.h"
#include "CairnWire/WireFrame.h"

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

template <typename T> void checkRoundTrip(const T& value)
{
    auto bytes = value.encoded();
    if (!bytes)
        return; // a non-finite number read from input cannot be written; that is fine
    auto again = T::decode(*bytes);
    if (!again || !(*again == value))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);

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
