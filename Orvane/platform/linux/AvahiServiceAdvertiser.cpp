#include "Orvane/platform/linux/AvahiServiceAdvertiser.h"

#include "Orvane/base/SystemLog.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

namespace orvane {

AvahiServiceAdvertiser::~AvahiServiceAdvertiser()
{
    withdraw();
}

void AvahiServiceAdvertiser::advertise(const std::string& name, const std::string& type, std::uint16_t port)
{
    withdraw();
    name_ = name;
    type_ = type;
    port_ = port;
    poll_ = avahi_threaded_poll_new();
    if (!poll_) {
        systemLog("remote", "Service announcement: couldn't start Avahi's poll loop");
        return;
    }
    int error = 0;
    // The client is made before the poll thread starts, so its first callbacks run here.
    client_ =
        avahi_client_new(avahi_threaded_poll_get(poll_), AvahiClientFlags(0),
                         reinterpret_cast<AvahiClientCallback>(&AvahiServiceAdvertiser::clientChanged), this, &error);
    if (!client_) {
        systemLog("remote",
                  std::string("Service announcement: no Avahi daemon (") + avahi_strerror(error) +
                      "); the listener runs unannounced");
        avahi_threaded_poll_free(poll_);
        poll_ = nullptr;
        return;
    }
    avahi_threaded_poll_start(poll_);
}

void AvahiServiceAdvertiser::withdraw()
{
    if (poll_)
        avahi_threaded_poll_stop(poll_);
    if (client_)
        avahi_client_free(client_); // frees the group too
    client_ = nullptr;
    group_ = nullptr;
    if (poll_)
        avahi_threaded_poll_free(poll_);
    poll_ = nullptr;
    published_ = false;
}

void AvahiServiceAdvertiser::clientChanged(AvahiClient* client, int state, void* self)
{
    auto* me = static_cast<AvahiServiceAdvertiser*>(self);
    switch (AvahiClientState(state)) {
    case AVAHI_CLIENT_S_RUNNING:
        me->publish(client);
        break;
    case AVAHI_CLIENT_FAILURE:
        me->published_ = false;
        systemLog("remote",
                  std::string("Service announcement: Avahi failed: ") + avahi_strerror(avahi_client_errno(client)));
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        if (me->group_)
            avahi_entry_group_reset(me->group_);
        me->published_ = false;
        break;
    default:
        break;
    }
}

void AvahiServiceAdvertiser::groupChanged(AvahiEntryGroup*, int state, void* self)
{
    auto* me = static_cast<AvahiServiceAdvertiser*>(self);
    if (AvahiEntryGroupState(state) == AVAHI_ENTRY_GROUP_ESTABLISHED)
        me->published_ = true;
    else if (AvahiEntryGroupState(state) == AVAHI_ENTRY_GROUP_COLLISION)
        systemLog("remote", "Service announcement: another service has the name " + me->name_);
    else if (AvahiEntryGroupState(state) == AVAHI_ENTRY_GROUP_FAILURE)
        systemLog("remote", "Service announcement: the entry group failed");
}

void AvahiServiceAdvertiser::publish(AvahiClient* client)
{
    if (!group_)
        group_ = avahi_entry_group_new(
            client, reinterpret_cast<AvahiEntryGroupCallback>(&AvahiServiceAdvertiser::groupChanged), this);
    if (!group_) {
        systemLog("remote", "Service announcement: couldn't make an entry group");
        return;
    }
    if (!avahi_entry_group_is_empty(group_))
        return;
    const int added =
        avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name_.c_str(),
                                      type_.c_str(), nullptr, nullptr, port_, static_cast<const char*>(nullptr));
    if (added < 0 || avahi_entry_group_commit(group_) < 0)
        systemLog("remote", std::string("Service announcement: couldn't publish: ") + avahi_strerror(added));
}

} // namespace orvane
