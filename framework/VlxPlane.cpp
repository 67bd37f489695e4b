/*
 * Wraps D3DX plane construction and transformation, and tests a bounding sphere against six packed
 * frustum planes.
 */
#include "framework/VlxPlane.h"

#include "framework/VlxMatrix.h"

VlxPlane& VlxPlane::FromPoints(const VlxVector3& p1, const VlxVector3& p2, const VlxVector3& p3) {
  D3DXPlaneFromPoints(this, &p1, &p2, &p3);
  return *this;
}

VlxPlane VlxPlane::Transform(const VlxMatrix& m) const {
  VlxPlane r;
  D3DXPlaneTransform(&r, this, &m);
  return r;
}

int IsSphereInFrustum(const VlxVector3& c, float radius, const float planes[24]) {
  for (int i = 0; i < 6; ++i) {
    const float* p = planes + 4 * i;
    // A centre exactly -radius from a plane, touching it from behind, already counts as outside.
    if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] <= -radius) return 0;
  }
  return 1;
}
