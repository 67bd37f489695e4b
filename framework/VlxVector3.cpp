/*
 * Holds the out-of-line operations of VlxVector3. Each compound assignment is written through its
 * binary form, so both share one rule; for example, /= by 0 sets the vector to Zero. Point and
 * direction transforms go to D3DX. Rotate converts the quaternion to a VlxMatrix and applies the
 * point transform.
 */
#include "framework/VlxVector3.h"

#include <cmath>

#include "framework/VlxMatrix.h"
#include "framework/VlxQuaternion.h"

const VlxVector3 VlxVector3::Zero(0.0f, 0.0f, 0.0f);

VlxVector3& VlxVector3::operator+=(const VlxVector3& v) { return *this = *this + v; }
VlxVector3& VlxVector3::operator-=(const VlxVector3& v) { return *this = *this - v; }
VlxVector3& VlxVector3::operator*=(float s) { return *this = *this * s; }

VlxVector3 VlxVector3::operator/(float s) const {
  // For example, (2, 4, 6) / 0 gives (0, 0, 0) instead of infinities.
  if (s == 0.0f) return Zero;
  // One division and three multiplications; the result can differ in the last bit from dividing
  // each component.
  const float inv = 1.0f / s;
  return {x * inv, y * inv, z * inv};
}

VlxVector3& VlxVector3::operator/=(float s) { return *this = *this / s; }

VlxVector3 VlxVector3::operator*(const VlxMatrix& m) const {
  VlxVector3 r;
  D3DXVec3TransformCoord(&r, this, &m);
  return r;
}

VlxVector3& VlxVector3::operator*=(const VlxMatrix& m) { return *this = *this * m; }

VlxVector3 VlxVector3::TransformNormal(const VlxMatrix& m) const {
  VlxVector3 r;
  D3DXVec3TransformNormal(&r, this, &m);
  return r;
}

VlxVector3& VlxVector3::TransformNormalInPlace(const VlxMatrix& m) { return *this = TransformNormal(m); }

VlxVector3 VlxVector3::Rotate(const VlxQuaternion& q) const { return *this * static_cast<VlxMatrix>(q); }

VlxVector3& VlxVector3::RotateInPlace(const VlxQuaternion& q) { return *this = Rotate(q); }

float VlxVector3::Length() const { return std::sqrt(x * x + y * y + z * z); }

VlxVector3 VlxVector3::Normalize() const {
  const float len = Length();
  // For example, (0.000001, 0, 0) has length 1e-6 and gives Zero, not the unit x vector.
  if (len == 0.0f || len < 0.00001f) return Zero;
  return {x / len, y / len, z / len};
}

