/*
 * Implements the column-major double matrix and the vector operators that use it. Every size
 * change goes through Resize, which frees, allocates without throwing and fills an identity. A
 * failed allocation or a non-positive size leaves the matrix 0 x 0 with no storage. Multiply and
 * Transpose build into a temporary and assign at the end, so an argument may be this matrix
 * itself.
 */
#include "framework/VlxDoubleMatrix.h"

#include <new>

#include "framework/VlxDoubleVector3.h"

VlxDoubleMatrix::VlxDoubleMatrix(const VlxDoubleMatrix& other) { *this = other; }

VlxDoubleMatrix& VlxDoubleMatrix::operator=(const VlxDoubleMatrix& other) {
  if (this == &other) return *this;
  Resize(other.m_n, other.m_m);
  // An empty source, or a failed allocation, leaves this empty instead of copying into nothing.
  if (m_e) SetAll(other.m_e);
  return *this;
}

void VlxDoubleMatrix::Resize(int n, int m) {
  Free();
  if (n <= 0 || m <= 0) return;
  const std::uint64_t count = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(m);
  m_e = new (std::nothrow) double[count];
  if (!m_e) return;
  m_n = n;
  m_m = m;
  // With n != m the ones stop at the shorter side, e.g. 2 x 3 gets ones only at (0,0) and (1,1).
  for (int c = 0; c < m; ++c)
    for (int r = 0; r < n; ++r) Set(r, c, r == c ? 1.0 : 0.0);
}

void VlxDoubleMatrix::Free() {
  delete[] m_e;
  m_e = nullptr;
  m_n = m_m = 0;
}

void VlxDoubleMatrix::SetAll(const double* values) {
  const std::uint64_t count = static_cast<std::uint64_t>(m_n) * static_cast<std::uint64_t>(m_m);
  for (std::uint64_t i = 0; i < count; ++i) m_e[i] = values[i];
}

void VlxDoubleMatrix::Multiply(const VlxDoubleMatrix& a, const VlxDoubleMatrix& b) {
  if (a.m_m != b.m_n || !a.m_e || !b.m_e) {
    Free();
    return;
  }
  VlxDoubleMatrix r(a.m_n, b.m_m);
  if (!r.m_e) {
    Free();
    return;
  }
  for (int i = 0; i < a.m_n; ++i)
    for (int j = 0; j < b.m_m; ++j) {
      double s = 0;
      for (int k = 0; k < a.m_m; ++k) s += a.Get(i, k) * b.Get(k, j);
      r.Set(i, j, s);
    }
  *this = r;
}

void VlxDoubleMatrix::Transpose(const VlxDoubleMatrix& a) {
  VlxDoubleMatrix r(a.m_m, a.m_n);
  if (r.m_e) {
    for (int i = 0; i < a.m_n; ++i)
      for (int j = 0; j < a.m_m; ++j) r.Set(j, i, a.Get(i, j));
  }
  *this = r;
}

VlxDoubleVector3 VlxDoubleVector3::operator/(double s) const {
  if (s == 0.0) return {0.0, 0.0, 0.0};
  return {x / s, y / s, z / s};
}

VlxDoubleVector3 VlxDoubleVector3::operator*(const VlxDoubleMatrix& m) const {
  const double v[3] = {x, y, z};
  double out[3] = {0, 0, 0};
  // Rows beyond N do not exist; the sum stops there instead of reading past
  // the elements.
  const int rows = m.Columns() < m.Rows() ? m.Columns() : m.Rows();
  for (int i = 0; i < 3 && i < m.Columns(); ++i)
    for (int c = 0; c < rows; ++c) out[i] += (c < 3 ? v[c] : 1.0) * m.Get(c, i);
  return {out[0], out[1], out[2]};
}
