#pragma once

// Lights kept by handle, the current light and the lighting switch.

#include "graphics/HandleTable.h"
#include "platform/D3DTypes.h"

class Light {
public:
    Light();
    virtual ~Light() = default;

    // Gives the device this light at `index` and enables it there.
    void Apply(DWORD index);
    D3DLIGHT8& Data() { return light_; }
    DWORD Index() const { return index_; }
    float* GetDirection() { return &light_.Direction.x; }
    float* GetDiffuse() { return &light_.Diffuse.r; }
    float* GetAmbient() { return &light_.Ambient.r; }

private:
    DWORD index_ = 0;
    D3DLIGHT8 light_;
};

// The engine's lights and the handle of the current one (0 at start, changed only by
// SelectLight).
class LightSet {
public:
    HandleTable<Light>& Table() { return table_; }
    int Current() const { return current_; }
    void SetCurrent(int handle) { current_ = handle; }

private:
    HandleTable<Light> table_;
    int current_ = 0;
};

// The running engine's lights.
LightSet& GetLightSet();
HandleTable<Light>& LightTable();

// Switches the device's lighting on or off.
void EnableLighting();
void DisableLighting();
// Lighting off, then every light deleted.
void ClearLights();
Light* GetLight(int handle);
// Applies the light at device index `index` and makes it current; a bad handle changes nothing.
void SelectLight(int handle, DWORD index);
// Null while lighting is off or the current handle names no light.
Light* GetCurrentLight();
