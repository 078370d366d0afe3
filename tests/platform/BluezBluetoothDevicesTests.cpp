// Paired devices and connecting, against a private message bus on which a stand-in Bluetooth
// service publishes its objects the way the real one does.

#include "Orvane/platform/linux/BluezBluetoothDevices.h"
#include "platform/PrivateBus.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

#include <mutex>

using InterfaceMap = QMap<QString, QVariantMap>;
using ObjectMap = QMap<QDBusObjectPath, InterfaceMap>;

namespace orvane {
namespace {

// Answers the two calls the tests need from a plain map of objects. A successful Connect changes
// that map, so the next GetManagedObjects reports the new state. The mutex guards the fields
// because a bus call can be handled on the service's thread while the test reads them.
class FakeBluez final : public QDBusVirtualObject {
public:
    FakeBluez()
    {
        // Qt can only put these nested maps into a message once both are registered, the inner one
        // as well because it is the value type of the outer.
        qDBusRegisterMetaType<InterfaceMap>();
        qDBusRegisterMetaType<ObjectMap>();
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        std::lock_guard lock(mutex);
        if (message.member() == "GetManagedObjects" && message.path() == "/") {
            connection.send(message.createReply(QVariant::fromValue(objects)));
            return true;
        }
        if (message.member() == "Connect" && message.interface() == "org.bluez.Device1") {
            const QDBusObjectPath path(message.path());
            // Noted before the refusal check, so refused attempts are counted too.
            connectCalls << message.path();
            if (refusing.contains(message.path())) {
                // Returns before Connected is set, so a refused device stays unconnected in the
                // map.
                connection.send(message.createErrorReply("org.bluez.Error.Failed", "Page Timeout"));
                return true;
            }
            objects[path]["org.bluez.Device1"]["Connected"] = true;
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override { return {}; }

    std::mutex mutex;
    ObjectMap objects;
    QStringList refusing;
    QStringList connectCalls;
};

// An absent name, class or UUID list leaves the property out altogether instead of sending an
// empty value. Alias is still sent and falls back to the address, so a nameless device can be told
// from a named one only by the missing Name.
QVariantMap device(const QString& address, std::optional<QString> name, std::optional<quint32> deviceClass, bool paired,
                   bool connected, QStringList uuids = {})
{
    QVariantMap p{
        {"Address", address}, {"Paired", paired}, {"Connected", connected}, {"Alias", name.value_or(address)}};
    if (name)
        p["Name"] = *name;
    if (deviceClass)
        p["Class"] = QVariant::fromValue(*deviceClass);
    if (!uuids.isEmpty())
        p["UUIDs"] = uuids;
    return p;
}

using BluezBluetoothDevicesTest = test::PrivateBusTest;

TEST_F(BluezBluetoothDevicesTest, ListsPairedDevicesAndConnectsByAddress)
{
    FakeBluez service;
    {
        auto& objects = service.objects;
        objects[QDBusObjectPath("/org/bluez/hci0")]["org.bluez.Adapter1"] =
            QVariantMap{{"Address", "00:11:22:33:44:55"}};
        const auto dev = [&](const char* path, QVariantMap properties) {
            // Gives each device object a second interface, so a device has to be found by
            // interface name and not by being the sole entry.
            objects[QDBusObjectPath(path)]["org.freedesktop.DBus.Properties"] = {};
            objects[QDBusObjectPath(path)]["org.bluez.Device1"] = std::move(properties);
        };
        dev("/org/bluez/hci0/dev_AA_00_00_00_00_01", device("AA:00:00:00:00:01", "Box", 0x240414, true, false));
        dev("/org/bluez/hci0/dev_AA_00_00_00_00_02", device("AA:00:00:00:00:02", "Keyboard", 0x002540, true, false));
        dev("/org/bluez/hci0/dev_AA_00_00_00_00_03",
            device("AA:00:00:00:00:03", std::nullopt, std::nullopt, true, true,
                   {"0000110b-0000-1000-8000-00805f9b34fb"}));
        dev("/org/bluez/hci0/dev_AA_00_00_00_00_04", device("AA:00:00:00:00:04", "Not paired", 0x240414, false, false));
        dev("/org/bluez/hci0/dev_AA_00_00_00_00_05",
            device("AA:00:00:00:00:05", "Heart", std::nullopt, true, false, {"0000180d-0000-1000-8000-00805f9b34fb"}));
        dev("/org/bluez/hci0/dev_AA_00_00_00_00_06", device("AA:00:00:00:00:06", "Refuses", 0x240414, true, false));
        service.refusing << "/org/bluez/hci0/dev_AA_00_00_00_00_06";
    }
    // The objects are filled in before the service starts, which is why that needs no lock.
    test::ServiceThread thread(address, service, "/", "org.bluez");
    thread.startAndWait();

    BluezBluetoothDevices bluetooth(client());
    // The order counts: QMap keeps the objects sorted by path, and 04 drops out as unpaired. The
    // third value matches bits 8 to 12 of the class: 0x240414 shifted right by 8 is 0x2404, whose
    // low five bits give 4, and 0x002540 gives 5. Without a class, 03 gets 4 with its UUID and 05
    // gets 0 with its own. 03 has no name, although its Alias holds the address.
    const std::vector<BluetoothDeviceInfo> expected{
        {"AA:00:00:00:00:01", "Box", 4, false},       {"AA:00:00:00:00:02", "Keyboard", 5, false},
        {"AA:00:00:00:00:03", std::nullopt, 4, true}, {"AA:00:00:00:00:05", "Heart", 0, false},
        {"AA:00:00:00:00:06", "Refuses", 4, false},
    };
    EXPECT_EQ(bluetooth.pairedDevices(), expected);

    // Addresses are matched whatever their case or separator: dashes and underscores in lower case
    // find AA:00:00:00:00:01.
    ASSERT_TRUE(bluetooth.device("aa-00-00-00-00-01"));
    EXPECT_EQ(bluetooth.openConnection("aa-00-00-00-00-01"), 0);
    EXPECT_TRUE(bluetooth.device("aa_00_00_00_00_01")->connected);
    EXPECT_NE(bluetooth.openConnection("AA:00:00:00:00:06"), 0);
    EXPECT_FALSE(bluetooth.device("AA:00:00:00:00:06")->connected);
    EXPECT_EQ(bluetooth.device("aa-00-00-00-00-99"), std::nullopt);
    EXPECT_NE(bluetooth.openConnection("aa-00-00-00-00-99"), 0);
    // Taken only after the last bus call, since the handler needs the same mutex and would block
    // on it. The list holds the accepted and the refused device but not 99, so an unknown address
    // fails without a Connect being sent.
    std::lock_guard lock(service.mutex);
    EXPECT_EQ(service.connectCalls,
              (QStringList{"/org/bluez/hci0/dev_AA_00_00_00_00_01", "/org/bluez/hci0/dev_AA_00_00_00_00_06"}));
}

TEST_F(BluezBluetoothDevicesTest, NoServiceGivesNoList)
{
    BluezBluetoothDevices bluetooth(client(), QStringLiteral("org.bluez"), 2000);
    // No answer gives nullopt, which keeps it distinct from an empty list of paired devices.
    EXPECT_EQ(bluetooth.pairedDevices(), std::nullopt);
    EXPECT_EQ(bluetooth.device("aa-00-00-00-00-01"), std::nullopt);
}

} // namespace
} // namespace orvane
