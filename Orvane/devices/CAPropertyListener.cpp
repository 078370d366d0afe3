/*
 * Ties a property listener's registration to an object's lifetime: the constructor registers it
 * and keeps the ID, which the destructor uses to remove it.
 */
#include "Orvane/devices/CAPropertyListener.h"

namespace orvane {

CAPropertyListener::CAPropertyListener(AudioHardware& hardware, AudioObjectID object, std::uint32_t selector,
                                       std::function<void()> block)
    : hardware_(hardware),
      object_(object),
      selector_(selector),
      listener_(hardware.addPropertyListener(object, selector, std::move(block)))
{
}

CAPropertyListener::~CAPropertyListener()
{
    hardware_.removePropertyListener(listener_);
}

} // namespace orvane
