// D3DX matrix helpers: left-handed coordinates, row vectors (v' = v * M).
#include <cmath>

#include "platform/d3d8/d3dx8.h"

namespace {

// Wraps D3DXVec3Cross to return by value: it writes into a local and returns a copy of it.
D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    return *D3DXVec3Cross(&out, &a, &b);
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }

// Wraps D3DXVec3Normalize to return by value, so a zero vector comes back as zero.
D3DXVECTOR3 Normalize(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    return *D3DXVec3Normalize(&out, &v);
}

}  // namespace

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

// All three components are computed before out is written, so out may be a or b. Example: (1,0,0)
// x (0,1,0) = (0*0-0*1, 0*0-1*0, 1*1-0*0) = (0,0,1).
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    return out;
}

// The length is the square root of the vector's dot with itself. Only an exact zero length is
// special-cased. Example: (3,0,4) has length 5 and becomes (0.6,0,0.8).
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const float length = std::sqrt(D3DXVec3Dot(v, v));
    *out = length == 0.0f ? D3DXVECTOR3(0.0f, 0.0f, 0.0f) : D3DXVECTOR3(v->x / length, v->y / length, v->z / length);
    return out;
}

// Rows 1 to 3 are weighted by x, y and z, and row 4 is added once, as for w = 1. The result's w is
// kept and nothing is divided by it, so after a projection the caller divides.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 result;
    result.x = v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41;
    result.y = v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42;
    result.z = v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43;
    result.w = v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44;
    *out = result;
    return out;
}

// Argument mij goes to row i, column j.
D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                       float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44) {
    _11 = m11, _12 = m12, _13 = m13, _14 = m14;
    _21 = m21, _22 = m22, _23 = m23, _24 = m24;
    _31 = m31, _32 = m32, _33 = m33, _34 = m34;
    _41 = m41, _42 = m42, _43 = m43, _44 = m44;
}

// Because the helpers use row vectors, a * b applied to a vector runs a first and then b.
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, this, &other);
    return product;
}

// Compares exactly, with no tolerance. A matrix holding a NaN is unequal even to itself, and -0
// equals 0.
bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const {
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            if (m[row][column] != other.m[row][column]) {
                return false;
            }
        }
    }
    return true;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// The offset sits in row 4, so (x,y,z,1) times the matrix adds it. For example, the point (1,2,3)
// moved by (10,0,0) becomes (11,2,3).
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
    return out;
}

// Example: at angle pi/2, c = 0 and s = 1, so (1,0,0) maps to (0,0,-1).
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

// The product is built in a local and copied out at the end; each entry is row i of a dotted with
// column j of b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMATRIX product;  // out may alias a or b
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a->m[row][k] * b->m[k][column];
            }
            product.m[row][column] = sum;
        }
    }
    *out = product;
    return out;
}

// yScale is the cotangent of half the field of view. With fovY = pi/2 and aspect 4/3, yScale = 1
// and xScale = 0.75. Column 4 copies view z into w. After the divide by w, z = zNear maps to 0 and
// z = zFar maps to 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    const float depth = zFar / (zFar - zNear);
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, depth, 1, 0, 0, -zNear * depth, 0);
    return out;
}

// x from -width/2 to width/2 maps to -1..1, and w stays 1. Example: with zNear 1 and zFar 11, z =
// 6 gives (6-1)/10 = 0.5.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zNear, float zFar) {
    const float depth = 1.0f / (zFar - zNear);
    *out = D3DXMATRIX(2.0f / width, 0, 0, 0, 0, 2.0f / height, 0, 0, 0, 0, depth, 0, 0, 0, -zNear * depth, 1);
    return out;
}

// The forward axis runs from eye to at, and x is up crossed with forward. The third axis needs no
// normalizing, being the cross of two perpendicular unit vectors. Each axis fills a column, so v
// times the matrix dots v with each one. Row 4 subtracts the eye's projections, putting the eye at
// the origin. An up parallel to the view direction gives a zero x axis.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    const D3DXVECTOR3 zAxis = Normalize(*at - *eye);
    const D3DXVECTOR3 xAxis = Normalize(Cross(*up, zAxis));
    const D3DXVECTOR3 yAxis = Cross(zAxis, xAxis);
    *out = D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0,  //
                      xAxis.y, yAxis.y, zAxis.y, 0,  //
                      xAxis.z, yAxis.z, zAxis.z, 0,  //
                      -Dot(xAxis, *eye), -Dot(yAxis, *eye), -Dot(zAxis, *eye), 1);
    return out;
}
