// Mass and inertia of a rigid body. The inertia tensor sits in the upper
// 3x3 of a 4x4 matrix whose remainder is the identity, so its inverse can
// transform torques directly.
#pragma once

#include "framework/VlxMatrix.h"

class VlxMassProperties {
 public:
  // Mass 0, identity inertia and inverse inertia.
  VlxMassProperties();

  float GetMass() const { return m_mass; }
  const VlxMatrix& GetInertia() const { return m_inertia; }
  const VlxMatrix& GetInverseInertia() const { return m_inverseInertia; }

  // Solid sphere: diagonal 0.4 * mass * radius^2.
  void SetSphere(float mass, float radius);
  // Solid box with edge lengths sx, sy, sz.
  void SetBox(float mass, float sx, float sy, float sz);
  // As SetSphere with mass = density * 4/3 pi * radius^3.
  void SetSphereFromDensity(float density, float radius);
  // As SetBox with mass = density * sx * sy * sz.
  void SetBoxFromDensity(float density, float sx, float sy, float sz);

 private:
  // Stores the mass and the diagonal, then inverts. A singular inertia
  // (mass or size 0) inverts to the identity.
  void SetDiagonal(float mass, float ixx, float iyy, float izz);

  float m_mass;
  VlxMatrix m_inertia;
  VlxMatrix m_inverseInertia;
};
