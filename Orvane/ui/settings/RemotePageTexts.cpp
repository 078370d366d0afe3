/*
 * Turns the state of connections, phones and the relay into the wording the operator reads.
 * counts() reduces the hub's connections to two numbers, which statusLine() and footerLine() each
 * put into words for their own place. The relay row first asks relayCanConnect() about the typed
 * address and only then describes the link. No function keeps state, and the present time is
 * passed in.
 */
#include "Orvane/ui/settings/RemotePageTexts.h"

#include "CairnWire/RemoteCrypto.h"
#include "Orvane/control/RemoteConnection.h"
#include "Orvane/control/RemoteController.h"
#include "Orvane/model/entities/PairedRemote.h"

#include <fmt/format.h>

#include <chrono>

namespace orvane::RemotePageTexts {

Counts counts(const std::vector<std::shared_ptr<control::RemoteConnection>>& connections)
{
    Counts out;
    for (const auto& c : connections) {
        // Null entries and connections still being set up are left out of both numbers.
        if (!c || !c->isEstablished())
            continue;
        ++out.connected;
        // Relay connections count in both numbers: three established, one of them by relay, gives
        // "Listening · 3 connected (1 via relay)".
        if (c->transport == "relay")
            ++out.viaRelay;
    }
    return out;
}

std::string statusLine(Counts counts)
{
    std::string line = fmt::format("Listening · {} connected", counts.connected);
    if (counts.viaRelay >= 1)
        line += fmt::format(" ({} via relay)", counts.viaRelay);
    return line;
}

std::string footerLine(Counts counts)
{
    std::string line = fmt::format("Remotes: {} connected", counts.connected);
    if (counts.viaRelay >= 1)
        line += fmt::format(" ({} relay)", counts.viaRelay);
    return line;
}

std::string relativeTime(TimePoint moment, TimePoint now)
{
    using namespace std::chrono;
    // The cast drops part seconds. A moment later than now gives zero or a negative number and so
    // reads "now".
    const long long s = duration_cast<seconds>(now - moment).count();
    auto ago = [](long long n, const char* unit) { return fmt::format("{} {}{} ago", n, unit, n == 1 ? "" : "s"); };
    if (s < 60)
        return "now";
    // Each test relies on the ones above having ruled out shorter times, so their order matters.
    // 3599 seconds gives "59 minutes ago", and 3600 gives "1 hour ago".
    if (s < 3600)
        return ago(s / 60, "minute");
    if (s < 86400)
        return ago(s / 3600, "hour");
    const long long days = s / 86400;
    if (days == 1)
        return "yesterday";
    if (days < 7)
        return ago(days, "day");
    // Whole weeks are counted by division: 13 days is "last week", 14 is "2 weeks ago" and 29 is
    // "4 weeks ago".
    if (days < 30)
        return days < 14 ? "last week" : ago(days / 7, "week");
    // A month counts as 30 days here, so 59 days is "last month", 60 is "2 months ago" and 364 is
    // "12 months ago".
    if (days < 365)
        return days < 60 ? "last month" : ago(days / 30, "month");
    return days < 730 ? "last year" : ago(days / 365, "year");
}

std::string pairedCaption(const PairedRemote& phone, TimePoint now)
{
    // The span views the phone's key bytes in place, without a copy, so it is valid only while the
    // phone's key is unchanged.
    const auto* key = reinterpret_cast<const std::uint8_t*>(phone.publicKey.constData());
    const std::string fingerprint =
        cairnwire::RemoteCrypto::fingerprint(std::span<const std::uint8_t>(key, std::size_t(phone.publicKey.size())));
    return fingerprint + " · " + (phone.lastSeenAt ? "seen " + relativeTime(*phone.lastSeenAt, now) : "not seen yet");
}

bool isConnected(const std::vector<std::shared_ptr<control::RemoteConnection>>& connections, const std::string& name)
{
    for (const auto& c : connections)
        if (c)
            if (const auto* e = std::get_if<control::RemoteConnection::Established>(&c->state()); e && e->name == name)
                return true;
    return false;
}

std::string removeTitle(const std::string& name)
{
    return "Remove " + name + "?";
}

std::string relayStatus(const control::RelayLink::State& state, const QUrl& url)
{
    using Kind = control::RelayLink::State::Kind;
    switch (state.kind) {
    case Kind::off:
        return kNotConnected;
    case Kind::connecting:
        return "Connecting…";
    case Kind::connected: {
        const QString host = url.host();
        // A URL without a host still gives a full sentence, "Connected to relay".
        return "Connected to " + (host.isEmpty() ? std::string("relay") : host.toStdString());
    }
    case Kind::failed:
        return "Not connected (" + state.reason + "); retrying";
    }
    return kNotConnected;
}

std::string relayRowStatus(const std::string& typed, const control::RelayLink* link)
{
    // The typed address is checked first, so while it is unusable the row asks for one even if a
    // link exists.
    if (!relayCanConnect(typed))
        return kEnterRelay;
    return link ? relayStatus(link->state(), link->url()) : kNotConnected;
}

bool relayCanConnect(const std::string& typed)
{
    // Using the controller's own normalising keeps the page's idea of a usable address the same as
    // the controller's.
    return control::RemoteController::normalizedRelayURL(typed).has_value();
}

} // namespace orvane::RemotePageTexts
