/*
 * Implements the quaternion operations by passing this object, itself a D3DXQUATERNION, straight
 * to the D3DX quaternion and matrix functions.
 */
#include "framework/VlxQuaternion.h"

#include "framework/VlxMatrix.h"

VlxQuaternion VlxQuaternion::Normalize() const {
  VlxQuaternion r;
  D3DXQuaternionNormalize(&r, this);
  return r;
}

VlxQuaternion::operator VlxMatrix() const {
  VlxMatrix m;
  D3DXMatrixRotationQuaternion(&m, this);
  return m;
}

VlxQuaternion VlxQuaternion::operator*(const VlxQuaternion& other) const {
  VlxQuaternion r;
  D3DXQuaternionMultiply(&r, this, &other);
  return r;
}

// Multiplies in place, with this as both input and output, and returns a copy of the result rather
// than a reference.
VlxQuaternion VlxQuaternion::operator*=(const VlxQuaternion& other) {
  D3DXQuaternionMultiply(this, this, &other);
  return *this;
}

// Component-wise addition; the sum is left unnormalized.
VlxQuaternion VlxQuaternion::operator+=(const VlxQuaternion& o) {
  x += o.x; y += o.y; z += o.z; w += o.w;
  return *this;
}

VlxQuaternion VlxQuaternion::Inverse() const {
  VlxQuaternion r;
  D3DXQuaternionInverse(&r, this);
  return r;
}

VlxQuaternion& VlxQuaternion::RotationAxis(const VlxVector3& axis, float angle) {
  D3DXQuaternionRotationAxis(this, &axis, angle);
  return *this;
}

