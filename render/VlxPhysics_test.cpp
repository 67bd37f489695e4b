/*
 * Checks mass records, single integration steps of VlxRigidBody against motion worked out by hand,
 * and how VlxPhysicsManagerRigidBody keeps its body list. Most tests make a manager on the stack
 * and create a body through it into a BodyPtr. They then set mass properties, add force and
 * torque, step the manager once or twice, and compare velocity, position, spin and orientation.
 * Because BodyPtr is declared after the manager, the body is released while its manager still
 * lives; the lifetime test declares the body first so the manager dies before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/VlxTimer.h"

#include "platform/win32/ResultCodes.h"
#include "render/VlxPhysicsManagerRigidBody.h"
#include "render/VlxRigidBody.h"

namespace {

constexpr float kPiF = 3.14159265f;

// Holds the reference that CreateBody hands out and releases it when the test's scope ends.
// operator-> casts to VlxRigidBody because CreateBody only yields the base interface.
struct BodyPtr {
  VlxBasePhysicsBody* p = nullptr;
  ~BodyPtr() { VlxSafeRelease(p); }
  VlxRigidBody* operator->() const { return static_cast<VlxRigidBody*>(p); }
};

void ExpectVector(const VlxVector3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

// A fresh record already holds invertible matrices, which the no-mass spin case below depends on.
TEST(VlxMassProperties, NewRecordHasNoMassAndIdentities) {
  VlxMassProperties m;
  EXPECT_EQ(m.GetMass(), 0.0f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(m.GetInertia().m[r][c], r == c ? 1.0f : 0.0f);
      EXPECT_EQ(m.GetInverseInertia().m[r][c], r == c ? 1.0f : 0.0f);
    }
}

TEST(VlxMassProperties, ShapesGiveHandComputedDiagonals) {
  struct Case {
    const char* name;
    void (*set)(VlxMassProperties&);
    float mass, ixx, iyy, izz;
  };
  // Worked diagonals: the sphere gives 0.4 * 5 * 2^2 = 8. The box gives 12/12 * (4+9, 1+9, 1+4) =
  // (13, 10, 5). Density 3 on radius 1 gives mass 3 * 4.18879 = 12.566 and 0.4 * 12.566 = 5.027.
  // Density 2 on 1x2x3 gives mass 12, so it is the same box.
  const Case cases[] = {
      {"sphere 5 r2", [](VlxMassProperties& m) { m.SetSphere(5.0f, 2.0f); }, 5.0f, 8.0f, 8.0f, 8.0f},
      {"box 12 1x2x3", [](VlxMassProperties& m) { m.SetBox(12.0f, 1.0f, 2.0f, 3.0f); }, 12.0f, 13.0f, 10.0f, 5.0f},
      {"sphere density 3 r1", [](VlxMassProperties& m) { m.SetSphereFromDensity(3.0f, 1.0f); },
       12.566371f, 5.0265484f, 5.0265484f, 5.0265484f},
      {"box density 2 1x2x3", [](VlxMassProperties& m) { m.SetBoxFromDensity(2.0f, 1.0f, 2.0f, 3.0f); },
       12.0f, 13.0f, 10.0f, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VlxMassProperties m;
    c.set(m);
    EXPECT_NEAR(m.GetMass(), c.mass, 1e-4f);
    const float diag[3] = {c.ixx, c.iyy, c.izz};
    for (int r = 0; r < 4; ++r)
      for (int col = 0; col < 4; ++col) {
        // Row and column 3 keep the identity's 1. The inverse is expected as 1/diagonal, for
        // example 1/13 for the box's x.
        const float want = r == col ? (r < 3 ? diag[r] : 1.0f) : 0.0f;
        EXPECT_NEAR(m.GetInertia().m[r][col], want, 1e-4f);
        EXPECT_NEAR(m.GetInverseInertia().m[r][col], r == col ? 1.0f / want : 0.0f, 1e-5f);
      }
  }
}

// One integration step from rest at the origin, against values worked out
// by hand from a = F/m, v = a dt, p = v dt + a dt^2 / 2 (with the new v),
// w = I^-1 T dt.
TEST(VlxRigidBody, OneStepMatchesHandComputedMotion) {
  struct Case {
    const char* name;
    float mass, sx, sy, sz;  // box; mass 0 keeps the default record
    VlxVector3 force, torque;
    float dt;
    VlxVector3 velocity, position, angularVelocity;
    VlxQuaternion orientation;
  };
  const float s01 = std::sin(0.01f), c01 = std::cos(0.01f);
  // Worked: for the push, a = 4/2 = 2, v = 1 and p = 0.5 + 0.25 = 0.75. For the z spin, izz = 5,
  // so w = 10/5 * 0.1 = 0.2; the body turns 0.02 rad and the quaternion holds the half angle,
  // 0.01. For the x spin, 1.3/13 * 0.1 = 0.01, turning 0.001 with half angle 0.0005. With no mass,
  // the identity inverse inertia gives w = 2 * 0.5 = 1 and half angle 0.25.
  const Case cases[] = {
      {"push along x", 2.0f, 1, 1, 1, {4, 0, 0}, {0, 0, 0}, 0.5f, {1, 0, 0}, {0.75f, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}},
      {"fall", 1.0f, 1, 1, 1, {0, -9.8f, 0}, {0, 0, 0}, 0.1f, {0, -0.98f, 0}, {0, -0.147f, 0}, {0, 0, 0}, {0, 0, 0, 1}},
      {"no mass does not move", 0.0f, 1, 1, 1, {10, 20, 30}, {0, 0, 0}, 1.0f, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0, 1}},
      {"spin about z", 12.0f, 1, 2, 3, {0, 0, 0}, {0, 0, 10}, 0.1f, {0, 0, 0}, {0, 0, 0}, {0, 0, 0.2f}, {0, 0, s01, c01}},
      {"spin about x", 12.0f, 1, 2, 3, {0, 0, 0}, {1.3f, 0, 0}, 0.1f, {0, 0, 0}, {0, 0, 0}, {0.01f, 0, 0},
       {std::sin(0.0005f), 0, 0, std::cos(0.0005f)}},
      {"no mass still spins", 0.0f, 1, 1, 1, {0, 0, 0}, {0, 2, 0}, 0.5f, {0, 0, 0}, {0, 0, 0}, {0, 1, 0},
       {0, std::sin(0.25f), 0, std::cos(0.25f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VlxPhysicsManagerRigidBody manager;
    BodyPtr body;
    ASSERT_EQ(manager.CreateBody(&body.p), 0);
    // Mass 0 skips SetMassProperties, so the body keeps the default record: it gets no linear
    // motion but still has an identity inverse inertia.
    if (c.mass != 0.0f) {
      VlxMassProperties m;
      m.SetBox(c.mass, c.sx, c.sy, c.sz);
      body->SetMassProperties(&m);
    }
    body->AddForce(&c.force);
    body->AddTorque(&c.torque);
    ASSERT_EQ(manager.Step(c.dt), 0);
    ExpectVector(body->GetVelocity(), c.velocity.x, c.velocity.y, c.velocity.z);
    ExpectVector(body->GetPosition(), c.position.x, c.position.y, c.position.z);
    ExpectVector(body->GetAngularVelocity(), c.angularVelocity.x, c.angularVelocity.y, c.angularVelocity.z);
    const VlxQuaternion q = body->GetOrientation();
    EXPECT_NEAR(q.x, c.orientation.x, 1e-6f);
    EXPECT_NEAR(q.y, c.orientation.y, 1e-6f);
    EXPECT_NEAR(q.z, c.orientation.z, 1e-6f);
    EXPECT_NEAR(q.w, c.orientation.w, 1e-6f);
  }
}

TEST(VlxRigidBody, ForcesActForOneUpdateOnly) {
  VlxPhysicsManagerRigidBody manager;
  BodyPtr body;
  ASSERT_EQ(manager.CreateBody(&body.p), 0);
  VlxMassProperties m;
  // A sphere of mass 1 and radius 1 has inertia 0.4 and inverse 2.5, so the 0.4 twist gives 1
  // rad/s^2 and a spin of 1 after one second.
  m.SetSphere(1.0f, 1.0f);
  body->SetMassProperties(&m);
  const VlxVector3 down{0, -2, 0}, twist{0, 0, 0.4f};
  body->AddForce(&down);
  body->AddForce(&down);  // accumulates: -4
  body->AddTorque(&twist);
  manager.Step(1.0f);
  // The position step uses the already updated velocity: -4 - 4/2.
  ExpectVector(body->GetPosition(), 0, -6, 0);
  ExpectVector(body->GetAngularVelocity(), 0, 0, 1);
  // Second step: no new force, so constant velocity and spin.
  manager.Step(1.0f);
  ExpectVector(body->GetVelocity(), 0, -4, 0);
  // The second step adds v dt = -4 to the -6.
  ExpectVector(body->GetPosition(), 0, -10, 0);
  ExpectVector(body->GetAngularVelocity(), 0, 0, 1);
  const VlxQuaternion q = body->GetOrientation();
  EXPECT_NEAR(q.z, std::sin(1.0f), 1e-5f);  // two steps of 1 rad
  EXPECT_NEAR(q.w, std::cos(1.0f), 1e-5f);
}

// The comparisons are exact: with zero spin the step must not change the quaternion at all, not
// even by rounding.
TEST(VlxRigidBody, StillBodyKeepsItsOrientation) {
  VlxPhysicsManagerRigidBody manager;
  BodyPtr body;
  ASSERT_EQ(manager.CreateBody(&body.p), 0);
  // Unit length: 0.01 + 0.04 + 0.09 + 0.86 = 1.
  const VlxQuaternion tilted{0.1f, 0.2f, 0.3f, 0.9273618f};
  body->SetOrientation(tilted);
  const VlxVector3 push{1, 0, 0};
  body->AddForce(&push);
  manager.Step(0.25f);
  const VlxQuaternion q = body->GetOrientation();
  EXPECT_EQ(q.x, tilted.x);
  EXPECT_EQ(q.y, tilted.y);
  EXPECT_EQ(q.z, tilted.z);
  EXPECT_EQ(q.w, tilted.w);
}

// The step rotation follows the existing one: for a body turned 90 degrees
// about x, a quarter-pi spin about z gives (ca, as, as, ca), not the
// reversed product (ca, -as, as, ca).
TEST(VlxRigidBody, SpinIsAppliedAfterTheExistingRotation) {
  VlxPhysicsManagerRigidBody manager;
  BodyPtr body;
  ASSERT_EQ(manager.CreateBody(&body.p), 0);
  // a = sqrt(0.5) makes (a, 0, 0, a) a 90-degree turn about x.
  const float a = std::sqrt(0.5f);
  body->SetOrientation(VlxQuaternion{a, 0, 0, a});
  const VlxVector3 torque{0, 0, kPiF};  // identity inverse inertia
  body->AddTorque(&torque);
  manager.Step(0.5f);  // w = pi/2, angle pi/4
  const float s = std::sin(kPiF / 8), c = std::cos(kPiF / 8);
  const VlxQuaternion q = body->GetOrientation();
  EXPECT_NEAR(q.x, c * a, 1e-6f);
  EXPECT_NEAR(q.y, s * a, 1e-6f);
  EXPECT_NEAR(q.z, s * a, 1e-6f);
  EXPECT_NEAR(q.w, c * a, 1e-6f);
}

// Records SetPosition calls, to show the integration goes through the
// overridable setters.
class RecordingBody : public VlxRigidBody {
 public:
  using VlxRigidBody::VlxRigidBody;
  void SetPosition(const VlxVector3& p) override {
    positions.push_back(p);
    VlxRigidBody::SetPosition(p);
  }
  std::vector<VlxVector3> positions;
};

TEST(VlxRigidBody, MovesThroughSetPosition) {
  // Made directly with no manager, so no list is involved. Integrate is called by hand and the
  // body is released through the base pointer.
  VlxRigidBody* raw = new RecordingBody(nullptr);
  auto* body = static_cast<RecordingBody*>(raw);
  body->Integrate(1.0f);
  body->Integrate(1.0f);
  // Exactly one SetPosition call per Integrate, even for a body at rest with no mass.
  EXPECT_EQ(body->positions.size(), 2u);
  raw->Release();
}

TEST(VlxPhysicsManagerRigidBody, ReleasedBodyLeavesTheList) {
  VlxPhysicsManagerRigidBody manager;
  EXPECT_EQ(manager.Init(), 0);
  BodyPtr first, second;
  ASSERT_EQ(manager.CreateBody(&first.p), 0);
  ASSERT_EQ(manager.CreateBody(&second.p), 0);
  // The reference from CreateBody is the only one.
  EXPECT_EQ(first.p->GetRefCount(), 1u);
  EXPECT_EQ(manager.GetBodyCount(), 2u);

  second.p->AddRef();  // a second owner keeps it alive
  second.p->Release();
  EXPECT_EQ(manager.GetBodyCount(), 2u);

  // Releasing first's only reference takes it off the list, so only second is stepped below.
  VlxSafeRelease(first.p);
  EXPECT_EQ(manager.GetBodyCount(), 1u);
  VlxMassProperties m;
  m.SetSphere(1.0f, 1.0f);
  second->SetMassProperties(&m);
  const VlxVector3 push{0, 0, 3};
  second->AddForce(&push);
  EXPECT_EQ(manager.Step(2.0f), 0);  // would touch freed memory were first still listed
  ExpectVector(second->GetPosition(), 0, 0, 18);  // v = 6; 6 * 2 + 3 * 4 / 2
  EXPECT_EQ(manager.Shutdown(), 0);
  // Even after Shutdown, a null out pointer is refused.
  EXPECT_EQ(manager.CreateBody(nullptr), E_POINTER);
}

TEST(VlxPhysicsManagerRigidBody, BodyOutlivingItsManagerReleasesSafely) {
  // Declared before the manager, so the manager is destroyed first and detaches the body.
  BodyPtr body;
  {
    VlxPhysicsManagerRigidBody manager;
    ASSERT_EQ(manager.CreateBody(&body.p), 0);
  }
  // A detached body can still integrate on its own.
  body->Integrate(0.5f);
  VlxSafeRelease(body.p);  // must not reach the dead manager
}

TEST(VlxPhysicsManagerRigidBody, UpdateUsesTheFrameTimersStep) {
  VlxPhysicsManagerRigidBody manager;
  BodyPtr body;
  ASSERT_EQ(manager.CreateBody(&body.p), 0);
  VlxMassProperties m;
  m.SetSphere(1.0f, 1.0f);
  body->SetMassProperties(&m);
  const VlxVector3 push{2, 0, 0};
  body->AddForce(&push);
  // Tick fixes the frame timer's elapsed time, and Update must step by exactly that value.
  GetFrameTimer().Tick();
  const float dt = GetFrameTimer().GetElapsed();
  ASSERT_EQ(manager.Update(), 0);
  // With mass 1 and force 2: v = 2 dt and p = 2 dt * dt + 2 dt^2 / 2 = 3 dt^2.
  ExpectVector(body->GetVelocity(), 2 * dt, 0, 0);
  ExpectVector(body->GetPosition(), 3 * dt * dt, 0, 0);
}

}  // namespace
