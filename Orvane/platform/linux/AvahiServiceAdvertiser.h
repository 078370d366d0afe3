#pragma once
// DNS-SD through the Avahi daemon: one entry group with one service, no TXT record. The
// client runs on Avahi's own poll thread and follows the daemon: without one it waits for it,
// and when the daemon goes and comes back the service is published again. A client that cannot
// be made at all (no system bus yet) is tried again, a little later each time up to
// kMostRetryDelay, until it can. A name another
// service holds is given up for the daemon's alternative ("Name #2"). What the operator should
// know goes to the notices on the main thread. Public calls on the main thread.

#include "Orvane/platform/ServiceAdvertiser.h"

#include <atomic>
#include <memory>
#include <mutex>

struct AvahiThreadedPoll;
struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiTimeout;
class QObject;

namespace orvane {

class AvahiServiceAdvertiser final : public ServiceAdvertiser {
public:
    static constexpr int kMaxRenames = 50;
    static constexpr int kFirstRetryMs = 1'000;
    static constexpr int kMostRetryDelayMs = 30'000;

    AvahiServiceAdvertiser();
    ~AvahiServiceAdvertiser() override;
    void advertise(const std::string& name, const std::string& type, std::uint16_t port) override;
    void withdraw() override;
    // The service is registered with the daemon (set on Avahi's thread).
    bool isPublished() const { return published_.load(); }
    // The name the service is announced under (the given one, or the daemon's alternative).
    std::string publishedName() const;

private:
    static void clientChanged(AvahiClient* client, int state, void* self);
    static void groupChanged(AvahiEntryGroup* group, int state, void* self);
    static void retryClient(AvahiTimeout* timeout, void* self);
    // Makes the client; on failure arms the retry. False when it could not be made.
    bool makeClient();
    void scheduleRetry();
    // Avahi's thread (or inside advertise, before that thread starts).
    void publish(AvahiClient* client);
    void rename(const char* why);
    void dropGroup();
    // Hands the line to the notices on the main thread.
    void post(std::string line);

    std::unique_ptr<QObject> context_; // lives on the main thread; queued notices die with it
    AvahiThreadedPoll* poll_ = nullptr;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    AvahiTimeout* retry_ = nullptr;
    int retries_ = 0;
    mutable std::mutex nameLock_;
    std::string name_;
    std::string type_;
    std::uint16_t port_ = 0;
    int renames_ = 0;
    bool toldAbsent_ = false; // the operator heard that no daemon answers
    std::atomic<bool> published_{false};
};

} // namespace orvane
