/*
 * Reads the Bluetooth service's whole object tree in one blocking D-Bus call and picks the devices
 * out of it. managedDevices() does that reading; pairedDevices() filters its result, and find()
 * searches it by address for device() and openConnection(). Nothing is cached, so each public call
 * asks the service again and sees its current state, at the price of waiting up to the list
 * timeout.
 */
#include "Orvane/platform/linux/BluezBluetoothDevices.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

#include <algorithm>

namespace orvane {
namespace {

const QString kDeviceInterface = QStringLiteral("org.bluez.Device1");

// Audio sink, headset, hands-free and their audio gateway roles.
bool offersAudio(const QStringList& uuids)
{
    static const QStringList audio = {QStringLiteral("0000110b"), QStringLiteral("00001108"),
                                      QStringLiteral("0000111e"), QStringLiteral("0000110d")};
    for (const auto& uuid : uuids)
        for (const auto& prefix : audio)
            if (uuid.startsWith(prefix, Qt::CaseInsensitive))
                return true;
    return false;
}

// Takes off one D-Bus variant wrapper, if there is one, so that callers can convert the value
// directly.
QVariant plain(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

QStringList stringList(const QVariant& value)
{
    const QVariant v = plain(value);
    // An array that Qt has not unpacked yet arrives as a QDBusArgument, which toStringList() would
    // turn into an empty list.
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        QStringList list;
        v.value<QDBusArgument>() >> list;
        return list;
    }
    return v.toStringList();
}

} // namespace

BluezBluetoothDevices::BluezBluetoothDevices(QDBusConnection bus, QString service, int listTimeoutMs,
                                             int connectTimeoutMs)
    : bus_(std::move(bus)),
      service_(std::move(service)),
      listTimeoutMs_(listTimeoutMs),
      connectTimeoutMs_(connectTimeoutMs)
{
}

// None means that the list could not be read: no bus, an error or timeout, or a reply of another
// shape. A service without devices gives an empty vector instead.
std::optional<std::vector<BluezBluetoothDevices::Found>> BluezBluetoothDevices::managedDevices()
{
    if (!bus_.isConnected())
        return std::nullopt;
    const QDBusMessage call = QDBusMessage::createMethodCall(service_, QStringLiteral("/"),
                                                             QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                             QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus_.call(call, QDBus::Block, listTimeoutMs_);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        reply.arguments().front().userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;

    // a{oa{sa{sv}}}: object path -> interface -> property -> value.
    const QDBusArgument objects = reply.arguments().front().value<QDBusArgument>();
    if (objects.currentType() != QDBusArgument::MapType)
        return std::nullopt;
    std::vector<Found> found;
    objects.beginMap();
    while (!objects.atEnd()) {
        objects.beginMapEntry();
        QDBusObjectPath path;
        objects >> path;
        objects.beginMap();
        std::optional<QVariantMap> device;
        // The argument is a forward-only stream, so the other interfaces are read too and each map
        // is closed before the object may be skipped.
        while (!objects.atEnd()) {
            objects.beginMapEntry();
            QString interface;
            QVariantMap properties;
            objects >> interface >> properties;
            objects.endMapEntry();
            if (interface == kDeviceInterface)
                device = properties;
        }
        objects.endMap();
        objects.endMapEntry();
        if (!device)
            continue;

        Found entry;
        entry.path = path.path();
        const QVariantMap& p = *device;
        // Tested for presence so that a missing property stays unset rather than becoming an empty
        // string.
        if (p.contains(QStringLiteral("Address")))
            entry.info.address = plain(p.value(QStringLiteral("Address"))).toString().toStdString();
        if (p.contains(QStringLiteral("Name")))
            entry.info.name = plain(p.value(QStringLiteral("Name"))).toString().toStdString();
        // The major class is the five bits from bit 8 up: 0x240404 >> 8 is 0x2404, and & 0x1F
        // leaves 4.
        if (p.contains(QStringLiteral("Class")))
            entry.info.majorDeviceClass = (plain(p.value(QStringLiteral("Class"))).toUInt() >> 8) & 0x1F;
        else if (offersAudio(stringList(p.value(QStringLiteral("UUIDs")))))
            entry.info.majorDeviceClass = majorClassAudio;
        // A missing property gives an invalid variant, which reads as false.
        entry.info.connected = plain(p.value(QStringLiteral("Connected"))).toBool();
        entry.paired = plain(p.value(QStringLiteral("Paired"))).toBool();
        found.push_back(std::move(entry));
    }
    objects.endMap();
    // Sorting by path keeps the order the same from call to call, and decides which entry find()
    // returns when two adapters know the same address.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.path < b.path; });
    return found;
}

std::optional<std::vector<BluetoothDeviceInfo>> BluezBluetoothDevices::pairedDevices()
{
    auto all = managedDevices();
    if (!all)
        return std::nullopt;
    std::vector<BluetoothDeviceInfo> paired;
    for (auto& entry : *all)
        if (entry.paired)
            paired.push_back(std::move(entry.info));
    return paired;
}

// None covers both a failed listing and an unknown address. Both sides are brought to the
// canonical form before comparing, and unpaired devices are found as well.
std::optional<BluezBluetoothDevices::Found> BluezBluetoothDevices::find(const std::string& address)
{
    auto all = managedDevices();
    if (!all)
        return std::nullopt;
    const std::string wanted = canonicalBluetoothAddress(address);
    for (auto& entry : *all)
        if (entry.info.address && canonicalBluetoothAddress(*entry.info.address) == wanted)
            return std::move(entry);
    return std::nullopt;
}

std::optional<BluetoothDeviceInfo> BluezBluetoothDevices::device(const std::string& address)
{
    auto entry = find(address);
    if (!entry)
        return std::nullopt;
    return entry->info;
}

// Returns 0 when connected, 1 when the service refused or did not answer in time, and -1 when the
// device was not found or the list failed. It blocks for both calls, with the default timeouts up
// to 5 + 30 seconds.
int BluezBluetoothDevices::openConnection(const std::string& address)
{
    const auto entry = find(address);
    if (!entry)
        return -1;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service_, entry->path, kDeviceInterface, QStringLiteral("Connect"));
    const QDBusMessage reply = bus_.call(call, QDBus::Block, connectTimeoutMs_);
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : 1;
}

} // namespace orvane
