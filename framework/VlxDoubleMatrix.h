// N x M double matrix stored column after column: (r, c) at r + c * N.
#pragma once

#include <cstdint>

class VlxDoubleMatrix {
 public:
  VlxDoubleMatrix() = default;
  // An n x m matrix with ones on the diagonal.
  VlxDoubleMatrix(int n, int m) { Resize(n, m); }
  VlxDoubleMatrix(const VlxDoubleMatrix& other);
  VlxDoubleMatrix& operator=(const VlxDoubleMatrix& other);
  ~VlxDoubleMatrix() { Free(); }

  // Replaces the elements with an n x m matrix, ones on the diagonal and
  // zeros elsewhere. Negative or unallocatable sizes leave it empty.
  void Resize(int n, int m);
  void Free();

  int Rows() const { return m_n; }
  int Columns() const { return m_m; }
  // Unchecked element access.
  void Set(int r, int c, double v) { m_e[r + c * m_n] = v; }
  double Get(int r, int c) const { return m_e[r + c * m_n]; }
  // N*M values in storage order.
  void SetAll(const double* values);

  // this := a x b. Sizes that do not match (a's columns != b's rows) leave
  // this empty.
  void Multiply(const VlxDoubleMatrix& a, const VlxDoubleMatrix& b);
  // this := the transpose of a.
  void Transpose(const VlxDoubleMatrix& a);

 private:
  std::int32_t m_n = 0;
  std::int32_t m_m = 0;
  double* m_e = nullptr;
};
