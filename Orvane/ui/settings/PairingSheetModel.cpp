/*
 * Follows one pairing invite from its making to its withdrawal. regenerate() gets an invite and
 * starts the countdown, the getters combine that invite with what the hub still holds, and
 * finish() or the destructor takes it back. Construction makes no invite, so regenerate() must run
 * before there is a link to show. The hub is held through a QPointer, and its users check for
 * null.
 */
#include "Orvane/ui/settings/PairingSheetModel.h"

#include "CairnWire/PairingCode.h"
#include "Orvane/control/RemoteHub.h"
#include "Orvane/ui/main/Clipboard.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

namespace orvane {

// parts_ is declared before hub_ and expires_, so it is filled by the time their initialisers read
// it. With expires_ set to the present, the countdown reads "Expired" until regenerate() runs.
PairingSheetModel::PairingSheetModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), hub_(&parts_.hub), expires_(parts_.clock.now())
{
    connect(hub_, &control::RemoteHub::pendingChanged, this, &PairingSheetModel::changed);
}

PairingSheetModel::~PairingSheetModel()
{
    withdraw();
}

void PairingSheetModel::regenerate()
{
    invite_ = parts_.makeInvite ? parts_.makeInvite() : std::nullopt;
    // The lifetime is in seconds; once the hub is gone, 300 stands in, which is five minutes.
    const double lifetime = hub_ ? hub_->inviteLifetime : 300;
    expires_ =
        parts_.clock.now() + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(lifetime));
    copied_ = false;
    emit changed();
}

void PairingSheetModel::finish()
{
    withdraw();
}

// finish() and the destructor may both call this. The second call does nothing once the hub no
// longer holds this token.
void PairingSheetModel::withdraw()
{
    // Only our own invite: another sheet's newer one stays.
    if (hub_ && invite_ && hub_->pendingInvite() && hub_->pendingInvite()->token == invite_->token)
        hub_->clearInvite();
}

std::string PairingSheetModel::link() const
{
    return invite_ ? invite_->url() : std::string();
}

std::string PairingSheetModel::instruction() const
{
    if (parts_.hasRelay && parts_.hasRelay())
        return "Open Orvane Remote on the iPhone and scan this code, or send it the link. With the relay on, the "
               "iPhone can be on any network; typing the code needs the same Wi-Fi as this computer.";
    return "Open Orvane Remote on the iPhone and scan this code. The iPhone must be on the same Wi-Fi as this "
           "computer.";
}

std::optional<std::string> PairingSheetModel::code() const
{
    // The code is read from the hub each time and not kept here, so it vanishes from the sheet as
    // soon as the hub drops it.
    if (!hub_ || !hub_->pendingCode())
        return std::nullopt;
    return cairnwire::PairingCode::formatted(*hub_->pendingCode());
}

std::optional<std::string> PairingSheetModel::codeAccessibility() const
{
    const auto shown = code();
    if (!shown)
        return std::nullopt;
    std::string out = "Pairing code";
    const QString text = QString::fromStdString(*shown);
    // A space before each character lets a screen reader speak them one by one: "AB-C" becomes
    // "Pairing code A B - C".
    for (QChar c : text)
        out += " " + QString(c).toStdString();
    return out;
}

void PairingSheetModel::copyLink()
{
    if (!invite_)
        return;
    if (parts_.clipboard)
        parts_.clipboard->setText(QString::fromStdString(link()));
    copied_ = true;
    emit changed();
}

std::string PairingSheetModel::countdownLine() const
{
    // An invite we hold but the hub no longer does has ended early, and the count of wrong codes
    // tells a lockout from a pairing. This comes before the time check, or the countdown would go
    // on running after a phone had paired.
    if (invite_ && hub_ && !hub_->pendingInvite())
        return hub_->wrongCodes() >= control::RemoteHub::kWrongCodeLimit ? kLockedOut : kPaired;
    const double left = std::chrono::duration<double>(expires_ - parts_.clock.now()).count();
    // Fractions are dropped: 125.9 seconds left shows "2:05", and 0.9 seconds left already counts
    // as expired.
    const long long s = static_cast<long long>(std::trunc(left));
    if (s < 1)
        return kExpired;
    return fmt::format("Code expires in {}:{:02d}", s / 60, int(s % 60));
}

} // namespace orvane
