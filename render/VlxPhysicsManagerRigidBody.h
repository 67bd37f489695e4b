// Physics manager of VlxRigidBody bodies, moved by the frame timer.
#pragma once

#include "framework/VlxArray.h"
#include "render/VlxBasePhysicsManager.h"

class VlxRigidBody;

class VlxPhysicsManagerRigidBody : public VlxBasePhysicsManager {
 public:
  VlxPhysicsManagerRigidBody() = default;
  // Bodies still alive are detached: they stay valid but no longer move.
  ~VlxPhysicsManagerRigidBody() override;

  // Both return 0.
  int Init() override;
  int Shutdown() override;
  // A new VlxRigidBody on this manager's list; *out gets the only
  // reference. Returns 0, or E_OUTOFMEMORY when it cannot be made; E_POINTER
  // when out is null.
  int CreateBody(VlxBasePhysicsBody** out) override;
  // Integrates every body, in creation order, over the frame timer's last
  // elapsed time. Returns 0.
  int Update() override;
  // Update with an explicit time step in seconds.
  int Step(float dt);

  std::uint32_t GetBodyCount() const { return m_bodies.GetCount(); }

 private:
  friend class VlxRigidBody;
  void RemoveBody(VlxRigidBody* body);

  // Holds no references: a body leaves the list at its final release.
  VlxArray<VlxRigidBody*> m_bodies;
};
