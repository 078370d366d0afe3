#pragma once
// DNS-SD through the Avahi daemon: one entry group with one service, no TXT record. The
// client runs on Avahi's own poll thread; its callbacks only log. Without a daemon it logs
// and does nothing. Public calls on the main thread.

#include "Orvane/platform/ServiceAdvertiser.h"

#include <atomic>

struct AvahiThreadedPoll;
struct AvahiClient;
struct AvahiEntryGroup;

namespace orvane {

class AvahiServiceAdvertiser final : public ServiceAdvertiser {
public:
    AvahiServiceAdvertiser() = default;
    ~AvahiServiceAdvertiser() override;
    void advertise(const std::string& name, const std::string& type, std::uint16_t port) override;
    void withdraw() override;
    // The service is registered with the daemon (set on Avahi's thread).
    bool isPublished() const { return published_.load(); }

private:
    static void clientChanged(AvahiClient* client, int state, void* self);
    static void groupChanged(AvahiEntryGroup* group, int state, void* self);
    void publish(AvahiClient* client);

    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    std::string name_;
    std::string type_;
    std::uint16_t port_ = 0;
    std::atomic<bool> published_{false};
};

} // namespace orvane
