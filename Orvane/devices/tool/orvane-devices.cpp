// orvane-devices: prints the output devices and the default devices as the device monitor
// sees them. With --watch it keeps running and prints them again after every change.

#include "Orvane/base/MainExecutor.h"
#include "Orvane/devices/AudioDeviceMonitor.h"
#include "Orvane/platform/AudioHardwareChoice.h"

#include <QCoreApplication>

#include <fmt/format.h>

#include <cstdio>
#include <cstring>

namespace {

using orvane::AudioDevice;
using orvane::AudioDeviceMonitor;

// The value `other` breaks out to the shared return, so a value without a case of its own still
// yields a printable word.
const char* connectionWord(AudioDevice::Connection c)
{
    switch (c) {
    case AudioDevice::Connection::usb:
        return "usb";
    case AudioDevice::Connection::bluetooth:
        return "bluetooth";
    case AudioDevice::Connection::airPlay:
        return "airPlay";
    case AudioDevice::Connection::hdmi:
        return "hdmi";
    case AudioDevice::Connection::other:
        break;
    }
    return "other";
}

// The last return serves defaultInput and also any value without a case, so a new kind of change
// prints as defaultInput until it gets its own case.
const char* changeWord(AudioDeviceMonitor::Change c)
{
    switch (c) {
    case AudioDeviceMonitor::Change::deviceList:
        return "deviceList";
    case AudioDeviceMonitor::Change::defaultOutput:
        return "defaultOutput";
    case AudioDeviceMonitor::Change::defaultSystemOutput:
        return "defaultSystemOutput";
    case AudioDeviceMonitor::Change::defaultInput:
        break;
    }
    return "defaultInput";
}

void print(const AudioDeviceMonitor& monitor)
{
    fmt::print("Output devices:\n");
    for (const auto& d : monitor.outputDevices()) {
        // Each flag brings its own leading comma and is empty when unset, so a USB aggregate ends
        // in "usb, aggregate" with no stray separators.
        fmt::print("  {} [{}] id {}: {} out, {} in, {} Hz, latency {} frames, {}{}{}{}{}\n", d.displayName(), d.uid,
                   d.id, d.outputChannels, d.inputChannels, d.nominalSampleRate, d.outputLatencyFrames,
                   connectionWord(d.connection), d.isBuiltIn ? ", built-in" : "", d.isAggregate ? ", aggregate" : "",
                   d.includesBuiltIn ? ", includes built-in" : "", d.isSystemInternal ? ", system-internal" : "");
    }
    auto uid = [](const std::optional<std::string>& u) { return u ? *u : std::string("(none)"); };
    fmt::print("Default output: {}\nDefault system output: {}\nDefault input: {}\n", uid(monitor.defaultOutputUID()),
               uid(monitor.defaultSystemOutputUID()), uid(monitor.defaultInputUID()));
    // Output to a pipe or file is normally held in a buffer; flushing shows each listing at once
    // while --watch keeps the process running.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt takes its own options out of argc and argv here, so the test for --watch sees what
    // remains. Being declared first, the application object is also destroyed last.
    QCoreApplication app(argc, argv);
    const bool watch = argc > 1 && std::strcmp(argv[1], "--watch") == 0;
    orvane::QtMainExecutor executor;
    auto choice = orvane::chooseAudioHardware(executor);
    fmt::print("{}\n", choice.logLine);
    AudioDeviceMonitor monitor(*choice.hardware);
    print(monitor);
    if (!watch)
        return 0;
    // Set after the first listing. The references it captures stay valid because main's locals
    // live until exec returns.
    monitor.onChange = [&](AudioDeviceMonitor::Change change) {
        fmt::print("\nChange: {}\n", changeWord(change));
        print(monitor);
    };
    return app.exec();
}
