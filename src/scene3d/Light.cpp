/*
 * Keeps lights by handle, puts them on the device and remembers the current one as a handle, which
 * GetCurrentLight looks up afresh.
 */
#include "scene3d/Light.h"

#include "graphics/Device.h"

Light::Light() : light_{} {}

void Light::Apply(DWORD index) {
    index_ = index;
    if (platform::Device3D* device = GetDevice3D()) {
        device->SetLight(index, light_);
        device->LightEnable(index, 1);
    }
}

HandleTable<Light>& LightTable() { return GetLightSet().Table(); }

void EnableLighting() {
    if (platform::Device3D* device = GetDevice3D()) device->SetRenderState(D3DRS_LIGHTING, 1);
}

void DisableLighting() {
    if (platform::Device3D* device = GetDevice3D()) device->SetRenderState(D3DRS_LIGHTING, 0);
}

void ClearLights() {
    // The current handle stays set, but with lighting off GetCurrentLight gives null.
    DisableLighting();
    LightTable().Clear();
}

Light* GetLight(int handle) { return LightTable().Get(handle); }

void SelectLight(int handle, DWORD index) {
    Light* light = GetLight(handle);
    if (!light) return;
    light->Apply(index);
    GetLightSet().SetCurrent(handle);
}

Light* GetCurrentLight() {
    platform::Device3D* device = GetDevice3D();
    DWORD lighting = 0;
    // The device's own state decides, so a lighting switch made elsewhere counts too; a negative
    // result is a failed query.
    if (!device || device->GetRenderState(D3DRS_LIGHTING, &lighting) < 0 || !lighting) return nullptr;
    return GetLight(GetLightSet().Current());
}
