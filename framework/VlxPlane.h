// Plane with the D3DXPLANE layout: p lies on it when a*x + b*y + c*z + d = 0.
#pragma once

#include "framework/VlxVector3.h"

class VlxMatrix;

class VlxPlane : public D3DXPLANE {
 public:
  VlxPlane() = default;  // coefficients left unset
  constexpr VlxPlane(float pa, float pb, float pc, float pd) : D3DXPLANE{pa, pb, pc, pd} {}

  // Replaces this with the plane through the three points; its normal is
  // (p2 - p1) x (p3 - p1), normalised.
  VlxPlane& FromPoints(const VlxVector3& p1, const VlxVector3& p2, const VlxVector3& p3);
  // (a, b, c, d) x m. To move the plane with a point transform T, pass the
  // inverse transpose of T, as D3DXPlaneTransform expects.
  VlxPlane Transform(const VlxMatrix& m) const;
  float DotCoord(const VlxVector3& p) const { return a * p.x + b * p.y + c * p.z + d; }
  VlxVector3 GetNormal() const { return {a, b, c}; }
};

// 0 as soon as the sphere lies wholly behind one of the six planes (given as
// a, b, c, d each, checked in order), else 1.
int IsSphereInFrustum(const VlxVector3& centre, float radius, const float planes[24]);
