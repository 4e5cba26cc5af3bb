/*
 * Checks the D3DX matrix and vector helpers against values worked out by hand. A table of matrix
 * makers runs through one parameterised test, each result compared element by element within a
 * tolerance. Separate tests pin down the row-vector convention: translation sits in row four, and
 * a product applies its left matrix first. They also check that multiply tolerates an output that
 * aliases an input, and that LookAt puts the target straight ahead and stays finite when the eye
 * is on the target. Equality must compare all sixteen elements. A last test covers cross, dot,
 * normalise and a point sent through a projection.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/d3d8/d3dx8.h"

namespace {

// A float constant, so angles such as kPi / 2 are passed without a double-to-float conversion.
constexpr float kPi = std::numbers::pi_v<float>;

// Compares all sixteen elements within the tolerance and names a failing element with 1-based row
// and column, so the message matches the _RC member names.
void ExpectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tolerance = 1e-5f) {
    for (UINT row = 0; row < 4; ++row) {
        for (UINT column = 0; column < 4; ++column) {
            EXPECT_NEAR(actual(row, column), expected(row, column), tolerance)
                << "row " << row + 1 << ", column " << column + 1;
        }
    }
}

// Row vector (x, y, z, 1) times m.
D3DXVECTOR3 TransformPoint(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    // Only the first three columns are used and there is no divide by w, so this is right only for
    // matrices whose fourth column is (0, 0, 0, 1), such as the rotations, translations and views
    // it is given.
    return {p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41, p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
            p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43};
}

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    return *D3DXMatrixIdentity(&m);
}

struct MatrixCase {
    const char* name;
    // A plain function pointer; the capture-free lambdas in the table convert to it.
    D3DXMATRIX (*make)();
    D3DXMATRIX expected;
};

const MatrixCase kMatrixCases[] = {
    {"identity", Identity, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    {"translation in row four",
     [] {
         D3DXMATRIX m;
         return *D3DXMatrixTranslation(&m, 1, 2, 3);
     },
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
    {"rotation about y by a quarter turn",
     [] {
         D3DXMATRIX m;
         // RotationY puts cos in _11 and _33, -sin in _13 and sin in _31; at a quarter turn that
         // gives 0, -1 and 1, at a sixth of a turn 0.5 and ±0.8660254.
         return *D3DXMatrixRotationY(&m, kPi / 2);
     },
     {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
    {"rotation about y by a sixth of a turn",
     [] {
         D3DXMATRIX m;
         return *D3DXMatrixRotationY(&m, kPi / 3);
     },
     {0.5f, 0, -0.8660254f, 0, 0, 1, 0, 0, 0.8660254f, 0, 0.5f, 0, 0, 0, 0, 1}},
    // yScale = cot(45 deg) = 1, xScale = 1 / 2, zf / (zf - zn) = 1.5, -zn * zf / (zf - zn) = -1.5.
    {"perspective, quarter-turn field of view",
     [] {
         D3DXMATRIX m;
         return *D3DXMatrixPerspectiveFovLH(&m, kPi / 2, 2.0f, 1.0f, 3.0f);
     },
     {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0}},
    // The viewer's own projection: cot(22.5 deg) = 2.4142136.
    {"perspective of the viewer",
     [] {
         D3DXMATRIX m;
         // xScale = 2.4142136 / (4 / 3) = 1.8106602; 3000 / (3000 - 0.1) = 1.0000333, times -0.1
         // gives -0.10000333.
         return *D3DXMatrixPerspectiveFovLH(&m, kPi / 4, 4.0f / 3.0f, 0.1f, 3000.0f);
     },
     {1.8106602f, 0, 0, 0, 0, 2.4142136f, 0, 0, 0, 0, 1.0000333f, 1, 0, 0, -0.10000333f, 0}},
    // 2 / 4, 2 / 2, 1 / (3 - 1), -1 / (3 - 1): depth 1..3 onto 0..1, w stays 1.
    {"orthographic, 4 x 2 wide, depth 1 to 3",
     [] {
         D3DXMATRIX m;
         return *D3DXMatrixOrthoLH(&m, 4.0f, 2.0f, 1.0f, 3.0f);
     },
     {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, -0.5f, 1}},
    {"look along +z from z = -10",
     [] {
         const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
         D3DXMATRIX m;
         // The axes are the world axes, so only the translation is left: _43 = -dot(zaxis, eye) =
         // -(1 × -10) = 10.
         return *D3DXMatrixLookAtLH(&m, &eye, &at, &up);
     },
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1}},
    // zaxis = (-1, 0, 0), xaxis = up x zaxis = (0, 0, 1), yaxis = (0, 1, 0).
    {"look along -x from x = 10",
     [] {
         const D3DXVECTOR3 eye(10, 0, 0), at(0, 0, 0), up(0, 1, 0);
         D3DXMATRIX m;
         return *D3DXMatrixLookAtLH(&m, &eye, &at, &up);
     },
     {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 10, 1}},
    // The camera the viewer aims at a mesh: from 1000 units along +z.
    {"look along -z at a mesh centre",
     [] {
         const D3DXVECTOR3 eye(10, 20, 1030), at(10, 20, 30), up(0, 1, 0);
         D3DXMATRIX m;
         // zaxis = (0, 0, -1) and xaxis = up x zaxis = (-1, 0, 0); row four is -dot(axis, eye) for
         // each axis: -(-10) = 10, -20 and -(-1030) = 1030.
         return *D3DXMatrixLookAtLH(&m, &eye, &at, &up);
     },
     {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 10, -20, 1030, 1}},
};

class MatrixHelpers : public testing::TestWithParam<MatrixCase> {};

TEST_P(MatrixHelpers, MatchTheHandComputedMatrix) { ExpectMatrixNear(GetParam().make(), GetParam().expected); }

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const MatrixCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, MatrixHelpers, testing::ValuesIn(kMatrixCases),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so every
                             // other character becomes '_'; the cast keeps isalnum from getting a
                             // negative char.
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST(MatrixHelpers, MultiplyIsRowTimesColumnInArgumentOrder) {
    const D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Row i of b holds a 1 in column i + 1 (the last row in column 1), so a × b moves a's columns
    // right by one and b × a takes a's rows 2, 3, 4, 1.
    const D3DXMATRIX b(0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0);  // moves columns one to the right
    const D3DXMATRIX aTimesB(4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11, 16, 13, 14, 15);
    const D3DXMATRIX bTimesA(5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4);
    D3DXMATRIX out;
    EXPECT_EQ(*D3DXMatrixMultiply(&out, &a, &b), aTimesB);
    EXPECT_EQ(*D3DXMatrixMultiply(&out, &b, &a), bTimesA);
    EXPECT_EQ(a * b, aTimesB);

    // The out pointer is also an input here, so the product must be worked out before any element
    // of out is written.
    D3DXMATRIX aliasLeft = a;
    D3DXMatrixMultiply(&aliasLeft, &aliasLeft, &b);
    EXPECT_EQ(aliasLeft, aTimesB);
    D3DXMATRIX aliasRight = a;
    D3DXMatrixMultiply(&aliasRight, &b, &aliasRight);
    EXPECT_EQ(aliasRight, bTimesA);
    D3DXMATRIX square = b;
    D3DXMatrixMultiply(&square, &square, &square);
    // Squaring b moves columns two places: row 1 becomes (0, 0, 1, 0).
    EXPECT_EQ(square, D3DXMATRIX(0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0));
}

TEST(MatrixHelpers, ProductAppliesTheLeftMatrixFirstToRowVectors) {
    D3DXMATRIX rotation, translation;
    D3DXMatrixRotationY(&rotation, kPi / 2);
    D3DXMatrixTranslation(&translation, 5, 0, 0);
    // Reversed, the product would move (1, 0, 0) to (6, 0, 0) and then rotate it to (0, 0, -6).
    const D3DXVECTOR3 moved = TransformPoint({1, 0, 0}, rotation * translation);
    EXPECT_NEAR(moved.x, 5, 1e-6);  // rotated to (0, 0, -1), then moved along x
    EXPECT_NEAR(moved.y, 0, 1e-6);
    EXPECT_NEAR(moved.z, -1, 1e-6);
}

TEST(MatrixHelpers, ViewPutsTheTargetStraightAheadAtItsDistance) {
    const D3DXVECTOR3 eye(3, -4, 12), at(-2, 7, 1), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    const D3DXVECTOR3 seen = TransformPoint(at, view);
    // at - eye = (-5, 11, -11), so the distance is the square root of 25 + 121 + 121 = 267.
    const float distance = std::sqrt(5.0f * 5.0f + 11.0f * 11.0f + 11.0f * 11.0f);
    EXPECT_NEAR(seen.x, 0, 1e-4);
    EXPECT_NEAR(seen.y, 0, 1e-4);
    EXPECT_NEAR(seen.z, distance, 1e-4);
    const D3DXVECTOR3 origin = TransformPoint(eye, view);
    EXPECT_NEAR(origin.x, 0, 1e-4);
    EXPECT_NEAR(origin.y, 0, 1e-4);
    EXPECT_NEAR(origin.z, 0, 1e-4);
}

TEST(MatrixHelpers, LookAtWithTheEyeOnTheTargetStaysFinite) {
    const D3DXVECTOR3 eye(1, 2, 3), up(0, 1, 0);
    D3DXMATRIX view;
    // at equals eye, so the viewing direction has zero length; the test asks only that no element
    // turns out infinite or NaN.
    D3DXMatrixLookAtLH(&view, &eye, &eye, &up);
    for (UINT row = 0; row < 4; ++row) {
        for (UINT column = 0; column < 4; ++column) {
            EXPECT_TRUE(std::isfinite(view(row, column))) << row << "," << column;
        }
    }
}

TEST(MatrixHelpers, EqualityComparesEveryElement) {
    const D3DXMATRIX base = Identity();
    for (UINT i = 0; i < 16; ++i) {
        D3DXMATRIX changed = base;
        // i / 4 is the row and i % 4 the column, so each of the sixteen elements is changed once
        // by itself.
        changed(i / 4, i % 4) += 0.5f;
        EXPECT_FALSE(changed == base) << "element " << i;
    }
    EXPECT_TRUE(Identity() == base);
}

}  // namespace

namespace {

TEST(VectorHelpers, MatchHandComputedValues) {
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
    D3DXVECTOR3 out;
    EXPECT_EQ(*D3DXVec3Cross(&out, &x, &y), D3DXVECTOR3(0, 0, 1));
    const D3DXVECTOR3 a(3, 4, 0), b(2, -1, 5);
    // 3 × 2 + 4 × (-1) + 0 × 5 = 2; normalising (3, 4, 0) divides by its length 5.
    EXPECT_EQ(D3DXVec3Dot(&a, &b), 2.0f);
    EXPECT_EQ(*D3DXVec3Normalize(&out, &a), D3DXVECTOR3(0.6f, 0.8f, 0.0f));
    const D3DXVECTOR3 zero(0, 0, 0);
    // The zero vector has no direction; normalising it gives zero back, not NaN.
    EXPECT_EQ(*D3DXVec3Normalize(&out, &zero), zero);

    // Through the quarter-turn perspective of the table above: w is the
    // point's depth, z = 1.5 depth - 1.5.
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 2, 2.0f, 1.0f, 3.0f);
    const D3DXVECTOR3 point(1, 2, 3);
    D3DXVECTOR4 clip;
    // x = 1 × 0.5, y = 2 × 1, z = 1.5 × 3 - 1.5 = 3, w = 3.
    D3DXVec3Transform(&clip, &point, &projection);
    EXPECT_NEAR(clip.x, 0.5f, 1e-6);
    EXPECT_NEAR(clip.y, 2.0f, 1e-6);
    EXPECT_NEAR(clip.z, 3.0f, 1e-6);
    EXPECT_NEAR(clip.w, 3.0f, 1e-6);
}

}  // namespace
