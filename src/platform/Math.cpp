/*
 * Builds, combines and applies 4 x 4 transforms and the vectors that go with them. Products,
 * inverses, transposes and quaternion work pass through GLM by way of ToGlm and FromGlm, while the
 * simpler matrices are filled in entry by entry from zero or the identity. Translation therefore
 * sits in the fourth row, and the rotation axes of a view matrix run down its columns. The
 * functions share no state, and degenerate lengths or determinants are replaced by fixed results
 * instead of being divided by.
 */
#include "platform/Math.h"

#include <cmath>
#include <cstring>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {
namespace {

// A row-vector matrix read as column-major memory is the column-vector form of the same
// transform, which is GLM's convention; so the bytes move unchanged in both directions.
glm::mat4 ToGlm(const D3DMATRIX& m) {
    glm::mat4 g;
    std::memcpy(&g[0][0], &m.m[0][0], sizeof(float) * 16);
    return g;
}

D3DMATRIX FromGlm(const glm::mat4& g) {
    D3DMATRIX m;
    std::memcpy(&m.m[0][0], &g[0][0], sizeof(float) * 16);
    return m;
}

D3DMATRIX Zero() {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    return m;
}

}  // namespace

D3DMATRIX MatrixIdentity() {
    D3DMATRIX m = Zero();
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// The operands are swapped because GLM applies the right-hand factor first: its b * a is a
// followed by b for row vectors.
D3DMATRIX MatrixMultiply(const D3DMATRIX& a, const D3DMATRIX& b) { return FromGlm(ToGlm(b) * ToGlm(a)); }

bool MatrixInverse(D3DMATRIX* out, float* determinant, const D3DMATRIX& m) {
    // The input is copied before anything is written, so out may point at m itself.
    glm::mat4 g = ToGlm(m);
    float det = glm::determinant(g);
    if (determinant) *determinant = det;
    if (det == 0.0f || !std::isfinite(det)) {
        *out = MatrixIdentity();
        return false;
    }
    *out = FromGlm(glm::inverse(g));
    return true;
}

D3DMATRIX MatrixTranspose(const D3DMATRIX& m) { return FromGlm(glm::transpose(ToGlm(m))); }

D3DMATRIX MatrixScaling(float x, float y, float z) {
    D3DMATRIX m = Zero();
    m._11 = x;
    m._22 = y;
    m._33 = z;
    m._44 = 1.0f;
    return m;
}

D3DMATRIX MatrixTranslation(float x, float y, float z) {
    D3DMATRIX m = MatrixIdentity();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

namespace {

// The rotation by `angle` that turns axis `a` towards axis `b` (0 x, 1 y, 2 z), for points
// on the left.
D3DMATRIX PlaneRotation(int a, int b, float angle) {
    D3DMATRIX m = MatrixIdentity();
    const float c = std::cos(angle), s = std::sin(angle);
    // With a = 0, b = 1 and a quarter turn, row 0 becomes (0, 1), so the point (1, 0, 0) lands on
    // (0, 1, 0).
    m.m[a][a] = c;
    m.m[a][b] = s;
    m.m[b][a] = -s;
    m.m[b][b] = c;
    return m;
}

}  // namespace

D3DMATRIX MatrixRotationX(float angle) { return PlaneRotation(1, 2, angle); }
// The axes keep the cyclic order x, y, z, x, so z turns towards x; passing (0, 2) would reverse
// the direction.
D3DMATRIX MatrixRotationY(float angle) { return PlaneRotation(2, 0, angle); }
D3DMATRIX MatrixRotationZ(float angle) { return PlaneRotation(0, 1, angle); }

D3DMATRIX MatrixRotationYawPitchRoll(float yaw, float pitch, float roll) {
    return MatrixMultiply(MatrixMultiply(MatrixRotationZ(roll), MatrixRotationX(pitch)), MatrixRotationY(yaw));
}

D3DMATRIX MatrixRotationQuaternion(const Quaternion& q) {
    // This GLM constructor takes w first, whereas Quaternion stores it last.
    glm::quat g(q.w, q.x, q.y, q.z);
    float len = glm::length(g);
    // Written as a negated comparison so that a NaN length is caught too.
    if (!(len > 0.0f) || !std::isfinite(len)) return MatrixIdentity();
    // GLM's matrix is the column-vector form of the rotation; as row-vector memory it is
    // the same rotation for points on the left.
    return FromGlm(glm::mat4_cast(g / len));
}

D3DMATRIX MatrixOrthoLH(float w, float h, float zn, float zf) {
    D3DMATRIX m = Zero();
    if (w != 0.0f) m._11 = 2.0f / w;
    if (h != 0.0f) m._22 = 2.0f / h;
    if (zf != zn) {
        // For zn = 1 and zf = 101 these are 0.01 and -0.01, so z = 1 maps to 0 and z = 101 to 1.
        m._33 = 1.0f / (zf - zn);
        m._43 = zn / (zn - zf);
    }
    m._44 = 1.0f;
    return m;
}

D3DMATRIX MatrixLookAtLH(const D3DVECTOR& eye, const D3DVECTOR& at, const D3DVECTOR& up) {
    D3DVECTOR zaxis = Vec3Normalize({at.x - eye.x, at.y - eye.y, at.z - eye.z});
    D3DVECTOR xaxis = Vec3Normalize(Vec3Cross(up, zaxis));
    // Needs no normalising: zaxis and xaxis are already unit length and perpendicular, or one of
    // them is zero and so is the product.
    D3DVECTOR yaxis = Vec3Cross(zaxis, xaxis);
    D3DMATRIX m = Zero();
    m._11 = xaxis.x;
    m._12 = yaxis.x;
    m._13 = zaxis.x;
    m._21 = xaxis.y;
    m._22 = yaxis.y;
    m._23 = zaxis.y;
    m._31 = xaxis.z;
    m._32 = yaxis.z;
    m._33 = zaxis.z;
    // The fourth row is the eye's position along each axis, negated, which brings the eye to the
    // origin.
    m._41 = -Vec3Dot(xaxis, eye);
    m._42 = -Vec3Dot(yaxis, eye);
    m._43 = -Vec3Dot(zaxis, eye);
    m._44 = 1.0f;
    return m;
}

Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t) {
    glm::quat r = glm::slerp(glm::quat(a.w, a.x, a.y, a.z), glm::quat(b.w, b.x, b.y, b.z), t);
    return {r.x, r.y, r.z, r.w};
}

float Vec3Length(const D3DVECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float Vec3Dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

D3DVECTOR Vec3Cross(const D3DVECTOR& a, const D3DVECTOR& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

D3DVECTOR Vec3Normalize(const D3DVECTOR& v) {
    float len = Vec3Length(v);
    if (!(len > 0.0f) || !std::isfinite(len)) return {0.0f, 0.0f, 0.0f};
    return {v.x / len, v.y / len, v.z / len};
}

Vec4 Vec3Transform(const D3DVECTOR& v, const D3DMATRIX& m) {
    return {v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
            v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43, v.x * m._14 + v.y * m._24 + v.z * m._34 + m._44};
}

D3DVECTOR Vec3TransformCoord(const D3DVECTOR& v, const D3DMATRIX& m) {
    Vec4 r = Vec3Transform(v, m);
    // Matrices whose fourth column is (0, 0, 0, 1) leave w at 1, so the division matters only for
    // projective ones.
    if (r.w == 0.0f) return {0.0f, 0.0f, 0.0f};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

D3DVECTOR Vec3TransformNormal(const D3DVECTOR& v, const D3DMATRIX& m) {
    // The result isn't normalised: a matrix that scales also changes the direction's length.
    return {v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
            v.x * m._13 + v.y * m._23 + v.z * m._33};
}

}  // namespace platform
