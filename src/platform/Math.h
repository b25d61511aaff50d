#pragma once

// Matrix and vector math in the device's conventions: row vectors (a point is multiplied on
// the left, so A x B applies A first), left-handed coordinates, angles in radians.

#include "platform/D3DTypes.h"

namespace platform {

struct Quaternion {
    float x, y, z, w;
};

struct Vec4 {
    float x, y, z, w;
};

D3DMATRIX MatrixIdentity();
// a x b: the transform of a followed by that of b.
D3DMATRIX MatrixMultiply(const D3DMATRIX& a, const D3DMATRIX& b);
// Writes the inverse and returns true. A singular matrix (determinant 0 or not finite)
// writes the identity and returns false. `determinant` may be null.
bool MatrixInverse(D3DMATRIX* out, float* determinant, const D3DMATRIX& m);
D3DMATRIX MatrixTranspose(const D3DMATRIX& m);
D3DMATRIX MatrixScaling(float x, float y, float z);
D3DMATRIX MatrixTranslation(float x, float y, float z);
D3DMATRIX MatrixRotationX(float angle);
D3DMATRIX MatrixRotationY(float angle);
D3DMATRIX MatrixRotationZ(float angle);
// Roll about z first, then pitch about x, then yaw about y.
D3DMATRIX MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
// The rotation of a unit quaternion (a non-unit one is normalised; a zero one gives the identity).
D3DMATRIX MatrixRotationQuaternion(const Quaternion& q);
// Orthographic projection of a w x h volume centred on the axis, z from zn to zf onto 0 to 1.
// A zero size or zn == zf leaves the affected entries 0.
D3DMATRIX MatrixOrthoLH(float w, float h, float zn, float zf);
// View from `eye` towards `at` with `up`. Degenerate input (eye == at, up along the view)
// gives zero axes rather than NaN.
D3DMATRIX MatrixLookAtLH(const D3DVECTOR& eye, const D3DVECTOR& at, const D3DVECTOR& up);

// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc.
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t);

float Vec3Length(const D3DVECTOR& v);
float Vec3Dot(const D3DVECTOR& a, const D3DVECTOR& b);
D3DVECTOR Vec3Cross(const D3DVECTOR& a, const D3DVECTOR& b);
// The unit vector along v; the zero vector (or one too short to scale) gives (0, 0, 0).
D3DVECTOR Vec3Normalize(const D3DVECTOR& v);
// (x, y, z, 1) x m.
Vec4 Vec3Transform(const D3DVECTOR& v, const D3DMATRIX& m);
// (x, y, z, 1) x m divided by w; (0, 0, 0) when w is 0.
D3DVECTOR Vec3TransformCoord(const D3DVECTOR& v, const D3DMATRIX& m);
// (x, y, z, 0) x m: directions, without the translation.
D3DVECTOR Vec3TransformNormal(const D3DVECTOR& v, const D3DMATRIX& m);

}  // namespace platform
