#pragma once
// Paired Bluetooth devices from the BlueZ service over D-Bus: every object with the
// org.bluez.Device1 interface whose "Paired" is true, in object path order. The address text is
// BlueZ's "Address" ("AA:BB:CC:DD:EE:FF"), the name its "Name" (absent when the device gave
// none). The major device class comes from "Class"; a device without one (Bluetooth Low
// Energy) counts as an audio device when it offers an audio sink, headset or hands-free
// service. Connecting calls Device1.Connect and waits for BlueZ's answer.

#include "Orvane/platform/BluetoothDevices.h"

#include <QDBusConnection>
#include <QString>

namespace orvane {

class BluezBluetoothDevices final : public BluetoothDevices {
public:
    // `bus` is the system bus in the application; tests pass a private one.
    explicit BluezBluetoothDevices(QDBusConnection bus = QDBusConnection::systemBus(),
                                   QString service = QStringLiteral("org.bluez"), int listTimeoutMs = 5000,
                                   int connectTimeoutMs = 30000);

    std::optional<std::vector<BluetoothDeviceInfo>> pairedDevices() override;
    std::optional<BluetoothDeviceInfo> device(const std::string& address) override;
    int openConnection(const std::string& address) override;

private:
    struct Found {
        QString path;
        BluetoothDeviceInfo info;
        bool paired = false;
    };
    std::optional<std::vector<Found>> managedDevices();
    std::optional<Found> find(const std::string& address);

    QDBusConnection bus_;
    QString service_;
    int listTimeoutMs_;
    int connectTimeoutMs_;
};

} // namespace orvane
