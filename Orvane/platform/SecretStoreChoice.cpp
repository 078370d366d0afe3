/*
 * Asks the session bus whether the Secret Service name has an owner and builds the matching store;
 * the caller's fallback folder is used only when it has none.
 */
#include "Orvane/platform/SecretStoreChoice.h"

#include "Orvane/platform/linux/FileSecretStore.h"
#include "Orvane/platform/linux/LibsecretSecretStore.h"

#include <QDBusConnectionInterface>
#include <QStandardPaths>

namespace orvane {

SecretStoreChoice chooseSecretStore(const std::filesystem::path& fallbackFolder)
{
    SecretStoreChoice choice;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Order matters: interface() can be null without a connection, so it is tested before it is
    // used. A failed query yields false from value() and so ends in the file store.
    const bool present = bus.isConnected() && bus.interface() &&
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
    if (present) {
        choice.store = std::make_unique<LibsecretSecretStore>();
        choice.isSecretService = true;
        choice.logLine = "Secrets: the desktop's Secret Service";
    } else {
        choice.store = std::make_unique<FileSecretStore>(fallbackFolder);
        choice.logLine = "Secrets: no Secret Service; private files in " + fallbackFolder.string();
    }
    return choice;
}

std::filesystem::path defaultSecretFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(base.toStdString()) / "Orvane" / "secrets";
}

} // namespace orvane
