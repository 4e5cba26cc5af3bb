/*
 * A 4x4 matrix of doubles for affine transforms: the default is the identity, and Translation
 * fills the last column. Rotations are built from whole angle steps. In a product, (A *
 * B).Apply(p) applies B first. Apply takes w = 1 and ignores the bottom row.
 */
#include "model/Matrix4.h"

#include <cmath>
#include <numbers>

Matrix4::Matrix4() {
    for (int i = 0; i < 4; ++i) {
        At(i, i) = 1.0;
    }
}

// Reduces steps to one turn, splits that into a quadrant and a remainder, and maps sine and cosine
// of the remainder by quadrant symmetry, so quarter turns come out exact. With 65536 per turn and
// steps 16384, the quadrant is 1 and the remainder 0, giving sine 1 and cosine 0.
SineCosine SinCosOfSteps(uint32_t steps, uint32_t stepsPerTurn) {
    const uint32_t quarter = stepsPerTurn / 4;
    const uint32_t turned = steps % stepsPerTurn;
    const double angle = (turned % quarter) * (2.0 * std::numbers::pi / stepsPerTurn);
    const double s = turned % quarter == 0 ? 0.0 : std::sin(angle);
    const double c = turned % quarter == 0 ? 1.0 : std::cos(angle);
    switch (turned / quarter) {
        case 0: return {s, c};
        case 1: return {c, -s};
        case 2: return {-s, -c};
        default: return {-c, s};
    }
}

Matrix4 Matrix4::Translation(double x, double y, double z) {
    Matrix4 t;
    t.At(0, 3) = x;
    t.At(1, 3) = y;
    t.At(2, 3) = z;
    return t;
}

namespace {

// A rotation by steps in the plane of axes `from` and `to`, turning `from`
// towards `to`.
Matrix4 PlaneRotation(int from, int to, uint32_t steps, uint32_t stepsPerTurn = kAngleStepsPerTurn) {
    const auto [s, c] = SinCosOfSteps(steps, stepsPerTurn);
    Matrix4 r;
    r.At(from, from) = c;
    r.At(from, to) = -s;
    r.At(to, from) = s;
    r.At(to, to) = c;
    return r;
}

}  // namespace

// X turns y towards z, Y turns z towards x, and Z turns x towards y. Only RotationY takes its own
// steps per turn.
Matrix4 Matrix4::RotationX(uint32_t steps) { return PlaneRotation(1, 2, steps); }

Matrix4 Matrix4::RotationY(uint32_t steps, uint32_t stepsPerTurn) { return PlaneRotation(2, 0, steps, stepsPerTurn); }

Matrix4 Matrix4::RotationZ(uint32_t steps) { return PlaneRotation(0, 1, steps); }

Matrix4 Matrix4::operator*(const Matrix4& right) const {
    Matrix4 product;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += At(r, k) * right.At(k, c);
            }
            product.At(r, c) = sum;
        }
    }
    return product;
}

Vector3d Matrix4::Apply(const Vector3d& p) const {
    return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
            At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
            At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}
