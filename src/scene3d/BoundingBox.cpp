/*
 * Tests a box or a sphere against six view planes after carrying it through two matrices. Both
 * tests reject only what lies wholly behind a single plane, so a volume outside near a corner can
 * still count as visible. Without planes everything is visible.
 */
#include "scene3d/BoundingBox.h"

#include <cmath>

#include "platform/Math.h"

namespace {

float PlaneDistance(const float* plane, float x, float y, float z) {
    return plane[0] * x + plane[1] * y + plane[2] * z + plane[3];
}

float NormalDot(const float* plane, const D3DVECTOR& v) { return plane[0] * v.x + plane[1] * v.y + plane[2] * v.z; }

// Subtracting the transformed origin removes the translation, leaving only the rotation and scale
// of the edge.
D3DVECTOR TransformedEdge(const D3DVECTOR& edge, const D3DMATRIX& m, const platform::Vec4& origin) {
    platform::Vec4 p = platform::Vec3Transform(edge, m);
    return {p.x - origin.x, p.y - origin.y, p.z - origin.z};
}

}  // namespace

int BoundingBox::IsVisible(const D3DMATRIX& a, const D3DMATRIX& b, const float* planes) const {
    if (!planes) return 1;
    const D3DMATRIX m = platform::MatrixMultiply(a, b);
    const platform::Vec4 origin = platform::Vec3Transform({0, 0, 0}, m);
    const D3DVECTOR e1 = TransformedEdge(edges[0], m, origin);
    const D3DVECTOR e2 = TransformedEdge(edges[1], m, origin);
    const D3DVECTOR e3 = TransformedEdge(edges[2], m, origin);
    const platform::Vec4 c = platform::Vec3Transform(center, m);
    const D3DVECTOR p{c.x + e1.x / 2, c.y + e1.y / 2, c.z + e1.z / 2};
    const D3DVECTOR q{c.x - e1.x / 2, c.y - e1.y / 2, c.z - e1.z / 2};
    for (int i = 0; i < 6; ++i) {
        const float* plane = planes + 4 * i;
        // Half the extent of the other two edges along the plane normal: for normal (1, 0, 0),
        // edges (4, 0, 0) and (0, 2, 0) give r = 2.
        const float r = (std::fabs(NormalDot(plane, e2)) + std::fabs(NormalDot(plane, e3))) / 2;
        if (PlaneDistance(plane, p.x, p.y, p.z) < -r && PlaneDistance(plane, q.x, q.y, q.z) < -r) return 0;
    }
    return 1;
}

int BoundingSphere::IsVisible(const D3DMATRIX& a, const D3DMATRIX& b, const float* planes) const {
    if (!planes) return 1;
    const D3DMATRIX m = platform::MatrixMultiply(a, b);
    const platform::Vec4 c = platform::Vec3Transform(center, m);
    // Transforming a surface point lets the radius follow any scaling in the matrices.
    const platform::Vec4 s = platform::Vec3Transform(surfacePoint, m);
    const float dx = s.x - c.x, dy = s.y - c.y, dz = s.z - c.z, dw = s.w - c.w;
    const float r = std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
    for (int i = 0; i < 6; ++i) {
        if (PlaneDistance(planes + 4 * i, c.x, c.y, c.z) < -r) return 0;
    }
    return 1;
}
