#pragma once

// Cameras kept by handle, and the view they give the device.

#include "graphics/HandleTable.h"
#include "platform/D3DTypes.h"

class Camera {
public:
    Camera();
    virtual ~Camera() = default;

    void SetEye(float x, float y, float z);
    // Stored normalised; a zero vector is stored as zero.
    void SetDirection(float x, float y, float z);
    void SetUp(float x, float y, float z);
    // The view from the eye along the direction with the up vector; the camera keeps its
    // inverse.
    void ComputeView(D3DMATRIX* out);
    // Computes the camera's own view.
    void UpdateView();
    // Makes the camera's view the device's.
    void ApplyView();

    const D3DVECTOR& Eye() const { return eye_; }
    const D3DVECTOR& Direction() const { return direction_; }
    const D3DVECTOR& Up() const { return up_; }
    const D3DMATRIX& View() const { return view_; }
    const D3DMATRIX& InverseView() const { return inverseView_; }

private:
    D3DVECTOR eye_;
    D3DVECTOR direction_;
    D3DVECTOR up_;
    D3DMATRIX view_;
    D3DMATRIX inverseView_;
};

HandleTable<Camera>& CameraTable();

// The handle of a new camera, or -1.
int CreateCamera();
Camera* GetCamera(int handle);
// A bad handle does nothing.
void ApplyCamera(int handle);
void DeleteAllCameras();
