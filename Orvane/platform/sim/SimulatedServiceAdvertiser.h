/*
 * Holds the latest advertised service in a public optional and counts withdrawals, so a test reads
 * the outcome straight from the fields; advertising again replaces the service without adding to
 * the count.
 */
#pragma once
// Records what was advertised, for tests. Main thread.

#include "Orvane/platform/ServiceAdvertiser.h"

#include <optional>

namespace orvane {

class SimulatedServiceAdvertiser final : public ServiceAdvertiser {
public:
    struct Service {
        std::string name;
        std::string type;
        std::uint16_t port = 0;
        bool operator==(const Service&) const = default;
    };
    std::optional<Service> current;
    int withdrawals = 0;

    void advertise(const std::string& name, const std::string& type, std::uint16_t port) override
    {
        current = Service{name, type, port};
    }
    void withdraw() override
    {
        current.reset();
        // Counts even when nothing is advertised.
        withdrawals += 1;
    }
};

} // namespace orvane
