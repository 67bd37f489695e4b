// Quaternion with the D3DXQUATERNION layout (x, y, z, w).
#pragma once

#include "framework/VlxVector3.h"

class VlxMatrix;

class VlxQuaternion : public D3DXQUATERNION {
 public:
  VlxQuaternion() = default;  // components left unset
  constexpr VlxQuaternion(float qx, float qy, float qz, float qw) : D3DXQUATERNION{qx, qy, qz, qw} {}
  constexpr VlxQuaternion(const D3DXQUATERNION& q) : D3DXQUATERNION(q) {}

  VlxQuaternion Normalize() const;
  // The rotation matrix.
  operator VlxMatrix() const;
  // D3DXQuaternionMultiply(this, other): the rotation this, then other.
  VlxQuaternion operator*(const VlxQuaternion& other) const;
  VlxQuaternion operator*=(const VlxQuaternion& other);
  VlxQuaternion operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  VlxQuaternion operator+=(const VlxQuaternion& other);
  VlxQuaternion Inverse() const;
  // Replaces this with the rotation by angle (radians) about axis.
  VlxQuaternion& RotationAxis(const VlxVector3& axis, float angle);
};
