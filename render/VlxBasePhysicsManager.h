// Abstract rigid-body physics: a manager makes bodies and moves them once
// per frame; bodies collect forces and torques between updates.
#pragma once

#include "framework/VlxBaseObject.h"
#include "framework/VlxPositionObject.h"
#include "render/VlxMassProperties.h"

class VlxBasePhysicsBody : public VlxBaseObject, public VlxPositionObject {
 public:
  ~VlxBasePhysicsBody() override = default;

  // Copies the whole record in / out.
  virtual void SetMassProperties(const VlxMassProperties* properties) = 0;
  virtual void GetMassProperties(VlxMassProperties* properties) = 0;
  // Adds to the force / torque that acts during the next update only.
  virtual void AddForce(const VlxVector3* force) = 0;
  virtual void AddTorque(const VlxVector3* torque) = 0;
};

class VlxBasePhysicsManager : public VlxBaseObject {
 public:
  ~VlxBasePhysicsManager() override = default;

  virtual int Init() = 0;
  virtual int Shutdown() = 0;
  // Makes a body moved by this manager; *out receives the only reference.
  virtual int CreateBody(VlxBasePhysicsBody** out) = 0;
  // Moves every body by the last frame's elapsed time.
  virtual int Update() = 0;
};
