/*
 * Checks the matrix, quaternion and vector functions against results worked out by hand. Vectors
 * are rows multiplied from the left, so a translation sits in the last matrix row and the left
 * factor of a product acts first. `Rows` writes an expected matrix as it reads on paper, and the
 * two `Expect` helpers compare with a tolerance of 1e-5. Degenerate input, such as a singular
 * matrix or a zero vector, is tested for its defined result as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "platform/Math.h"

namespace {

using namespace platform;

constexpr float kHalfPi = 1.57079632679f;

// Value number i goes to row i / 4, column i % 4, so the thirteenth lands at the start of the last
// row, where the x translation is. The list must have exactly sixteen values.
D3DMATRIX Rows(std::initializer_list<float> values) {
    D3DMATRIX m;
    int i = 0;
    for (float v : values) m.m[i / 4][i % 4] = v, ++i;
    return m;
}

void ExpectMatrix(const D3DMATRIX& got, const D3DMATRIX& want) {
    // A failure is labelled with row and column counted from 1, as in `_41`.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], 1e-5f) << "_" << r + 1 << c + 1;
}

void ExpectVector(const D3DVECTOR& got, float x, float y, float z) {
    EXPECT_NEAR(got.x, x, 1e-5f);
    EXPECT_NEAR(got.y, y, 1e-5f);
    EXPECT_NEAR(got.z, z, 1e-5f);
}

TEST(Math, MultiplyAppliesTheLeftMatrixFirst) {
    D3DMATRIX s = MatrixScaling(2, 2, 2), t = MatrixTranslation(1, 2, 3);
    // Scaling first leaves the translation at 1, 2, 3; in the other order it is scaled as well and
    // becomes 2, 4, 6.
    ExpectMatrix(MatrixMultiply(s, t), Rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1}));
    ExpectMatrix(MatrixMultiply(t, s), Rows({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}));
    D3DMATRIX a = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    D3DMATRIX b = Rows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0});  // swaps columns 1-2 and 3-4
    ExpectMatrix(MatrixMultiply(a, b), Rows({2, 1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 14, 13, 16, 15}));
    ExpectMatrix(MatrixTranspose(a), Rows({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
}

TEST(Math, InverseAndSingularMatrices) {
    // The determinant is 2 * 4 * 8 = 64. The inverse must undo the translation in scaled units: -1
    // / 2, -2 / 4 and -3 / 8.
    D3DMATRIX m = Rows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1});
    D3DMATRIX inv;
    float det = 0;
    ASSERT_TRUE(MatrixInverse(&inv, &det, m));
    EXPECT_FLOAT_EQ(det, 64.0f);
    ExpectMatrix(inv, Rows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1}));
    // A singular matrix gives the identity and false.
    EXPECT_FALSE(MatrixInverse(&inv, &det, MatrixScaling(1, 0, 1)));
    // The determinant is written even when the inversion fails.
    EXPECT_EQ(det, 0.0f);
    ExpectMatrix(inv, MatrixIdentity());
    // NaN compares unequal to zero, so a plain test for a zero determinant would let this matrix
    // through. The call also shows that the determinant pointer may be null.
    EXPECT_FALSE(MatrixInverse(&inv, nullptr, MatrixScaling(NAN, 1, 1)));
}

TEST(Math, RotationsAreLeftHandedAndYawPitchRollRollsFirst) {
    ExpectVector(Vec3TransformCoord({1, 0, 0}, MatrixRotationY(kHalfPi)), 0, 0, -1);
    ExpectVector(Vec3TransformCoord({0, 1, 0}, MatrixRotationX(kHalfPi)), 0, 0, 1);
    ExpectVector(Vec3TransformCoord({1, 0, 0}, MatrixRotationZ(kHalfPi)), 0, 1, 0);
    // Pitch before yaw: x stays on x under the pitch, then yaw takes it to -z. (Yaw
    // first would end on +y.)
    D3DMATRIX ypr = MatrixRotationYawPitchRoll(kHalfPi, kHalfPi, 0);
    ExpectVector(Vec3TransformCoord({1, 0, 0}, ypr), 0, 0, -1);
    // The pitch takes y to z, then the yaw takes z to x.
    ExpectVector(Vec3TransformCoord({0, 1, 0}, ypr), 1, 0, 0);
    // Roll before pitch: x rolls to y, which pitches to z.
    ExpectVector(Vec3TransformCoord({1, 0, 0}, MatrixRotationYawPitchRoll(0, kHalfPi, kHalfPi)), 0, 0, 1);
}

TEST(Math, QuaternionsAndSlerp) {
    // A quaternion holds the sine and cosine of half the angle, so these describe a turn of 90
    // degrees.
    float s = std::sin(kHalfPi / 2), c = std::cos(kHalfPi / 2);
    ExpectMatrix(MatrixRotationQuaternion({0, 0, s, c}), MatrixRotationZ(kHalfPi));
    ExpectMatrix(MatrixRotationQuaternion({0, 0, 2 * s, 2 * c}), MatrixRotationZ(kHalfPi));  // normalised
    // A quaternion of length zero cannot be normalised and must give the identity.
    ExpectMatrix(MatrixRotationQuaternion({0, 0, 0, 0}), MatrixIdentity());
    Quaternion half = QuaternionSlerp({0, 0, 0, 1}, {0, 0, s, c}, 0.5f);
    ExpectMatrix(MatrixRotationQuaternion(half), MatrixRotationZ(kHalfPi / 2));
    // The negated end is the same rotation; the shorter arc still gives 45 degrees.
    Quaternion viaNegated = QuaternionSlerp({0, 0, 0, 1}, {0, 0, -s, -c}, 0.5f);
    ExpectMatrix(MatrixRotationQuaternion(viaNegated), MatrixRotationZ(kHalfPi / 2));
}

TEST(Math, OrthoAndLookAt) {
    // The scales are 2 / 640 and 2 / 480. Depth runs from near 1 to far 2, so z is scaled by 1 /
    // (2 - 1) and shifted by -1.
    ExpectMatrix(MatrixOrthoLH(640, 480, 1, 2),
                 Rows({1.0f / 320, 0, 0, 0, 0, 1.0f / 240, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1}));
    // Zero width and equal near and far planes would divide by zero; the affected entries must be
    // 0 instead.
    ExpectMatrix(MatrixOrthoLH(0, 480, 1, 1), Rows({0, 0, 0, 0, 0, 1.0f / 240, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    // With up pointing to -y, the view's x axis is up cross forward, which is -x, and its y axis
    // is -y. The last row is the eye's negated dot product with each axis: 320, 240 and 1.
    ExpectMatrix(MatrixLookAtLH({320, 240, -1}, {320, 240, 0}, {0, -1, 0}),
                 Rows({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 320, 240, 1, 1}));
    // Looking along +x from the origin with y up, the world's x axis is the view's z.
    ExpectVector(Vec3TransformCoord({5, 0, 0}, MatrixLookAtLH({0, 0, 0}, {1, 0, 0}, {0, 1, 0})), 0, 0, 5);
    // With eye and target equal there is no direction to look in. Only finite entries are
    // required, not particular values.
    D3DMATRIX degenerate = MatrixLookAtLH({1, 1, 1}, {1, 1, 1}, {0, 1, 0});
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(degenerate.m[i / 4][i % 4]));
}

TEST(Math, VectorsAndTheirEdgeCases) {
    ExpectVector(Vec3Normalize({0, 0, 5}), 0, 0, 1);
    ExpectVector(Vec3Normalize({3, 0, 4}), 0.6f, 0, 0.8f);
    ExpectVector(Vec3Normalize({0, 0, 0}), 0, 0, 0);
    ExpectVector(Vec3Cross({1, 0, 0}, {0, 1, 0}), 0, 0, 1);
    EXPECT_FLOAT_EQ(Vec3Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
    // The fourth column copies z into w, so {2, 4, 2} is divided by 2. At z = 0 the division is
    // impossible and the result must be the zero vector.
    D3DMATRIX project = Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0});  // w = z
    ExpectVector(Vec3TransformCoord({2, 4, 2}, project), 1, 2, 1);
    ExpectVector(Vec3TransformCoord({2, 4, 0}, project), 0, 0, 0);  // w = 0
    Vec4 v = Vec3Transform({1, 2, 3}, MatrixTranslation(10, 20, 30));
    EXPECT_FLOAT_EQ(v.x, 11);
    EXPECT_FLOAT_EQ(v.w, 1);
    // A normal is a direction, so the translation must not move it.
    ExpectVector(Vec3TransformNormal({1, 0, 0}, MatrixTranslation(10, 20, 30)), 1, 0, 0);
}

}  // namespace
