// Something placed in 3D: a position and an orientation.
#pragma once

#include "framework/VlxQuaternion.h"

class VlxPositionObject {
 public:
  // Starts at VlxVector3::Zero with the orientation (0, 0, 0, 1).
  VlxPositionObject() = default;
  virtual ~VlxPositionObject() = default;
  virtual void SetPosition(const VlxVector3& p) { m_position = p; }
  virtual void SetOrientation(const VlxQuaternion& q) { m_orientation = q; }
  VlxVector3 GetPosition() const { return m_position; }
  VlxQuaternion GetOrientation() const { return m_orientation; }

 protected:
  VlxVector3 m_position = VlxVector3::Zero;
  VlxQuaternion m_orientation{0.0f, 0.0f, 0.0f, 1.0f};
};

// Base of the scene's geometry objects.
class VlxGeometry : public virtual VlxPositionObject {
 public:
  ~VlxGeometry() override = default;
};
