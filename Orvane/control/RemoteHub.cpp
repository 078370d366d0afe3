/*
 * Keeps the list of phone connections and the one pending invite through which a new phone pairs.
 * A phone that typed the code gets the invite from inviteForCode, and completePairing then checks
 * a proof made with that invite's token and stores the phone's key. Transports obtain a connection
 * from makeConnection and hand it back through disconnect, which also ends the phone talk if that
 * connection owned it. List and invite changes are announced by signals.
 */
#include "Orvane/control/RemoteHub.h"

#include "CairnWire/PairingCode.h"
#include "CairnWire/RemoteCrypto.h"

#include <QString>

#include <algorithm>
#include <fmt/format.h>

namespace orvane::control {

RemoteHub::RemoteHub(cairnwire::PrivateKey identity, RemoteActions* actions, PairedRemoteStore* store,
                     const Clock& clock, QObject* parent)
    : QObject(parent), identity_(std::move(identity)), actions_(actions), store_(store), clock_(clock)
{
}

RemoteHub::~RemoteHub()
{
    // Break the connections' hold on the transports' functions before they go.
    for (auto& connection : connections_) {
        connection->send = [](const cairnwire::WireFrame&) {};
        connection->close = [] {};
    }
}

void RemoteHub::offerInvite(cairnwire::PairingInvite invite, std::string code)
{
    pendingInvite_ = std::move(invite);
    pendingCode_ = std::move(code);
    // The count belongs to one offered code, so a new offer starts again from zero.
    wrongCodes_ = 0;
    inviteExpires_ = clock_.now() +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(inviteLifetime));
    emit pendingChanged();
}

void RemoteHub::clearInvite()
{
    pendingInvite_.reset();
    pendingCode_.reset();
    emit pendingChanged();
}

std::shared_ptr<RemoteConnection> RemoteHub::makeConnection()
{
    auto connection = std::make_shared<RemoteConnection>(*this);
    connections_.push_back(connection);
    emit connectionsChanged();
    return connection;
}

void RemoteHub::removeWhere(const std::function<bool(const RemoteConnection&)>& predicate)
{
    auto before = connections_.size();
    std::erase_if(connections_, [&](const auto& c) { return predicate(*c); });
    if (connections_.size() != before)
        emit connectionsChanged();
}

void RemoteHub::releaseLiveOwner(const RemoteConnection* connection)
{
    // Forgets the owner without calling endPhoneTalk, so a later disconnect of this connection
    // leaves the engine alone.
    if (liveOwner_.lock().get() == connection)
        liveOwner_.reset();
}

void RemoteHub::disconnect(const std::shared_ptr<RemoteConnection>& connection)
{
    // Without this check a null argument would equal an absent owner below and end a talk.
    if (!connection)
        return;
    // The engine's phone talk is ended only by the phone that owns it, and whenever that phone
    // goes before the engine reported the talk closed (open, starting, or stopped while starting).
    if (liveOwner_.lock() == connection) {
        liveOwner_.reset();
        if (actions_)
            actions_->endPhoneTalk(true, std::string("Phone disconnected"));
    }
    const RemoteConnection* target = connection.get();
    removeWhere([target](const RemoteConnection& c) { return &c == target; });
}

void RemoteHub::pruneClosed()
{
    std::erase_if(connections_, [](const auto& c) { return c->isClosed(); });
    emit connectionsChanged();
}

void RemoteHub::dropPhone(const QUuid& id)
{
    // Collected first because disconnect erases from connections_, which would invalidate a loop
    // over it. The copies also keep each connection alive through both calls.
    std::vector<std::shared_ptr<RemoteConnection>> dropped;
    for (const auto& c : connections_)
        if (c->remoteID() == id)
            dropped.push_back(c);
    for (const auto& c : dropped) {
        c->close();
        disconnect(c);
    }
}

bool RemoteHub::completePairing(std::span<const std::uint8_t> phoneKey, const std::string& phoneName,
                                std::span<const std::uint8_t> proof, TimePoint now)
{
    // The expiry moment itself is already too late: with a lifetime of 300 s, a proof at exactly
    // 300 s is refused.
    if (!pendingInvite_ || now >= inviteExpires_)
        return false;
    // The proof is checked against the name as the phone sent it; cleaning comes afterwards, since
    // a changed name would no longer match.
    if (!cairnwire::RemoteCrypto::verifyProof(pendingInvite_->token, phoneKey, phoneName, proof))
        return false;
    // Cleared before storing, so one invite pairs one phone. A failed proof returns earlier and
    // leaves the invite pending.
    clearInvite();
    const std::string name = cleanPhoneName(phoneName);
    // A key already in the store keeps its existing entry, and the new name is not written.
    if (store_ && !store_->findPairedRemote(phoneKey))
        store_->addPairedRemote(name, phoneKey);
    onLog("Remote paired: " + name, cairnwire::RemoteCrypto::fingerprint(phoneKey));
    return true;
}

std::optional<cairnwire::PairingInvite> RemoteHub::inviteForCode(const std::string& code, TimePoint now)
{
    if (!pendingInvite_ || !pendingCode_ || now >= inviteExpires_)
        return std::nullopt;
    if (cairnwire::PairingCode::normalized(code) == *pendingCode_)
        return pendingInvite_;
    wrongCodes_ += 1;
    onLog("Remote pairing: wrong code typed", fmt::format("{} of {}", wrongCodes_, kWrongCodeLimit));
    // The fifth wrong code withdraws the invite as well, so completePairing fails too until a new
    // offer.
    if (wrongCodes_ >= kWrongCodeLimit)
        clearInvite();
    return std::nullopt;
}

void RemoteHub::broadcast(const cairnwire::RemoteMessage& message)
{
    auto snapshot = connections_; // a send may end a connection
    for (const auto& c : snapshot)
        c->sendSealed(message);
}

std::string RemoteHub::cleanPhoneName(std::string_view name)
{
    const QList<uint> points = QString::fromUtf8(name.data(), qsizetype(name.size())).toUcs4();
    std::u32string kept;
    for (uint cp : points) {
        const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
        const bool separator = cp == 0x2028 || cp == 0x2029;
        const bool direction = (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E ||
            cp == 0x200F || cp == 0x061C;
        if (control || separator || direction)
            continue;
        // Counts kept code points, not bytes, and dropped ones use up no room: 3 control
        // characters followed by 70 letters give the first 64 letters.
        if (kept.size() == kMaxPhoneNameCharacters)
            break;
        kept.push_back(char32_t(cp));
    }
    return QString::fromUcs4(kept.data(), qsizetype(kept.size())).toStdString();
}

} // namespace orvane::control
