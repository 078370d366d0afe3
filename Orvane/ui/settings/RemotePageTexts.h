#pragma once
// The texts of the remote pages: the connection counts of the status row and the sidebar
// footer, the paired-phone caption with its last-seen wording, and the relay row's status.
// Plain functions; the pages call them with the hub's connections and the clock's time.

#include "Orvane/base/Clock.h"
#include "Orvane/control/RelayLink.h"

#include <QUrl>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
struct PairedRemote;
namespace control {
class RemoteConnection;
}

namespace RemotePageTexts {

inline constexpr const char* kOffNote =
    "Phones can play Quick Board buttons, Stop All, hold the schedule and talk to the PA, only while Live. They "
    "connect over this computer's Wi-Fi, or from anywhere once a relay is set up.";
inline constexpr const char* kLiveNote =
    "Phones can play Quick Board buttons, Stop All, hold the schedule and talk to the PA, only while Live. They "
    "connect over this computer's Wi-Fi, or through the relay when it's on. Everything is encrypted end to end; "
    "removing "
    "a phone cuts it off immediately.";
inline constexpr const char* kRelayNote =
    "Phones try this Wi-Fi first, then the relay. The relay only passes along encrypted messages. Phones paired "
    "before the relay was set up need to be paired again to learn its address.";
inline constexpr const char* kEnterRelay = "Enter the relay's address.";
inline constexpr const char* kNotConnected = "Not connected";
inline constexpr const char* kRelayExample = "relay.example.org";

// N: established connections; M: those of them through the relay.
struct Counts {
    long long connected = 0;
    long long viaRelay = 0;
    bool operator==(const Counts&) const = default;
};
Counts counts(const std::vector<std::shared_ptr<control::RemoteConnection>>& connections);
// "Listening · N connected" and " (M via relay)" when M is 1 or more.
std::string statusLine(Counts counts);
// "Remotes: N connected" and " (M relay)" when M is 1 or more.
std::string footerLine(Counts counts);

// The platform-style relative wording of a moment: "now", "5 minutes ago", "yesterday",
// "3 weeks ago"; a moment after `now` reads "now".
std::string relativeTime(TimePoint moment, TimePoint now);
// The fingerprint of the phone's key, " · ", then "not seen yet" or "seen " and the relative time.
std::string pairedCaption(const PairedRemote& phone, TimePoint now);
// Whether an established connection carries this phone name.
bool isConnected(const std::vector<std::shared_ptr<control::RemoteConnection>>& connections, const std::string& name);
// "Remove <name>?"
std::string removeTitle(const std::string& name);
inline constexpr const char* kRemoveMessage = "It will need to be paired again to control this computer.";

// The link's state as one line; "Connected to " the host, or "relay" without one.
std::string relayStatus(const control::RelayLink::State& state, const QUrl& url);
// The relay row: "Enter the relay's address." while the typed text does not normalise, else the
// link's status, else "Not connected".
std::string relayRowStatus(const std::string& typed, const control::RelayLink* link);
bool relayCanConnect(const std::string& typed);

} // namespace RemotePageTexts
} // namespace orvane
