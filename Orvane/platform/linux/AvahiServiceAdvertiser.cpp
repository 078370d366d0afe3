/*
 * Announces one network service from a background poll thread and keeps it announced while the
 * daemon or the name changes. advertise() stores the service, makes the client and starts the
 * thread; from then on Avahi's callbacks drive the work: clientChanged() calls publish() once the
 * daemon runs, and groupChanged() learns whether the name was accepted. The client, group and
 * retry fields carry no lock, because they are used on the poll thread, or by advertise() and
 * withdraw() while that thread is not running. The name has a mutex, since publishedName() may
 * read it from another thread meanwhile.
 */
#include "Orvane/platform/linux/AvahiServiceAdvertiser.h"

#include "Orvane/base/SystemLog.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>
#include <fmt/format.h>

#include <QObject>

#include <algorithm>
#include <utility>

namespace orvane {

namespace {

constexpr std::string_view kPrefix = "Phone remote: ";

} // namespace

AvahiServiceAdvertiser::AvahiServiceAdvertiser() : context_(std::make_unique<QObject>())
{
}

AvahiServiceAdvertiser::~AvahiServiceAdvertiser()
{
    withdraw();
}

std::string AvahiServiceAdvertiser::publishedName() const
{
    std::lock_guard lock(nameLock_);
    return name_;
}

// Logs at once on the calling thread, then queues notice() for the thread that context_ lives on,
// so Avahi's callbacks never wait for the notices.
void AvahiServiceAdvertiser::post(std::string line)
{
    systemLog("remote", line);
    QMetaObject::invokeMethod(
        context_.get(), [this, line = std::move(line)] { notice(line); }, Qt::QueuedConnection);
}

void AvahiServiceAdvertiser::advertise(const std::string& name, const std::string& type, std::uint16_t port)
{
    // Ends an earlier announcement first: with its thread stopped, the fields below can be set
    // without a lock.
    withdraw();
    {
        std::lock_guard lock(nameLock_);
        name_ = name;
    }
    type_ = type;
    port_ = port;
    renames_ = 0;
    toldAbsent_ = false;
    poll_ = avahi_threaded_poll_new();
    if (!poll_) {
        post(std::string(kPrefix) + "couldn't start the network announcement; phones can still use the address");
        return;
    }
    retries_ = 0;
    // The client is made before the poll thread starts, so its first callbacks run here. With
    // NO_FAIL it waits for a daemon that is not there yet, and for one that went away.
    makeClient();
    avahi_threaded_poll_start(poll_);
}

bool AvahiServiceAdvertiser::makeClient()
{
    int error = 0;
    client_ =
        avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL,
                         reinterpret_cast<AvahiClientCallback>(&AvahiServiceAdvertiser::clientChanged), this, &error);
    if (client_) {
        retries_ = 0;
        return true;
    }
    // Told only for the first failure in a row; retries_ returns to 0 when a client is made or
    // advertise() starts over.
    if (retries_ == 0)
        post(fmt::format("{}no network announcement yet ({}); it is tried again, and phones can still use the "
                         "address",
                         kPrefix, avahi_strerror(error)));
    scheduleRetry();
    return false;
}

// On Avahi's thread, or before it starts.
void AvahiServiceAdvertiser::scheduleRetry()
{
    // The delay doubles from 1 s: 1, 2, 4, 8, 16 s, then 32 s cut to 30 s. The shift stops at 5,
    // so a long outage cannot overflow it.
    const int delay = std::min(kMostRetryDelayMs, kFirstRetryMs << std::min(retries_, 5));
    ++retries_;
    timeval when{};
    avahi_elapse_time(&when, unsigned(delay), 0);
    const AvahiPoll* api = avahi_threaded_poll_get(poll_);
    if (retry_)
        api->timeout_update(retry_, &when);
    else
        retry_ = api->timeout_new(api, &when, &AvahiServiceAdvertiser::retryClient, this);
}

void AvahiServiceAdvertiser::retryClient(AvahiTimeout* timeout, void* self)
{
    auto* me = static_cast<AvahiServiceAdvertiser*>(self);
    // Must come before makeClient(): a failure there arms this same timeout again, and disarming
    // it afterwards would cancel that retry.
    avahi_threaded_poll_get(me->poll_)->timeout_update(timeout, nullptr); // disarmed until needed again
    if (!me->client_)
        me->makeClient();
}

// The order matters. Stopping the thread first means that no callback runs during the teardown;
// the timeout and the client are then freed while the poll they are registered with still exists.
// Null members are skipped, so it may be called twice or before advertise(). It must not run on
// the poll thread, which cannot wait for its own end.
void AvahiServiceAdvertiser::withdraw()
{
    if (poll_)
        avahi_threaded_poll_stop(poll_);
    if (retry_)
        avahi_threaded_poll_get(poll_)->timeout_free(retry_);
    retry_ = nullptr;
    if (client_)
        avahi_client_free(client_); // frees the group too
    client_ = nullptr;
    group_ = nullptr;
    if (poll_)
        avahi_threaded_poll_free(poll_);
    poll_ = nullptr;
    published_ = false;
}

