/*
 * Keeps one hardware aggregate in step with a list of member uids: a changed list destroys the old
 * device and creates another, and an empty list leaves none.
 */
#include "Orvane/devices/ZoneAggregate.h"

#include "Orvane/devices/AudioDevice.h"

namespace orvane {

AggregateDescription ZoneAggregate::description(const std::vector<std::string>& members)
{
    AggregateDescription description;
    description.name = std::string(name);
    description.uid = std::string(AudioDevice::zonesAggregateUID);
    description.isPrivate = true;
    description.masterUID = members.empty() ? std::string() : members.front();
    // The flag is false for the master and true for every later member, so three members give
    // false, true, true.
    for (std::size_t i = 0; i < members.size(); ++i)
        description.subDevices.push_back({members[i], i > 0});
    return description;
}

bool ZoneAggregate::update(const std::vector<std::string>& members)
{
    // After a failed build objectID_ is empty, so the same list is tried again instead of being
    // taken as done.
    if (objectID_ && members == memberUIDs_)
        return true;
    if (objectID_)
        (void)hardware_.destroyAggregate(*objectID_);
    objectID_.reset();
    memberUIDs_.clear();
    if (members.empty())
        return false;
    auto made = hardware_.createAggregate(description(members));
    if (!made || *made == kAudioNoDevice)
        return false;
    objectID_ = *made;
    memberUIDs_ = members;
    return true;
}

} // namespace orvane
