/*
 * Implements the vector, matrix, quaternion and plane helpers in the row-vector convention. A
 * point (x, y, z, 1) is multiplied on the left of a matrix, so a matrix's translation sits in its
 * fourth row (_41.._43). Most functions build their result in a local and copy it to out at the
 * end, which lets out alias an input. Determinant and inverse share one cofactor pass in an
 * anonymous-namespace helper. The view, rotation and plane builders reuse the vector helpers to
 * normalise, cross and dot.
 */
#include "platform/d3dx9/D3dxMath.h"

#include <cmath>

float D3DXVec3Length(const D3DXVECTOR3* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

// The result is assembled in r before out is written, so out may be a or b. Example: (1,0,0) x
// (0,1,0) gives (0,0,1).
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
  const D3DXVECTOR3 r(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
  *out = r;
  return out;
}

// The exact-zero test avoids the NaNs that 0/0 would put in every component.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
  const float len = D3DXVec3Length(v);
  if (len == 0.0f) {
    *out = D3DXVECTOR3(0, 0, 0);
  } else {
    *out = D3DXVECTOR3(v->x / len, v->y / len, v->z / len);
  }
  return out;
}

// Each output component is v dotted with one column of m, plus that column's fourth-row entry
// because the implied w of v is 1. Example: a matrix with _41 = 5 maps (1,2,3) to (6,2,3,1).
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  const D3DXVECTOR4 r{v->x * m->_11 + v->y * m->_21 + v->z * m->_31 + m->_41,
                      v->x * m->_12 + v->y * m->_22 + v->z * m->_32 + m->_42,
                      v->x * m->_13 + v->y * m->_23 + v->z * m->_33 + m->_43,
                      v->x * m->_14 + v->y * m->_24 + v->z * m->_34 + m->_44};
  *out = r;
  return out;
}

// For an affine matrix the fourth column is (0,0,0,1), so r.w is 1 and the divide changes nothing;
// a perspective matrix makes it the projective divide.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  D3DXVECTOR4 r;
  D3DXVec3Transform(&r, v, m);
  *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
  return out;
}

// Only the upper 3x3 of m is used, so a matrix with _41 = 5 still maps (1,0,0) to (1,0,0).
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
  const D3DXVECTOR3 r(v->x * m->_11 + v->y * m->_21 + v->z * m->_31,
                      v->x * m->_12 + v->y * m->_22 + v->z * m->_32,
                      v->x * m->_13 + v->y * m->_23 + v->z * m->_33);
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out->m[r][c] = r == c ? 1.0f : 0.0f;
  return out;
}

// r.m[i][j] is row i of a dotted with column j of b, and building into r lets out alias a or b.
// Example: with a a translation by 1 and b a scaling by 2, the point is moved first and the move
// is then doubled to 2.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                  a->m[i][3] * b->m[3][j];
  *out = r;
  return out;
}

// m is read into r first, so an in-place transpose does not overwrite entries it still needs.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  *out = r;
  return out;
}