// Needs a live client, so clientChanged() calls it before freeing one; otherwise group_ would
// point at a group that was freed along with the client.
void AvahiServiceAdvertiser::dropGroup()
{
    if (group_)
        avahi_entry_group_free(group_);
    group_ = nullptr;
    published_ = false;
}

// Can run inside avahi_client_new(), before client_ is set, so it works with the client it is
// handed.
void AvahiServiceAdvertiser::clientChanged(AvahiClient* client, int state, void* self)
{
    auto* me = static_cast<AvahiServiceAdvertiser*>(self);
    switch (AvahiClientState(state)) {
    case AVAHI_CLIENT_S_RUNNING:
        me->toldAbsent_ = false;
        me->publish(client);
        break;
    case AVAHI_CLIENT_CONNECTING:
        // No daemon yet: the client waits for one.
        me->dropGroup();
        if (!std::exchange(me->toldAbsent_, true))
            me->post(std::string(kPrefix) +
                     "no Avahi daemon runs, so phones can't find this computer by name yet; "
                     "it is announced as soon as the daemon starts");
        break;
    case AVAHI_CLIENT_FAILURE:
        me->dropGroup();
        if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED) {
            // The daemon went away: a new client waits for it to come back, then publishes again.
            if (!std::exchange(me->toldAbsent_, true))
                me->post(std::string(kPrefix) +
                         "the network announcement stopped (the Avahi daemon went away); it returns with the daemon");
            avahi_client_free(client);
            // retryClient() makes a client only when client_ is null, so a stale pointer here
            // would block the retries.
            me->client_ = nullptr;
            me->makeClient(); // or later, when it cannot be made now
            break;
        }
        me->post(
            fmt::format("{}the network announcement failed: {}", kPrefix, avahi_strerror(avahi_client_errno(client))));
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // The daemon's own host name is being settled: publish again once it runs.
        if (me->group_)
            avahi_entry_group_reset(me->group_);
        me->published_ = false;
        break;
    }
}

void AvahiServiceAdvertiser::groupChanged(AvahiEntryGroup* group, int state, void* self)
{
    auto* me = static_cast<AvahiServiceAdvertiser*>(self);
    switch (AvahiEntryGroupState(state)) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
        me->published_ = true;
        me->post(fmt::format("{}announced on the network as \"{}\"", kPrefix, me->publishedName()));
        break;
    case AVAHI_ENTRY_GROUP_COLLISION:
        // Another computer announces the name: take the daemon's alternative.
        me->published_ = false;
        me->rename("another computer on the network uses the name");
        // Resetting empties the group; without it publish() would return early and the new name
        // would not be registered.
        avahi_entry_group_reset(group);
        me->publish(avahi_entry_group_get_client(group));
        break;
    case AVAHI_ENTRY_GROUP_FAILURE:
        me->published_ = false;
        // A daemon that goes away fails its groups first; the client's own report says so.
        if (avahi_client_get_state(avahi_entry_group_get_client(group)) != AVAHI_CLIENT_S_RUNNING)
            break;
        me->post(fmt::format("{}the network announcement failed: {}", kPrefix,
                             avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group)))));
        break;
    default:
        break;
    }
}

// Keeps copies of both names so that the notice is formatted and sent after the lock is released.
// Further calls count on from the last name: "Studio", "Studio #2", "Studio #3".
void AvahiServiceAdvertiser::rename(const char* why)
{
    std::string before, after;
    {
        std::lock_guard lock(nameLock_);
        char* alternative = avahi_alternative_service_name(name_.c_str());
        before = name_;
        name_ = alternative;
        avahi_free(alternative);
        after = name_;
    }
    ++renames_;
    post(fmt::format("{}{} \"{}\"; announced as \"{}\" instead", kPrefix, why, before, after));
}

// The group is made on first use and kept across resets. Getting through here only means that the
// request was handed over; published_ waits for groupChanged().
void AvahiServiceAdvertiser::publish(AvahiClient* client)
{
    if (!group_)
        group_ = avahi_entry_group_new(
            client, reinterpret_cast<AvahiEntryGroupCallback>(&AvahiServiceAdvertiser::groupChanged), this);
    if (!group_) {
        post(
            fmt::format("{}couldn't announce on the network: {}", kPrefix, avahi_strerror(avahi_client_errno(client))));
        return;
    }
    // A filled group was submitted earlier and needs no second entry; a new or reset one is empty
    // and goes on.
    if (!avahi_entry_group_is_empty(group_))
        return;
    int added = 0;
    // A collision on this computer is reported at once, so the loop can try the next name. After
    // kMaxRenames renames, counted since advertise() together with those from groupChanged(), the
    // error leaves the loop and is posted below.
    for (;;) {
        const std::string name = publishedName();
        added = avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                              name.c_str(), type_.c_str(), nullptr, nullptr, port_,
                                              static_cast<const char*>(nullptr));
        // Another service on this computer holds the name.
        if (added != AVAHI_ERR_COLLISION || renames_ >= kMaxRenames)
            break;
        rename("another service on this computer uses the name");
    }
    if (added >= 0)
        added = avahi_entry_group_commit(group_);
    if (added < 0)
        post(fmt::format("{}couldn't announce on the network: {}", kPrefix, avahi_strerror(added)));
}

} // namespace orvane
