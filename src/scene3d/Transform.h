#pragma once

// An object's position, scale and rotation, and the world matrix built from them
// (scale, then rotation, then translation).

#include "platform/D3DTypes.h"

class Transform {
public:
    Transform();
    virtual ~Transform() = default;

    // Identity rotation, unit scale, position at the origin.
    void Reset();
    void SetPosition(float x, float y, float z);
    void SetScale(float x, float y, float z);
    void SetRotationYawPitchRoll(float yaw, float pitch, float roll);
    // Rotation with columns C, B and A: A and B the normalised vectors, C = normalise(A x B).
    // B is not made perpendicular to A.
    void SetRotationFromVectors(float ax, float ay, float az, float bx, float by, float bz);
    // world = scaling x rotation x translation.
    const D3DMATRIX* BuildWorld();
    // As BuildWorld with the camera's turn (the inverse view without its translation)
    // between the rotation and the translation.
    const D3DMATRIX* BuildBillboardWorld();
    const D3DMATRIX* GetWorld() const { return &world_; }
    // Makes the world matrix the device's.
    void ApplyWorld();

    const D3DMATRIX& Rotation() const { return rotation_; }

private:
    D3DVECTOR position_;
    D3DVECTOR scale_;
    D3DMATRIX rotation_;
    D3DMATRIX world_;
};