namespace {

// Cofactor expansion: the adjugate and the determinant in one pass.
float Adjugate(const D3DXMATRIX& a, D3DXMATRIX* adj) {
  // m walks the 16 entries in row-major order, so m[4 * r + c] is row r, column c. Each inv[k] is
  // a signed 3x3 minor stored transposed, which makes inv the adjugate in the same row-major
  // layout.
  const float* m = &a.m[0][0];
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // A null adj, as the determinant call passes, skips only the copy; all sixteen cofactors are
  // still computed.
  if (adj) {
    for (int i = 0; i < 16; ++i) (&adj->m[0][0])[i] = inv[i];
  }
  // Laplace expansion along row 0: row 0 of the matrix times column 0 of the adjugate (inv[0],
  // inv[4], inv[8], inv[12]). For the identity only 1 * 1 survives.
  return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

}  // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m) { return Adjugate(*m, nullptr); }

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* det, const D3DXMATRIX* m) {
  D3DXMATRIX adj;
  // The adjugate goes into a local before out is touched, so out may be m.
  const float d = Adjugate(*m, &adj);
  if (det) *det = d;
  // A NaN or infinite determinant, as huge entries can produce, is treated like zero.
  if (d == 0.0f || !std::isfinite(d)) return nullptr;
  // Example: a scaling by 2 on all three axes has det 8 and adjugate diag(4,4,4,8); times 1/8 that
  // is diag(0.5,0.5,0.5,1).
  const float s = 1.0f / d;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = adj.m[i][j] * s;
  return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  // z is the unit direction from eye to at, x = up x z, and y = z x x. y is already unit length
  // because z and x are perpendicular unit vectors. If up is parallel to the view direction, the
  // cross product is zero, and so after normalising are x and y.
  D3DXVECTOR3 z(at->x - eye->x, at->y - eye->y, at->z - eye->z);
  D3DXVec3Normalize(&z, &z);
  D3DXVECTOR3 x;
  D3DXVec3Cross(&x, up, &z);
  D3DXVec3Normalize(&x, &x);
  D3DXVECTOR3 y;
  D3DXVec3Cross(&y, &z, &x);
  D3DXMATRIX r;
  // The axes go in the columns, so a world point times r gives its coordinates along x, y and z.
  r._11 = x.x; r._12 = y.x; r._13 = z.x; r._14 = 0;
  r._21 = x.y; r._22 = y.y; r._23 = z.y; r._24 = 0;
  r._31 = x.z; r._32 = y.z; r._33 = z.z; r._34 = 0;
  // The fourth row subtracts each axis's dot with eye, which sends eye itself to the origin.
  r._41 = -D3DXVec3Dot(&x, eye);
  r._42 = -D3DXVec3Dot(&y, eye);
  r._43 = -D3DXVec3Dot(&z, eye);
  r._44 = 1;
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
  D3DXMatrixIdentity(out);
  // ys is the cotangent of half the field of view. fovy = pi/2 gives ys = 1, so a point 45 degrees
  // above the axis lands on the top edge.
  const float ys = 1.0f / std::tan(fovy / 2.0f);
  out->_11 = ys / aspect;
  out->_22 = ys;
  // _34 = 1 copies view z into w for the divide. _33 and _43 then map z = zn to depth 0 and z = zf
  // to depth 1. With zn = 1 and zf = 101 they are 1.01 and -1.01, so z = 1 gives 0/1 and z = 101
  // gives 101/101.
  out->_33 = zf / (zf - zn);
  out->_34 = 1.0f;
  out->_43 = -zn * zf / (zf - zn);
  out->_44 = 0.0f;
  return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t, float zn,
                                       float zf) {
  D3DXMatrixIdentity(out);
  // Example: l = 0, r = 640 gives _11 = 2/640 and _41 = -1, so x = 0 maps to -1 and x = 640 to 1.
  // With b = 480, t = 0, y = 0 maps to 1 and y = 480 to -1.
  out->_11 = 2.0f / (r - l);
  out->_22 = 2.0f / (t - b);
  out->_33 = 1.0f / (zf - zn);
  out->_41 = (l + r) / (l - r);
  out->_42 = (t + b) / (b - t);
  // Depth zn maps to 0 and zf to 1.
  out->_43 = zn / (zn - zf);
  return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  D3DXMatrixIdentity(out);
  // Row-vector layout puts +sin in row 2, column 3, so (0,1,0) becomes (0, c, s): a positive angle
  // turns +y toward +z.
  out->_22 = c; out->_23 = s;
  out->_32 = -s; out->_33 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  D3DXMatrixIdentity(out);
  // (0,0,1) becomes row 3, (s, 0, c), so a positive angle turns +z toward +x.
  out->_11 = c; out->_13 = -s;
  out->_31 = s; out->_33 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  D3DXMatrixIdentity(out);
  // (1,0,0) becomes (c, s, 0), so a positive angle turns +x toward +y.
  out->_11 = c; out->_12 = s;
  out->_21 = -s; out->_22 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  // The offset is in the fourth row, which only points (w = 1) pick up, not directions.
  out->_41 = x; out->_42 = y; out->_43 = z;
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  out->_11 = x; out->_22 = y; out->_33 = z;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  D3DXMatrixIdentity(out);
  // This is the unit-quaternion rotation matrix written for row vectors, which assumes q has
  // length 1. Example: (0, 0, sin 45°, cos 45°) gives _11 = 0, _12 = 1 and _21 = -1, the same as
  // RotationZ(pi/2).
  out->_11 = 1.0f - 2.0f * (y * y + z * z);
  out->_12 = 2.0f * (x * y + z * w);
  out->_13 = 2.0f * (x * z - y * w);
  out->_21 = 2.0f * (x * y - z * w);
  out->_22 = 1.0f - 2.0f * (x * x + z * z);
  out->_23 = 2.0f * (y * z + x * w);
  out->_31 = 2.0f * (x * z + y * w);
  out->_32 = 2.0f * (y * z - x * w);
  out->_33 = 1.0f - 2.0f * (x * x + y * y);
  return out;
}

