/*
 * Wraps the D3DX matrix routines so each operation is a member that either returns a new matrix or
 * overwrites this one and returns it for chaining. Builders such as the rotations, the translation
 * and the view and projection setups replace every element. The product keeps the row-vector
 * order, so the left operand is applied first. Conversion to a quaternion extracts the rotation
 * part.
 */
#include "framework/VlxMatrix.h"

#include "framework/VlxQuaternion.h"

VlxMatrix::VlxMatrix(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                     float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44) {
  _11 = m11; _12 = m12; _13 = m13; _14 = m14;
  _21 = m21; _22 = m22; _23 = m23; _24 = m24;
  _31 = m31; _32 = m32; _33 = m33; _34 = m34;
  _41 = m41; _42 = m42; _43 = m43; _44 = m44;
}

// Each axis becomes a row with 0 in the fourth column; the origin becomes the fourth row with 1.
VlxMatrix::VlxMatrix(const VlxVector3& xa, const VlxVector3& ya, const VlxVector3& za, const VlxVector3& o)
    : VlxMatrix(xa.x, xa.y, xa.z, 0, ya.x, ya.y, ya.z, 0, za.x, za.y, za.z, 0, o.x, o.y, o.z, 1) {}

VlxMatrix VlxMatrix::Identity() {
  VlxMatrix m;
  D3DXMatrixIdentity(&m);
  return m;
}

VlxMatrix VlxMatrix::operator*(const VlxMatrix& other) const {
  VlxMatrix r;
  // With row vectors, v * (this * other) applies this first, then other.
  D3DXMatrixMultiply(&r, this, &other);
  return r;
}

VlxMatrix& VlxMatrix::operator*=(const VlxMatrix& other) {
  // The product is written back into this matrix, which is also the left input.
  D3DXMatrixMultiply(this, this, &other);
  return *this;
}

VlxMatrix VlxMatrix::Transpose() const {
  VlxMatrix r;
  D3DXMatrixTranspose(&r, this);
  return r;
}

VlxMatrix VlxMatrix::Inverse(float* det) const {
  // Starts from the identity so that a singular input, which D3DX leaves unwritten, returns the
  // identity; the tests expect this, with det 0.
  VlxMatrix r = Identity();
  D3DXMatrixInverse(&r, det, this);
  return r;
}

VlxMatrix& VlxMatrix::LookAtLH(const VlxVector3& eye, const VlxVector3& at, const VlxVector3& up) {
  D3DXMatrixLookAtLH(this, &eye, &at, &up);
  return *this;
}

VlxMatrix& VlxMatrix::PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
  D3DXMatrixPerspectiveFovLH(this, fovY, aspect, zNear, zFar);
  return *this;
}

VlxMatrix& VlxMatrix::RotationX(float angle) {
  D3DXMatrixRotationX(this, angle);
  return *this;
}

VlxMatrix& VlxMatrix::RotationY(float angle) {
  D3DXMatrixRotationY(this, angle);
  return *this;
}

VlxMatrix& VlxMatrix::RotationZ(float angle) {
  D3DXMatrixRotationZ(this, angle);
  return *this;
}

VlxMatrix& VlxMatrix::Translation(float tx, float ty, float tz) {
  D3DXMatrixTranslation(this, tx, ty, tz);
  return *this;
}

// The result is meaningful only when the upper 3x3 block is a pure rotation.
VlxMatrix::operator VlxQuaternion() const {
  VlxQuaternion q;
  D3DXQuaternionRotationMatrix(&q, this);
  return q;
}

