// A body moved by VlxPhysicsManagerRigidBody: explicit integration of the
// accumulated force and torque over one frame.
#pragma once

#include "render/VlxBasePhysicsManager.h"

class VlxPhysicsManagerRigidBody;

class VlxRigidBody : public VlxBasePhysicsBody {
 public:
  // At rest, no force, default mass properties. The manager is not
  // referenced; it detaches its bodies when it dies first.
  explicit VlxRigidBody(VlxPhysicsManagerRigidBody* manager);
  ~VlxRigidBody() override = default;

  // Leaves the manager's list, so its updates no longer touch this body.
  void OnFinalRelease() override;

  void SetMassProperties(const VlxMassProperties* properties) override;
  void GetMassProperties(VlxMassProperties* properties) override;
  void AddForce(const VlxVector3* force) override;
  void AddTorque(const VlxVector3* torque) override;

  // One step of dt seconds: velocities from the accumulated force and
  // torque, then position (through SetPosition) and orientation (through
  // SetOrientation); the accumulators are cleared afterwards.
  void Integrate(float dt);

  VlxVector3 GetVelocity() const { return m_velocity; }
  VlxVector3 GetAngularVelocity() const { return m_angularVelocity; }

 private:
  friend class VlxPhysicsManagerRigidBody;

  VlxPhysicsManagerRigidBody* m_manager;
  VlxVector3 m_velocity{0.0f, 0.0f, 0.0f};
  VlxVector3 m_angularVelocity{0.0f, 0.0f, 0.0f};
  VlxVector3 m_force{0.0f, 0.0f, 0.0f};
  VlxVector3 m_torque{0.0f, 0.0f, 0.0f};
  VlxMassProperties m_mass;
};
