/*
 * Fills a mass record for rigid bodies. Each shape setter works out a diagonal inertia and passes
 * it to SetDiagonal, which stores it in a 4x4 matrix and keeps the inverse beside it.
 */
#include "render/VlxMassProperties.h"

VlxMassProperties::VlxMassProperties()
    : m_mass(0.0f), m_inertia(VlxMatrix::Identity()), m_inverseInertia(VlxMatrix::Identity()) {}

void VlxMassProperties::SetDiagonal(float mass, float ixx, float iyy, float izz) {
  m_mass = mass;
  // Resetting to the identity clears earlier values and leaves the fourth diagonal entry at 1.
  m_inertia = VlxMatrix::Identity();
  m_inertia._11 = ixx;
  m_inertia._22 = iyy;
  m_inertia._33 = izz;
  m_inverseInertia = m_inertia.Inverse();
}

void VlxMassProperties::SetSphere(float mass, float radius) {
  const float i = 0.4f * mass * radius * radius;
  SetDiagonal(mass, i, i, i);
}

void VlxMassProperties::SetBox(float mass, float sx, float sy, float sz) {
  const float k = mass / 12.0f;
  // Example: mass 12 with edges 1, 2, 3 gives k = 1 and the diagonal (4+9, 1+9, 1+4) = (13, 10,
  // 5).
  SetDiagonal(mass, k * (sy * sy + sz * sz), k * (sx * sx + sz * sz), k * (sx * sx + sy * sy));
}

void VlxMassProperties::SetSphereFromDensity(float density, float radius) {
  SetSphere(density * 4.1887903f * radius * radius * radius, radius);
}

void VlxMassProperties::SetBoxFromDensity(float density, float sx, float sy, float sz) {
  SetBox(density * sx * sy * sz, sx, sy, sz);
}
