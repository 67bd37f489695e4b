#include "render/VlxPhysicsManagerRigidBody.h"

#include <new>

#include "platform/win32/ResultCodes.h"
#include "render/VlxRigidBody.h"

// The frame timer comes with the application skeleton; until a build has
// it, Update has no elapsed time and leaves bodies where they are.
#if __has_include("framework/VlxTimer.h")
#include "framework/VlxTimer.h"
#define VLX_HAS_FRAME_TIMER 1
#endif

VlxPhysicsManagerRigidBody::~VlxPhysicsManagerRigidBody() {
  for (std::uint32_t i = 0; i < m_bodies.GetCount(); ++i) m_bodies[i]->m_manager = nullptr;
}

int VlxPhysicsManagerRigidBody::Init() { return 0; }

int VlxPhysicsManagerRigidBody::Shutdown() { return 0; }

int VlxPhysicsManagerRigidBody::CreateBody(VlxBasePhysicsBody** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* body = new (std::nothrow) VlxRigidBody(this);
  if (!body) return E_OUTOFMEMORY;
  m_bodies.Add(body);
  *out = body;
  return 0;
}

int VlxPhysicsManagerRigidBody::Update() {
#ifdef VLX_HAS_FRAME_TIMER
  return Step(GetFrameTimer().GetElapsed());
#else
  return Step(0.0f);
#endif
}

int VlxPhysicsManagerRigidBody::Step(float dt) {
  for (std::uint32_t i = 0; i < m_bodies.GetCount(); ++i) m_bodies[i]->Integrate(dt);
  return 0;
}

void VlxPhysicsManagerRigidBody::RemoveBody(VlxRigidBody* body) { m_bodies.Remove(body); }
