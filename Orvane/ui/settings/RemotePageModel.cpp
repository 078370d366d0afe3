/*
 * Gathers the remote controller's live parts, the stored settings and the library's paired phones
 * into one model for the pane and the sidebar. Store saves, controller changes and signals from
 * the hub, listener and relay all end in changed(), after which listeners read the getters again.
 * The controller is optional and may go away, as may its parts, so they are checked before each
 * use. The store, defaults and clock are references and must outlive the model.
 */
#include "Orvane/ui/settings/RemotePageModel.h"

#include "CairnWire/RemoteCrypto.h"
#include "Orvane/base/Defaults.h"
#include "Orvane/control/RemoteController.h"
#include "Orvane/model/entities/PairedRemote.h"
#include "Orvane/model/store/LibraryStore.h"
#include "Orvane/ui/settings/RemotePageTexts.h"
#include "Orvane/ui/settings/SettingsOptions.h"

namespace orvane {

namespace {

// The true flag sorts by ascending pairing time. A failed fetch gives an empty list, so callers
// see no phones instead of an error.
std::vector<Live<PairedRemote>> pairedPhones(LibraryStore& store)
{
    FetchRequest request;
    request.sortBy.push_back(SortKey{"pairedAt", true});
    auto rows = store.context().fetch<PairedRemote>(request);
    return rows ? std::move(*rows) : std::vector<Live<PairedRemote>>{};
}

} // namespace

RemotePageModel::RemotePageModel(Parts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), remote_(parts_.remote)
{
    // The observer captures this, so the destructor has to remove it; otherwise a later save would
    // call into a destroyed model.
    saveObserver_ = parts_.store.addSaveObserver([this] { emit changed(); });
    if (remote_)
        connect(remote_, &control::RemoteController::changed, this, [this] {
            // The new parts are followed before changed() goes out, so their signals are already
            // connected when listeners react.
            follow();
            emit changed();
        });
    // The controller may already have a hub, listener or relay, and no change signal would
    // announce those.
    follow();
}

RemotePageModel::~RemotePageModel()
{
    parts_.store.removeSaveObserver(saveObserver_);
}

// The controller's parts come and go: the hub, the listener and the relay link are followed
// afresh after every change the controller announces.
void RemotePageModel::follow()
{
    // Old connections go first. A hub that survived the change would otherwise be connected twice,
    // and one signal from it would emit changed() twice.
    for (const auto& c : followed_)
        disconnect(c);
    followed_.clear();
    if (!remote_)
        return;
    // The lambda has the same name as the signal, so this-> is needed to reach the signal inside
    // it.
    auto changed = [this] { emit this->changed(); };
    if (auto* hub = remote_->hub()) {
        followed_.push_back(connect(hub, &control::RemoteHub::connectionsChanged, this, changed));
        followed_.push_back(connect(hub, &control::RemoteHub::pendingChanged, this, changed));
    }
    if (auto* server = remote_->server())
        followed_.push_back(connect(server, &control::RemoteServer::changed, this, changed));
    if (auto* relay = remote_->relay())
        followed_.push_back(connect(relay, &control::RelayLink::stateChanged, this, changed));
}

control::RemoteController* RemotePageModel::remote() const
{
    return remote_;
}

bool RemotePageModel::remoteEnabled() const
{
    // This reads the stored switch, not the controller, so it answers even without one; a switch
    // never stored counts as off.
    return parts_.defaults.boolValue(settings_keys::remoteEnabled).value_or(false);
}

// Unlike setRelayEnabled(), this neither writes the default nor emits changed(); both are left to
// the controller, and without one the call does nothing.
void RemotePageModel::setRemoteEnabled(bool on)
{
    if (remote_)
        remote_->setRemoteEnabled(on);
}

bool RemotePageModel::showsLive() const
{
    // listening() and listenerError() use server() without a null check of their own because this
    // test has already passed.
    return remote_ && remote_->server() && remote_->hub() && remoteEnabled();
}

bool RemotePageModel::listening() const
{
    return showsLive() && remote_->server()->isListening();
}

std::optional<std::string> RemotePageModel::listenerError() const
{
    if (!showsLive() || remote_->server()->isListening())
        return std::nullopt;
    return remote_->server()->error();
}

std::string RemotePageModel::statusLine() const
{
    if (!remote_ || !remote_->hub())
        return RemotePageTexts::statusLine({});
    return RemotePageTexts::statusLine(RemotePageTexts::counts(remote_->hub()->connections()));
}

std::optional<std::string> RemotePageModel::footerLine() const
{
    if (!remote_ || !remote_->hub() || !remoteEnabled())
        return std::nullopt;
    return RemotePageTexts::footerLine(RemotePageTexts::counts(remote_->hub()->connections()));
}

std::vector<RemotePageModel::PairedRow> RemotePageModel::paired() const
{
    std::vector<PairedRow> out;
    const TimePoint now = parts_.clock.now();
    for (const auto& phone : pairedPhones(parts_.store)) {
        const bool connected =
            remote_ && remote_->hub() && RemotePageTexts::isConnected(remote_->hub()->connections(), phone->name);
        out.push_back(PairedRow{phone->id, phone->name, RemotePageTexts::pairedCaption(*phone, now), connected});
    }
    return out;
}

void RemotePageModel::remove(const QUuid& id)
{
    // An id that matches no phone falls through the loop and changes nothing.
    for (const auto& phone : pairedPhones(parts_.store)) {
        if (phone->id != id)
            continue;
        if (remote_ && remote_->hub())
            remote_->dropPhone(id);
        // The fingerprint and the name are taken while the row still exists, since the log entry
        // written after the removal needs both.
        const auto* key = reinterpret_cast<const std::uint8_t*>(phone->publicKey.constData());
        const std::string fingerprint = cairnwire::RemoteCrypto::fingerprint(
            std::span<const std::uint8_t>(key, std::size_t(phone->publicKey.size())));
        const std::string name = phone->name;
        parts_.store.context().remove(phone);
        parts_.store.logSystemEvent("Remote removed: " + name, SystemEventOutcome::ok, "Operator", fingerprint);
        return;
    }
}

bool RemotePageModel::relayEnabled() const
{
    return parts_.defaults.boolValue(settings_keys::relayEnabled).value_or(false);
}

void RemotePageModel::setRelayEnabled(bool on)
{
    // Setting the same value again stops here, so the controller does not apply its settings for
    // nothing.
    if (on == relayEnabled())
        return;
    // applySettings() takes no arguments, so the new value has to be stored before it is called.
    parts_.defaults.set(settings_keys::relayEnabled, on);
    if (remote_)
        remote_->applySettings();
    emit changed();
}

std::string RemotePageModel::relayText() const
{
    return parts_.defaults.stringValue(settings_keys::relayURL).value_or("");
}

void RemotePageModel::setRelayText(const std::string& text)
{
    // This also ends the echo when a field writes the same text back in answer to changed().
    if (text == relayText())
        return;
    parts_.defaults.set(settings_keys::relayURL, text);
    emit changed();
}

void RemotePageModel::connectRelay()
{
    if (remote_)
        remote_->applySettings();
    emit changed();
}

std::string RemotePageModel::relayStatus() const
{
    return RemotePageTexts::relayRowStatus(relayText(), remote_ ? remote_->relay() : nullptr);
}

bool RemotePageModel::relayCanConnect() const
{
    return RemotePageTexts::relayCanConnect(relayText());
}

} // namespace orvane
