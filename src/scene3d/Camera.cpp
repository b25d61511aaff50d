/*
 * Keeps cameras by handle and turns each one's eye, direction and up vector into a view matrix for
 * the device. The setters touch only those vectors, so a move shows after UpdateView and then
 * ApplyView; ApplyView alone sends the last view computed.
 */
#include "scene3d/Camera.h"

#include <cstring>
#include <memory>
#include <new>

#include "graphics/Device.h"
#include "platform/Math.h"

Camera::Camera() : eye_{0, 0, 0}, direction_{0, 0, 1}, up_{0, 1, 0} {
    view_ = platform::MatrixIdentity();
    inverseView_ = view_;
}

void Camera::SetEye(float x, float y, float z) { eye_ = {x, y, z}; }

void Camera::SetDirection(float x, float y, float z) { direction_ = platform::Vec3Normalize({x, y, z}); }

void Camera::SetUp(float x, float y, float z) { up_ = platform::Vec3Normalize({x, y, z}); }

void Camera::ComputeView(D3DMATRIX* out) {
    if (!out) return;
    // Eye (1, 2, 3) with direction (0, 0, 1) gives the look-at point (1, 2, 4).
    D3DVECTOR at{eye_.x + direction_.x, eye_.y + direction_.y, eye_.z + direction_.z};
    *out = platform::MatrixLookAtLH(eye_, at, up_);
    // A caller's own matrix leaves view_ alone yet still replaces the kept inverse.
    platform::MatrixInverse(&inverseView_, nullptr, *out);
}

void Camera::UpdateView() { ComputeView(&view_); }

void Camera::ApplyView() { SetViewMatrix(&view_); }

int CreateCamera() {
    std::unique_ptr<Camera> camera(new (std::nothrow) Camera);
    if (!camera) return INVALID_HANDLE;
    return CameraTable().Add(std::move(camera));
}

Camera* GetCamera(int handle) { return CameraTable().Get(handle); }

void ApplyCamera(int handle) {
    if (Camera* camera = GetCamera(handle)) camera->ApplyView();
}

void DeleteAllCameras() { CameraTable().Clear(); }
