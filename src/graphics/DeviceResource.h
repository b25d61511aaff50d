#pragma once

#include <vector>

// Something that lives in device memory and follows the device's life: made when the
// device is, dropped when it is lost, back after a reset, gone with it. The device knows
// only this interface; textures, buffers and shaders join the registry of their engine.
class DeviceResource {
public:
    virtual ~DeviceResource() = default;
    // The device was made (its capabilities are known).
    virtual void OnDeviceCreated() {}
    // Drop what lives in device memory.
    virtual void OnLost() = 0;
    // Come back after a successful reset.
    virtual void OnReset() = 0;
    // The device goes: release and delete everything.
    virtual void OnDeviceReleased() = 0;
};

// The members in the order they joined. Creation, loss and reset go in that order, the
// release in the opposite one.
class ResourceRegistry {
public:
    // A member joins once; a second join changes nothing.
    void Join(DeviceResource& resource);
    void Leave(DeviceResource& resource);
    void CreatedAll();
    void LoseAll();
    void ResetAll();
    void ReleaseAll();

private:
    std::vector<DeviceResource*> members_;
};
