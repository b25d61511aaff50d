/*
 * Keeps position, scale and rotation apart and combines them into one stored world matrix on
 * request. The setters change only the parts, so a build must follow them before GetWorld or
 * ApplyWorld reflects the change. Both builds overwrite the same matrix, and the last one built is
 * what the device gets.
 */
#include "scene3d/Transform.h"

#include "graphics/Device.h"
#include "platform/Math.h"

using platform::MatrixMultiply;

Transform::Transform() {
    Reset();
    // Reset leaves world_ alone, so it gets its first value here.
    world_ = platform::MatrixIdentity();
}

void Transform::Reset() {
    rotation_ = platform::MatrixIdentity();
    scale_ = {1, 1, 1};
    position_ = {0, 0, 0};
}

void Transform::SetPosition(float x, float y, float z) { position_ = {x, y, z}; }

void Transform::SetScale(float x, float y, float z) { scale_ = {x, y, z}; }

void Transform::SetRotationYawPitchRoll(float yaw, float pitch, float roll) {
    rotation_ = platform::MatrixRotationYawPitchRoll(yaw, pitch, roll);
}

void Transform::SetRotationFromVectors(float ax, float ay, float az, float bx, float by, float bz) {
    D3DVECTOR a = platform::Vec3Normalize({ax, ay, az});
    D3DVECTOR b = platform::Vec3Normalize({bx, by, bz});
    D3DVECTOR c = platform::Vec3Normalize(platform::Vec3Cross(a, b));
    D3DMATRIX& r = rotation_;
    r._11 = c.x, r._12 = b.x, r._13 = a.x, r._14 = 0;
    r._21 = c.y, r._22 = b.y, r._23 = a.y, r._24 = 0;
    r._31 = c.z, r._32 = b.z, r._33 = a.z, r._34 = 0;
    r._41 = 0, r._42 = 0, r._43 = 0, r._44 = 1;
}

const D3DMATRIX* Transform::BuildWorld() {
    // Translating last keeps the position unscaled: with no rotation, scale 2 and position 5 take
    // x = 1 to 7, not 12.
    world_ = MatrixMultiply(MatrixMultiply(platform::MatrixScaling(scale_.x, scale_.y, scale_.z), rotation_),
                            platform::MatrixTranslation(position_.x, position_.y, position_.z));
    return &world_;
}

const D3DMATRIX* Transform::BuildBillboardWorld() {
    D3DMATRIX turn = *GetInverseViewMatrix();
    // The fourth row holds the camera's position; left in, it would shift the object away from
    // position_.
    turn._41 = turn._42 = turn._43 = 0;
    turn._44 = 1;
    D3DMATRIX m = MatrixMultiply(platform::MatrixScaling(scale_.x, scale_.y, scale_.z), rotation_);
    m = MatrixMultiply(m, turn);
    world_ = MatrixMultiply(m, platform::MatrixTranslation(position_.x, position_.y, position_.z));
    return &world_;
}

void Transform::ApplyWorld() {
    if (platform::Device3D* device = GetDevice3D()) device->SetTransform(D3DTS_WORLD, world_);
}
