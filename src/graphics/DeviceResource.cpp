/*
 * Passes each device event to the resources on a list of non-owning pointers kept in join order.
 */
#include "graphics/DeviceResource.h"

#include <algorithm>

void ResourceRegistry::Join(DeviceResource& resource) {
    if (std::find(members_.begin(), members_.end(), &resource) == members_.end()) members_.push_back(&resource);
}

void ResourceRegistry::Leave(DeviceResource& resource) {
    // Leaving without having joined changes nothing, and the others keep their order.
    members_.erase(std::remove(members_.begin(), members_.end(), &resource), members_.end());
}

// A member may leave while the registry calls it: each walk goes over a copy.
void ResourceRegistry::CreatedAll() {
    std::vector<DeviceResource*> members = members_;
    // A resource that joins during this walk is not called by it; one that leaves still is, so it
    // must outlive the walk.
    for (DeviceResource* r : members) r->OnDeviceCreated();
}

void ResourceRegistry::LoseAll() {
    std::vector<DeviceResource*> members = members_;
    for (DeviceResource* r : members) r->OnLost();
}

void ResourceRegistry::ResetAll() {
    std::vector<DeviceResource*> members = members_;
    for (DeviceResource* r : members) r->OnReset();
}

void ResourceRegistry::ReleaseAll() {
    std::vector<DeviceResource*> members = members_;
    // Joined as A, B, C, they are released as C, B, A, and stay joined for a later device.
    for (auto it = members.rbegin(); it != members.rend(); ++it) (*it)->OnDeviceReleased();
}
