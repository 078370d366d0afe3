#pragma once
// The device layer's property-change listener over the sound server (AudioHardware): keeps one
// listener of a device or system property registered for as long as it lives. Main thread.

#include "Orvane/platform/AudioHardware.h"

#include <functional>

namespace orvane {

class CAPropertyListener {
public:
    CAPropertyListener(AudioHardware& hardware, AudioObjectID object, std::uint32_t selector,
                       std::function<void()> block);
    ~CAPropertyListener();
    CAPropertyListener(const CAPropertyListener&) = delete;
    CAPropertyListener& operator=(const CAPropertyListener&) = delete;

    AudioObjectID object() const { return object_; }
    std::uint32_t selector() const { return selector_; }

private:
    AudioHardware& hardware_;
    AudioObjectID object_;
    std::uint32_t selector_;
    ListenerID listener_;
};

} // namespace orvane
