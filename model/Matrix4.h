// 4 x 4 transforms in double precision for posing objects, acting on column
// vectors (p' = M p), so a product A * B applies B first.
//
// Angles are in 4,096 steps per turn unless another count of steps per turn
// (a multiple of 4) is given. Sine and cosine are reduced to the first
// quadrant on the integer step, so quarter turns are exact and posed integer
// positions stay exact through them.
#pragma once

#include <array>
#include <cstdint>

#include "geometry/Bounds.h"

constexpr int kAngleStepsPerTurn = 4096;

class Matrix4 {
public:
    // The identity.
    Matrix4();

    static Matrix4 Translation(double x, double y, double z);
    // Right-handed turns about one axis of the level's own frame.
    static Matrix4 RotationX(uint32_t steps);
    static Matrix4 RotationY(uint32_t steps, uint32_t stepsPerTurn = kAngleStepsPerTurn);
    static Matrix4 RotationZ(uint32_t steps);

    Matrix4 operator*(const Matrix4& right) const;
    Vector3d Apply(const Vector3d& point) const;

    // Element of row r, column c (the translation is column 3).
    double At(int r, int c) const { return m_[static_cast<std::size_t>(r * 4 + c)]; }
    double& At(int r, int c) { return m_[static_cast<std::size_t>(r * 4 + c)]; }

private:
    std::array<double, 16> m_{};
};

// Sine and cosine of steps (any value; taken modulo one turn).
struct SineCosine {
    double sine;
    double cosine;
};
SineCosine SinCosOfSteps(uint32_t steps, uint32_t stepsPerTurn = kAngleStepsPerTurn);
