#pragma once
// Announces a TCP service on the local network (DNS-SD) so phones find it by type and name.
// Main thread; a backend may do its network work on its own thread.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace orvane {

class ServiceAdvertiser {
public:
    virtual ~ServiceAdvertiser() = default;
    // Publishes (or republishes) name, type such as "_orvanelink._tcp", and port; no TXT record.
    // Without a daemon it logs and returns; the service it announces keeps running.
    virtual void advertise(const std::string& name, const std::string& type, std::uint16_t port) = 0;
    virtual void withdraw() = 0;

    // Where what the operator should know goes (another name taken, the announcement gone or
    // back); called on the main thread.
    void setNotices(std::function<void(const std::string&)> notices) { notices_ = std::move(notices); }

protected:
    void notice(const std::string& line) const
    {
        if (notices_)
            notices_(line);
    }

private:
    std::function<void(const std::string&)> notices_;
};

} // namespace orvane
