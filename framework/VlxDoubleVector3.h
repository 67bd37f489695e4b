// Double-precision 3-vector; the row-vector convention of VlxMatrix.
#pragma once

#include "framework/VlxVector3.h"

class VlxDoubleMatrix;

class VlxDoubleVector3 {
 public:
  double x, y, z;

  VlxDoubleVector3() = default;  // components left unset
  VlxDoubleVector3(const VlxVector3& v) : x(v.x), y(v.y), z(v.z) {}
  VlxDoubleVector3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}
  VlxDoubleVector3(double dx, double dy, double dz) : x(dx), y(dy), z(dz) {}

  VlxDoubleVector3 operator-() const { return {-x, -y, -z}; }
  VlxDoubleVector3 operator+(const VlxDoubleVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  VlxDoubleVector3 operator-(const VlxDoubleVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  VlxDoubleVector3& operator+=(const VlxDoubleVector3& v) { return *this = *this + v; }
  VlxDoubleVector3& operator-=(const VlxDoubleVector3& v) { return *this = *this - v; }
  VlxDoubleVector3 operator*(double s) const { return {x * s, y * s, z * s}; }
  VlxDoubleVector3& operator*=(double s) { return *this = *this * s; }
  // s == 0 gives the zero vector.
  VlxDoubleVector3 operator/(double s) const;
  VlxDoubleVector3& operator/=(double s) { return *this = *this / s; }

  // Component i is the sum over c < M of v_c * m(c, i), v = (x, y, z, 1, 1, ...).
  VlxDoubleVector3 operator*(const VlxDoubleMatrix& m) const;
};
