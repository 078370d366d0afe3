#pragma once
// Announces a TCP service on the local network (DNS-SD) so phones find it by type and name.
// Main thread; a backend may do its network work on its own thread.

#include <cstdint>
#include <string>

namespace orvane {

class ServiceAdvertiser {
public:
    virtual ~ServiceAdvertiser() = default;
    // Publishes (or republishes) name, type such as "_orvanelink._tcp", and port; no TXT record.
    // Without a daemon it logs and returns; the service it announces keeps running.
    virtual void advertise(const std::string& name, const std::string& type, std::uint16_t port) = 0;
    virtual void withdraw() = 0;
};

} // namespace orvane