D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m) {
  // trace already includes the +1, so trace > 1 means the diagonal sum is positive and w =
  // sqrt(trace) / 2 exceeds one half. Otherwise the largest diagonal entry chooses which component
  // comes from a square root and then divides the others. Identity: trace 4, s 4, giving
  // (0,0,0,1).
  const float trace = m->_11 + m->_22 + m->_33 + 1.0f;
  D3DXQUATERNION q;
  if (trace > 1.0f) {
    const float s = 2.0f * std::sqrt(trace);  // 4w
    q = {(m->_23 - m->_32) / s, (m->_31 - m->_13) / s, (m->_12 - m->_21) / s, 0.25f * s};
  } else if (m->_11 >= m->_22 && m->_11 >= m->_33) {
    const float s = 2.0f * std::sqrt(1.0f + m->_11 - m->_22 - m->_33);  // 4x
    q = {0.25f * s, (m->_12 + m->_21) / s, (m->_13 + m->_31) / s, (m->_23 - m->_32) / s};
  } else if (m->_22 >= m->_33) {
    const float s = 2.0f * std::sqrt(1.0f + m->_22 - m->_11 - m->_33);  // 4y
    q = {(m->_12 + m->_21) / s, 0.25f * s, (m->_23 + m->_32) / s, (m->_31 - m->_13) / s};
  } else {
    const float s = 2.0f * std::sqrt(1.0f + m->_33 - m->_11 - m->_22);  // 4z
    q = {(m->_13 + m->_31) / s, (m->_23 + m->_32) / s, 0.25f * s, (m->_12 - m->_21) / s};
  }
  *out = q;
  return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                       const D3DXQUATERNION* q2) {
  // Example: with q1 = q2 = (0, 0, sin 45°, cos 45°), a quarter turn about z, w = c² - s² = 0 and
  // z = 2sc = 1, which is a half turn about z.
  const D3DXQUATERNION r{q2->w * q1->x + q2->x * q1->w + q2->y * q1->z - q2->z * q1->y,
                         q2->w * q1->y - q2->x * q1->z + q2->y * q1->w + q2->z * q1->x,
                         q2->w * q1->z + q2->x * q1->y - q2->y * q1->x + q2->z * q1->w,
                         q2->w * q1->w - q2->x * q1->x - q2->y * q1->y - q2->z * q1->z};
  *out = r;
  return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  const float len = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
  if (len == 0.0f) {
    *out = {0, 0, 0, 0};
  } else {
    *out = {q->x / len, q->y / len, q->z / len, q->w / len};
  }
  return out;
}

D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  // For a unit quaternion n is 1 and the result is the conjugate: (0, 0, sin 45°, cos 45°) becomes
  // (0, 0, -sin 45°, cos 45°), the same turn backwards.
  const float n = q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w;
  if (n == 0.0f) {
    *out = {0, 0, 0, 0};
  } else {
    *out = {-q->x / n, -q->y / n, -q->z / n, q->w / n};
  }
  return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis, float angle) {
  D3DXVECTOR3 n;
  // Half-angle form: angle pi about z gives about (0,0,1,0). The axis is normalised first, so its
  // length does not matter; a zero axis leaves only w = cos(angle / 2).
  D3DXVec3Normalize(&n, axis);
  const float s = std::sin(angle / 2.0f);
  *out = {n.x * s, n.y * s, n.z * s, std::cos(angle / 2.0f)};
  return out;
}

D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* p1, const D3DXVECTOR3* p2,
                               const D3DXVECTOR3* p3) {
  const D3DXVECTOR3 e1(p2->x - p1->x, p2->y - p1->y, p2->z - p1->z);
  const D3DXVECTOR3 e2(p3->x - p1->x, p3->y - p1->y, p3->z - p1->z);
  D3DXVECTOR3 n;
  // Collinear points make the cross product zero, so the plane comes out all zeros.
  D3DXVec3Cross(&n, &e1, &e2);
  D3DXVec3Normalize(&n, &n);
  *out = {n.x, n.y, n.z, -D3DXVec3Dot(&n, p1)};
  return out;
}

D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* p, const D3DXMATRIX* m) {
  const D3DXPLANE r{p->a * m->_11 + p->b * m->_21 + p->c * m->_31 + p->d * m->_41,
                    p->a * m->_12 + p->b * m->_22 + p->c * m->_32 + p->d * m->_42,
                    p->a * m->_13 + p->b * m->_23 + p->c * m->_33 + p->d * m->_43,
                    p->a * m->_14 + p->b * m->_24 + p->c * m->_34 + p->d * m->_44};
  *out = r;
  return out;
}

float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
  // The sign tells which side of the plane v is on, positive where the normal points. The value is
  // the distance when (a, b, c) has unit length, as PlaneFromPoints makes it.
  return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}
