// 4x4 float matrix with the D3DXMATRIX layout: row vectors multiplied on the
// left, translation in the fourth row, left-handed view and projection.
#pragma once

#include "framework/VlxVector3.h"

class VlxQuaternion;

class VlxMatrix : public D3DXMATRIX {
 public:
  VlxMatrix() = default;  // elements left unset
  VlxMatrix(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
            float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44);
  // Rows (xAxis, 0), (yAxis, 0), (zAxis, 0), (origin, 1).
  VlxMatrix(const VlxVector3& xAxis, const VlxVector3& yAxis, const VlxVector3& zAxis, const VlxVector3& origin);
  VlxMatrix(const D3DXMATRIX& m) : D3DXMATRIX(m) {}

  static VlxMatrix Identity();

  // this x other: this is applied first.
  VlxMatrix operator*(const VlxMatrix& other) const;
  VlxMatrix& operator*=(const VlxMatrix& other);

  VlxMatrix Transpose() const;
  // The inverse; a singular matrix gives the identity. det receives the
  // determinant when given.
  VlxMatrix Inverse(float* det = nullptr) const;

  // These replace the whole matrix and return it.
  VlxMatrix& LookAtLH(const VlxVector3& eye, const VlxVector3& at, const VlxVector3& up);
  VlxMatrix& PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
  VlxMatrix& RotationX(float angle);
  VlxMatrix& RotationY(float angle);
  VlxMatrix& RotationZ(float angle);
  VlxMatrix& Translation(float tx, float ty, float tz);
  VlxMatrix& Translation(const VlxVector3& t) { return Translation(t.x, t.y, t.z); }

  // The rotation this matrix holds, as a quaternion.
  operator VlxQuaternion() const;
};

static_assert(sizeof(VlxMatrix) == 64);
