/*
 * Moves one body through a frame by explicit integration and keeps its link to the manager that
 * steps it. Forces and torques added between steps add up, and Integrate uses them and then clears
 * them, so each step sees only what was applied since the previous one.
 */
#include "render/VlxRigidBody.h"

#include "render/VlxPhysicsManagerRigidBody.h"

VlxRigidBody::VlxRigidBody(VlxPhysicsManagerRigidBody* manager) : m_manager(manager) {}

void VlxRigidBody::OnFinalRelease() {
  if (m_manager) {
    m_manager->RemoveBody(this);
    // Cleared after removal, so a second final release does not call into the manager again.
    m_manager = nullptr;
  }
}

void VlxRigidBody::SetMassProperties(const VlxMassProperties* properties) {
  if (properties) m_mass = *properties;
}

void VlxRigidBody::GetMassProperties(VlxMassProperties* properties) {
  if (properties) *properties = m_mass;
}

void VlxRigidBody::AddForce(const VlxVector3* force) {
  if (force) m_force += *force;
}

void VlxRigidBody::AddTorque(const VlxVector3* torque) {
  if (torque) m_torque += *torque;
}

void VlxRigidBody::Integrate(float dt) {
  const float mass = m_mass.GetMass();
  // A zero mass gives no linear acceleration rather than a division by zero; mass 2 with force
  // (4,0,0) gives (2,0,0).
  const VlxVector3 acceleration = mass != 0.0f ? m_force * (1.0f / mass) : VlxVector3::Zero;
  const VlxVector3 angularAcceleration = m_torque.TransformNormal(m_mass.GetInverseInertia());

  m_velocity += acceleration * dt;
  m_angularVelocity += angularAcceleration * dt;

  // The velocity has already been updated. Starting at rest with acceleration (2,0,0) and dt 0.5,
  // the body moves 0.5 from velocity plus 0.25 from the half a·dt² term, 0.75 in all.
  SetPosition(m_position + m_velocity * dt + acceleration * (dt * dt * 0.5f));

  const float speed = m_angularVelocity.Length();
  // A body that does not spin keeps its orientation bit for bit.
  if (speed != 0.0f) {
    VlxQuaternion step;
    step.RotationAxis(m_angularVelocity * (1.0f / speed), speed * dt);
    SetOrientation(m_orientation * step);
  }

  m_force = VlxVector3::Zero;
  m_torque = VlxVector3::Zero;
}
