/*
 * Lists paired Bluetooth audio devices, opens a connection to one and matches it to an output of
 * the sound system. The address ties the steps together: paired hands it out, connect takes it,
 * and normalizeBluetoothAddress searches the device uids for it. Connecting blocks, so
 * connectInBackground moves it to a worker and posts the answer back to the context's thread.
 */
#include "Orvane/devices/PairedSpeaker.h"

#include "Orvane/model/text/LocalizedCompare.h"
#include "Orvane/platform/BluetoothDevices.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <regex>

namespace orvane {

std::vector<PairedSpeaker> PairedSpeaker::paired(BluetoothDevices& bluetooth)
{
    const auto devices = bluetooth.pairedDevices();
    if (!devices)
        return {};
    std::vector<PairedSpeaker> speakers;
    for (const auto& device : *devices) {
        // A device without an address is left out, since connect could not look it up.
        if (device.majorDeviceClass != BluetoothDevices::majorClassAudio || !device.address)
            continue;
        std::string lower = *device.address;
        // Only ASCII letters change, whatever the locale: "AA-1F" becomes "aa-1f".
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
        speakers.push_back({device.name.value_or(*device.address), std::move(lower), device.connected});
    }
    std::stable_sort(speakers.begin(), speakers.end(), [](const PairedSpeaker& a, const PairedSpeaker& b) {
        return localizedStandardCompare(a.name, b.name) < 0;
    });
    return speakers;
}

bool PairedSpeaker::connect(BluetoothDevices& bluetooth, const std::string& address)
{
    const auto device = bluetooth.device(address);
    if (!device)
        return false;
    if (device->connected)
        return true;
    // Zero means the connection opened. The device is then looked up again, so the answer reflects
    // its state after the attempt and not the return code alone.
    if (bluetooth.openConnection(address) != 0)
        return false;
    const auto after = bluetooth.device(address);
    return after && after->connected;
}

void PairedSpeaker::connectInBackground(BluetoothDevices& bluetooth, std::string address, QObject* context,
                                        std::function<void(bool)> done,
                                        std::function<void(std::function<void()>)> runInBackground)
{
    if (!runInBackground)
        runInBackground = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
    // The stack is captured by reference and must outlive the work. The context is held weakly, so
    // its destruction is noticed when connect returns.
    runInBackground([&bluetooth, address = std::move(address), receiver = QPointer<QObject>(context),
                     done = std::move(done)]() mutable {
        const bool connected = connect(bluetooth, address);
        if (!receiver)
            return;
        // Queued, so done runs from the event loop of the context's thread and not on the worker.
        QMetaObject::invokeMethod(
            receiver.data(), [done = std::move(done), connected] { done(connected); }, Qt::QueuedConnection);
    });
}

std::optional<AudioDevice> normalizeBluetoothAddress(std::string_view address, const std::vector<AudioDevice>& devices,
                                                     std::string_view name)
{
    // Six pairs of hexadecimal digits anywhere in the uid. Sound servers name Bluetooth
    // outputs with '_' between the pairs, other systems with '-' or ':'.
    static const std::regex pairs("([0-9A-Fa-f]{2}[-:_]){5}[0-9A-Fa-f]{2}");
    const std::string target = canonicalBluetoothAddress(address);
    for (const auto& device : devices) {
        if (device.outputChannels <= 0)
            continue;
        std::smatch match;
        // A uid such as "bluez_output.AA_BB_CC_DD_EE_FF.1" yields "AA_BB_CC_DD_EE_FF"; both sides
        // are canonicalised before the comparison.
        if (std::regex_search(device.uid, match, pairs) && canonicalBluetoothAddress(match.str()) == target)
            return device;
    }
    // A separate pass, so an address match late in the list still beats a name match early in it.
    for (const auto& device : devices)
        if (device.outputChannels > 0 && device.connection == AudioDevice::Connection::bluetooth && device.name == name)
            return device;
    return std::nullopt;
}

} // namespace orvane

std::size_t std::hash<orvane::PairedSpeaker>::operator()(const orvane::PairedSpeaker& speaker) const noexcept
{
    // Covers the same three fields as operator==, so equal speakers hash alike.
    std::size_t h = std::hash<std::string>()(speaker.name);
    h = h * 31 + std::hash<std::string>()(speaker.address);
    return h * 31 + std::hash<bool>()(speaker.connected);
}
