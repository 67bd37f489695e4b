// Three-component float vector with the D3DXVECTOR3 layout, so arrays of
// them go to Direct3D unchanged.
#pragma once

#include "platform/d3dx9/D3dxMath.h"

class VlxMatrix;
class VlxQuaternion;

class VlxVector3 : public D3DXVECTOR3 {
 public:
  // The result of operations whose value is undefined, and the default
  // position.
  static const VlxVector3 Zero;

  VlxVector3() = default;  // components left unset
  constexpr VlxVector3(float vx, float vy, float vz) : D3DXVECTOR3(vx, vy, vz) {}
  constexpr VlxVector3(const D3DXVECTOR3& v) : D3DXVECTOR3(v) {}

  VlxVector3 operator-() const { return {-x, -y, -z}; }
  VlxVector3 operator+(const VlxVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  VlxVector3 operator-(const VlxVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  VlxVector3& operator+=(const VlxVector3& v);
  VlxVector3& operator-=(const VlxVector3& v);
  VlxVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  VlxVector3& operator*=(float s);
  // Multiplies by 1/s; s == 0 gives Zero.
  VlxVector3 operator/(float s) const;
  VlxVector3& operator/=(float s);

  // The point (x, y, z, 1) transformed and divided by the resulting w.
  VlxVector3 operator*(const VlxMatrix& m) const;
  VlxVector3& operator*=(const VlxMatrix& m);
  // The direction transformed without the translation.
  VlxVector3 TransformNormal(const VlxMatrix& m) const;
  VlxVector3& TransformNormalInPlace(const VlxMatrix& m);
  // The point rotated by the quaternion's rotation matrix.
  VlxVector3 Rotate(const VlxQuaternion& q) const;
  VlxVector3& RotateInPlace(const VlxQuaternion& q);

  float Dot(const VlxVector3& v) const { return x * v.x + y * v.y + z * v.z; }
  VlxVector3 Cross(const VlxVector3& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }
  float Length() const;
  // The unit vector; a length below 0.00001 gives Zero.
  VlxVector3 Normalize() const;
};

static_assert(sizeof(VlxVector3) == 12);

// The free forms the program's code uses: the point transformed with the w
// divide, and the direction transformed without the translation.
inline VlxVector3 TransformCoord(const VlxVector3& v, const VlxMatrix& m) { return v * m; }
inline VlxVector3 TransformNormal(const VlxVector3& v, const VlxMatrix& m) { return v.TransformNormal(m); }
