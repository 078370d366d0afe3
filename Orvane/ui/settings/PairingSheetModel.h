#pragma once
// The pairing sheet without widgets: a fresh invite and code from the remote controller each
// time it opens and on "New Code", the link to copy, the code block, the one-second countdown
// and the end of the invite: "Paired. You can close this." after a phone paired, or a prompt
// for a new code after too many wrong codes. However the sheet closes (Done, Escape, the
// window, its destruction), the invite and code are withdrawn from the hub, so a phone that has
// them but has not paired is refused. Main thread.

#include "CairnWire/PairingInvite.h"
#include "Orvane/base/Clock.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

namespace orvane {

class Clipboard;
namespace control {
class RemoteHub;
}

class PairingSheetModel : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Pair an iPhone";
    static constexpr const char* kPaired = "Paired. You can close this.";
    static constexpr const char* kLockedOut = "Too many wrong codes. Make a new code.";
    static constexpr const char* kExpired = "Expired";
    static constexpr const char* kNoListener =
        "The remote listener isn't running. Turn on \"Allow iPhone remotes\" first.";
    static constexpr const char* kCodeCaption = "Or type this code in the Remote";
    static constexpr const char* kCopyTooltip =
        "Copy the pairing link. On an iPhone signed in to the same Apple Account, paste it into the Remote.";

    struct Parts {
        control::RemoteHub& hub;
        // RemoteController::makePairingInvite: publishes the invite and a new code on the hub.
        std::function<std::optional<cairnwire::PairingInvite>()> makeInvite;
        // Whether the controller has a relay link (in any state).
        std::function<bool()> hasRelay;
        const Clock& clock;
        Clipboard* clipboard = nullptr;
    };

    explicit PairingSheetModel(Parts parts, QObject* parent = nullptr);
    // Withdraws the invite when still pending.
    ~PairingSheetModel() override;

    void regenerate();
    // Done: withdraws the invite and code from the hub.
    void finish();

    const std::optional<cairnwire::PairingInvite>& invite() const { return invite_; }
    std::string link() const;
    std::string instruction() const;
    // The hub's code as "ABCD-EFGH", while it holds one.
    std::optional<std::string> code() const;
    // "Pairing code A B C D - E F G H".
    std::optional<std::string> codeAccessibility() const;
    bool copied() const { return copied_; }
    // "Copy Link", or "Link Copied" after copying.
    const char* copyLabel() const { return copied_ ? "Link Copied" : "Copy Link"; }
    void copyLink();
    bool canMakeNewCode() const { return invite_.has_value(); }
    // The countdown line at the clock's time.
    std::string countdownLine() const;
    TimePoint expires() const { return expires_; }

signals:
    void changed();

private:
    void withdraw();

    Parts parts_;
    QPointer<control::RemoteHub> hub_;
    std::optional<cairnwire::PairingInvite> invite_;
    TimePoint expires_{};
    bool copied_ = false;
};

} // namespace orvane
