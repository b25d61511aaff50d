#pragma once

// Culling volumes: an oriented box and a sphere, carried into view space by a pair of
// matrices and tested against the six planes of the view volume. A point is inside a plane
// (a, b, c, d) when a x + b y + c z + d >= 0. Each volume is outside only when it lies
// wholly behind one plane.

#include "platform/D3DTypes.h"

class BoundingBox {
public:
    virtual ~BoundingBox() = default;
    // 1 unless the box is wholly behind one of the six planes (24 floats) after a x b.
    // Each plane is tested at the two face centres across the first edge, with the half
    // extent of the other two edges along its normal.
    int IsVisible(const D3DMATRIX& a, const D3DMATRIX& b, const float* planes) const;

    D3DVECTOR center{};
    D3DVECTOR edges[3] = {};  // the full edges
};

class BoundingSphere {
public:
    virtual ~BoundingSphere() = default;
    // 1 unless the centre after a x b lies further behind one plane than the radius (the
    // distance from the centre to the surface point, both transformed).
    int IsVisible(const D3DMATRIX& a, const D3DMATRIX& b, const float* planes) const;

    D3DVECTOR center{};
    D3DVECTOR surfacePoint{};
};
