#pragma once

// What the draw items and the draw manager need of the 3D side: the shared item transform,
// the lights, the 3D objects and the model slot's culling sphere and bone animation. The 3D
// layer sits above graphics, so it installs an implementation here; until it does, every
// call does nothing and the model slot is never visible. Main thread only.

#include "platform/D3DTypes.h"

class Draw3DServices {
public:
    virtual ~Draw3DServices() = default;

    // The shared item transform (`ItemTransform`).
    virtual void ResetTransform() {}
    virtual void SetTransformPosition(float, float, float) {}
    virtual void SetTransformRotation(float /*yaw*/, float /*pitch*/, float /*roll*/) {}
    virtual void SetTransformRotationFromVectors(const float (&)[6]) {}
    virtual void SetTransformScale(float, float, float) {}
    // Build the world matrix; null when there is no transform.
    virtual const D3DMATRIX* BuildWorld() { return nullptr; }
    virtual const D3DMATRIX* BuildBillboardWorld() { return nullptr; }
    // The last built world matrix, or null.
    virtual const D3DMATRIX* World() { return nullptr; }
    virtual void ApplyWorld() {}

    // Lights.
    virtual void EnableLighting() {}
    virtual void DisableLighting() {}
    virtual void SelectLight(int /*handle*/, DWORD /*deviceIndex*/) {}
    // Copies the current light's ambient, diffuse and direction; false while there is none.
    virtual bool CurrentLight(float (&)[4], float (&)[4], float (&)[3]) { return false; }

    // 3D objects by handle.
    virtual void SetupObject3D(int) {}
    virtual void SetupObject3DSkin(int) {}
    virtual int SetupObject3DBones(int) { return 0; }
    virtual void DrawObject3D(int) {}
    virtual DWORD GetObject3DFVF(int) { return 0; }

    // The model slot's bounding sphere against the view volume.
    virtual bool IsSphereVisible(const D3DMATRIX* /*world*/, const D3DMATRIX* /*view*/, const float* /*planes*/) {
        return false;
    }
    // The model slot's bone animation.
    virtual void SetBoneFrame(int) {}
    virtual void BlendBoneFrames(int /*a*/, int /*b*/, float /*t*/) {}
    virtual void SetSkinWorldMatrix(const D3DMATRIX*) {}
    virtual void SetSkinViewMatrix(const D3DMATRIX*) {}
    virtual void BuildBoneLocalMatrices() {}
    virtual void BeginSkinnedDraw(DWORD /*fvf*/, const D3DMATRIX* /*projection*/, const float (&)[3] /*direction*/,
                                  float /*scale*/, const float (&)[4] /*ambient*/, const float (&)[4] /*diffuse*/,
                                  int /*toon*/) {}
    virtual void EndSkinnedDraw() {}
};

// The graphics side's end of the link: the installed services, or the do-nothing default.
class Draw3DLink {
public:
    // Null installs the default. The caller keeps the services alive.
    void Install(Draw3DServices* services) { current_ = services ? services : &none_; }
    // Back to the default when `services` is the one installed.
    void Withdraw(const Draw3DServices* services) {
        if (current_ == services) current_ = &none_;
    }
    Draw3DServices& Current() { return *current_; }

private:
    Draw3DServices none_;
    Draw3DServices* current_ = &none_;
};

// Installs the 3D side (null: the do-nothing default). The caller keeps it alive.
void SetDraw3DServices(Draw3DServices* services);
// The installed services, or the do-nothing default.
Draw3DServices& GetDraw3DServices();
// Takes `services` back from the draw items if they still use them; nothing once the
// graphics side is gone.
void WithdrawDraw3DServices(const Draw3DServices* services);
