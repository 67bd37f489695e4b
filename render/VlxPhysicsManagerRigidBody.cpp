/*
 * Keeps an unowned list of the VlxRigidBody objects it creates and moves them on each update.
 * CreateBody adds a body to the list, a body leaves it through RemoveBody, and the destructor
 * clears each survivor's back pointer.
 */
#include "render/VlxPhysicsManagerRigidBody.h"

#include <new>

#include "framework/VlxTimer.h"
#include "platform/win32/ResultCodes.h"
#include "render/VlxRigidBody.h"

VlxPhysicsManagerRigidBody::~VlxPhysicsManagerRigidBody() {
  // Each surviving body loses its back pointer and is no longer tied to this manager.
  for (std::uint32_t i = 0; i < m_bodies.GetCount(); ++i) m_bodies[i]->m_manager = nullptr;
}

int VlxPhysicsManagerRigidBody::Init() { return 0; }

int VlxPhysicsManagerRigidBody::Shutdown() { return 0; }

int VlxPhysicsManagerRigidBody::CreateBody(VlxBasePhysicsBody** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // A failed nothrow allocation yields null, which is reported as E_OUTOFMEMORY with *out left
  // null.
  auto* body = new (std::nothrow) VlxRigidBody(this);
  if (!body) return E_OUTOFMEMORY;
  m_bodies.Add(body);
  *out = body;
  return 0;
}

int VlxPhysicsManagerRigidBody::Update() {
  return Step(GetFrameTimer().GetElapsed());
}

int VlxPhysicsManagerRigidBody::Step(float dt) {
  for (std::uint32_t i = 0; i < m_bodies.GetCount(); ++i) m_bodies[i]->Integrate(dt);
  return 0;
}

void VlxPhysicsManagerRigidBody::RemoveBody(VlxRigidBody* body) { m_bodies.Remove(body); }
