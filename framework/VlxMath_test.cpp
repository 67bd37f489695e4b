/*
 * Checks the float matrix, vector, quaternion and plane wrappers, the double-precision matrix and
 * vector, and the position object against results worked out by hand. The expected numbers follow
 * the row-vector convention, where a point is multiplied on the left and translation sits in the
 * fourth row. Small helpers compare elements within a fixed tolerance and label each failure.
 * Several tests cross-check one type against another: quaternion products against matrix products,
 * and plane transforms against transformed points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "framework/VlxDoubleMatrix.h"
#include "framework/VlxDoubleVector3.h"
#include "framework/VlxMatrix.h"
#include "framework/VlxPlane.h"
#include "framework/VlxPositionObject.h"
#include "framework/VlxQuaternion.h"

namespace {

// Angles are in radians, so kPi / 2 is a quarter turn in every case below.
constexpr float kPi = std::numbers::pi_v<float>;
// One absolute tolerance for all float comparisons; results near 1 need about five correct decimal
// digits.
constexpr float kTol = 1e-5f;

// Reads the sixteen floats from _11 onward as one contiguous row-major array, which the header's
// 64-byte size check supports; want uses the same order.
void ExpectMatrix(const VlxMatrix& got, const float (&want)[16], const char* what) {
  // The failure label gives row and column from 1, so i = 6 prints "23".
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR((&got._11)[i], want[i], kTol) << what << " element " << i / 4 + 1 << i % 4 + 1;
}

// Compares the three components separately, so a failure names the axis that is off.
void ExpectVec(const VlxVector3& v, float x, float y, float z, const char* what = "") {
  EXPECT_NEAR(v.x, x, kTol) << what;
  EXPECT_NEAR(v.y, y, kTol) << what;
  EXPECT_NEAR(v.z, z, kTol) << what;
}

void ExpectQuat(const VlxQuaternion& q, float x, float y, float z, float w, const char* what = "") {
  EXPECT_NEAR(q.x, x, kTol) << what;
  EXPECT_NEAR(q.y, y, kTol) << what;
  EXPECT_NEAR(q.z, z, kTol) << what;
  EXPECT_NEAR(q.w, w, kTol) << what;
}

// Scales by 2, 4 and 8, then moves by (1, 2, 3). Its determinant is 2 * 4 * 8 = 64, and its
// inverse moves by -1/2, -2/4 and -3/8, which gives the -0.5, -0.5, -0.375 expected below.
VlxMatrix Scale248Translate123() {
  return VlxMatrix(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1);
}

}  // namespace

// Matrices worked out by hand from the D3DX definitions.
TEST(VlxMatrixTest, MatchesHandComputedD3dxResults) {
  // Pairs each result with its expected row-major elements and a label, so one loop checks every
  // case.
  struct Case {
    const char* what;
    VlxMatrix got;
    float want[16];
  };
  VlxMatrix m;
  // Perspective check: for a 90-degree field of view the y scale is cot 45° = 1 and the x scale is
  // 1 / aspect = 0.5. z maps through 101 / (101 - 1) = 1.01 with offset -1 * 101 / 100 = -1.01.
  // The quaternion case uses the axis (0, 0, 2), which is not unit length, and still expects a
  // clean quarter turn about z.
  const Case cases[] = {
      {"look-at along +z", VlxMatrix(m.LookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0})),
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}},
      {"look-at from +x", VlxMatrix(m.LookAtLH({5, 0, 0}, {0, 0, 0}, {0, 1, 0})),
       {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 5, 1}},
      {"perspective 90 degrees, aspect 2, 1..101", VlxMatrix(m.PerspectiveFovLH(kPi / 2, 2, 1, 101)),
       {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0}},
      {"inverse of scale and translation", Scale248Translate123().Inverse(),
       {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1}},
      {"transpose", VlxMatrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16).Transpose(),
       {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}},
      {"rotation x", VlxMatrix(m.RotationX(kPi / 2)), {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
      {"rotation y", VlxMatrix(m.RotationY(kPi / 2)), {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {"rotation z", VlxMatrix(m.RotationZ(kPi / 2)), {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"translation", VlxMatrix(m.Translation(10, 20, 30)), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}},
      {"product: translate then scale",
       VlxMatrix().Translation(1, 0, 0) * VlxMatrix(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1),
       {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 0, 0, 1}},
      {"axes and origin", VlxMatrix(VlxVector3(1, 2, 3), VlxVector3(4, 5, 6), VlxVector3(7, 8, 9), VlxVector3(10, 11, 12)),
       {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1}},
      {"quaternion to matrix", VlxMatrix(VlxQuaternion().RotationAxis({0, 0, 2}, kPi / 2)),
       {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
  };
  // Each case is checked element by element; one case's failure does not stop the others.
  for (const Case& c : cases) ExpectMatrix(c.got, c.want, c.what);
}

// The inverse of the scale-and-translate matrix must undo it, and its determinant must equal the
// product of the scales.
TEST(VlxMatrixTest, InverseReportsDeterminantAndSingularGivesIdentity) {
  float det = 0;
  const VlxMatrix inv = Scale248Translate123().Inverse(&det);
  EXPECT_FLOAT_EQ(det, 64.0f);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ExpectMatrix(inv * Scale248Translate123(), identity, "inverse times matrix");
  // The second row is twice the first, so the determinant is 0 and the inverse falls back to the
  // identity.
  const VlxMatrix singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
  ExpectMatrix(singular.Inverse(&det), identity, "singular");
  EXPECT_EQ(det, 0.0f);
}

TEST(VlxVector3Test, ArithmeticAndTransforms) {
  // Dividing by zero yields the zero vector rather than infinities, for both / and /=.
  ExpectVec(VlxVector3(1, 2, 2) / 0.0f, 0, 0, 0, "divide by zero");
  ExpectVec(VlxVector3(1, 2, 2) / 2.0f, 0.5f, 1, 1, "divide by two");
  VlxVector3 v(1, 2, 2);
  v /= 0.0f;
  ExpectVec(v, 0, 0, 0, "in-place divide by zero");
  // A length of 1e-6 is treated like zero, so normalising it gives the zero vector instead of a
  // unit vector.
  ExpectVec(VlxVector3(0, 0, 0.000001f).Normalize(), 0, 0, 0, "tiny normalise");
  ExpectVec(VlxVector3(0, 0, 0).Normalize(), 0, 0, 0, "zero normalise");
  // For the 3-4-5 triangle, dividing by length 5 gives (0.6, 0, 0.8).
  ExpectVec(VlxVector3(3, 0, 4).Normalize(), 0.6f, 0, 0.8f, "normalise");
  ExpectVec(VlxVector3(1, 0, 0).Cross({0, 1, 0}), 0, 0, 1, "cross");
  // 1 * 4 + 2 * -5 + 3 * 6 = 4 - 10 + 18 = 12.
  EXPECT_FLOAT_EQ(VlxVector3(1, 2, 3).Dot({4, -5, 6}), 12.0f);
  // Negation gives (-1, 2, -3), and adding (2, 2, 2) gives (1, 4, -1).
  ExpectVec(-VlxVector3(1, -2, 3) + VlxVector3(1, 1, 1) * 2.0f, 1, 4, -1, "minus, sum, scale");

  const VlxMatrix t = VlxMatrix().Translation(10, 20, 30);
  // A point picks up the fourth-row translation; the normal transform below ignores it.
  ExpectVec(VlxVector3(1, 2, 3) * t, 11, 22, 33, "coordinate transform");
  ExpectVec(VlxVector3(1, 2, 3).TransformNormal(t), 1, 2, 3, "normal transform");
  ExpectVec(TransformCoord(VlxVector3(1, 2, 3), t), 11, 22, 33, "free coordinate transform");
  ExpectVec(TransformNormal(VlxVector3(1, 2, 3), t), 1, 2, 3, "free normal transform");
  // The divide by w: z' = 51 * 1.01 - 1.01 = 50.5, w = 51.
  ExpectVec(VlxVector3(0, 0, 51) * VlxMatrix().PerspectiveFovLH(kPi / 2, 2, 1, 101), 0, 0, 50.5f / 51.0f,
            "projected point");
  // In this left-handed convention a quarter turn about x carries +y onto +z.
  ExpectVec(VlxVector3(0, 1, 0) * VlxMatrix().RotationX(kPi / 2), 0, 0, 1, "rotated about x");
  ExpectVec(VlxVector3(1, 0, 0).Rotate(VlxQuaternion().RotationAxis({0, 0, 1}, kPi / 2)), 0, 1, 0,
            "rotated by quaternion");
}

TEST(VlxQuaternionTest, MatchesHandComputedD3dxResults) {
  // D3DX multiplies in the order of application: (i, j) gives j i = -k.
  ExpectQuat(VlxQuaternion(1, 0, 0, 0) * VlxQuaternion(0, 1, 0, 0), 0, 0, -1, 0, "i then j");
  ExpectQuat(VlxQuaternion(0, 1, 0, 0) * VlxQuaternion(1, 0, 0, 0), 0, 0, 1, 0, "j then i");
  // The length of (1, 2, 2, 4) is sqrt(1 + 4 + 4 + 16) = 5.
  ExpectQuat(VlxQuaternion(1, 2, 2, 4).Normalize(), 0.2f, 0.4f, 0.4f, 0.8f, "normalise");
  // Inverse = conjugate / squared length: (-1, -2, -2, 4) / 25.
  ExpectQuat(VlxQuaternion(1, 2, 2, 4).Inverse(), -0.04f, -0.08f, -0.08f, 0.16f, "inverse");
  const float h = std::sqrt(0.5f);
  // The axis (0, 3, 0) is normalised first. A half angle of pi/4 puts sin and cos both at h.
  ExpectQuat(VlxQuaternion().RotationAxis({0, 3, 0}, kPi / 2), 0, h, 0, h, "axis rotation");
  ExpectQuat(VlxQuaternion(1, 2, 3, 4) * 2.0f, 2, 4, 6, 8, "scale");
  VlxQuaternion sum(1, 2, 3, 4);
  sum += VlxQuaternion(1, 1, 1, 1);
  ExpectQuat(sum, 2, 3, 4, 5, "sum");

  // The product's matrix is the product of the matrices in the same order.
  const VlxQuaternion qx = VlxQuaternion().RotationAxis({1, 0, 0}, 0.7f);
  const VlxQuaternion qy = VlxQuaternion().RotationAxis({0, 1, 0}, -1.1f);
  VlxQuaternion q = qx;
  q *= qy;
  const VlxMatrix want = VlxMatrix().RotationX(0.7f) * VlxMatrix().RotationY(-1.1f);
  // Views the expected matrix's elements as the array ExpectMatrix takes.
  const float(&w)[16] = reinterpret_cast<const float(&)[16]>(want._11);
  ExpectMatrix(static_cast<VlxMatrix>(q), w, "product matrix");
  // And the matrix converts back to the same rotation (up to sign).
  const VlxQuaternion back = static_cast<VlxQuaternion>(want);
  // q and -q describe the same rotation, so the extracted quaternion is flipped to match q's sign
  // before comparing.
  const float sign = back.w * q.w < 0 ? -1.0f : 1.0f;
  ExpectQuat(back * sign, q.x, q.y, q.z, q.w, "matrix to quaternion");
  // Each branch of the matrix-to-quaternion conversion.
  for (const VlxVector3& axis : {VlxVector3(1, 0, 0), VlxVector3(0, 1, 0), VlxVector3(0, 0, 1)}) {
    // At 3 radians the matrix trace 1 + 2cos 3 is about -0.98. Each axis in turn makes a different
    // diagonal element the largest.
    const VlxQuaternion r = VlxQuaternion().RotationAxis(axis, 3.0f);
    const VlxQuaternion got = static_cast<VlxQuaternion>(static_cast<VlxMatrix>(r));
    const float s = got.w * r.w < 0 ? -1.0f : 1.0f;
    ExpectQuat(got * s, r.x, r.y, r.z, r.w, "near-half-turn conversion");
  }
}

TEST(VlxPlaneTest, FromPointsTransformAndFrustum) {
  VlxPlane p;
  // Three points taken counter-clockwise in the xy plane give the normal +z and d = 0.
  p.FromPoints({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  ExpectQuat(VlxQuaternion(p.a, p.b, p.c, p.d), 0, 0, 1, 0, "xy plane");
  // The points are in reverse order, so the normal flips to -z. Then d = 2, because -1 * 2 + d =
  // 0.
  p.FromPoints({0, 0, 2}, {0, 1, 2}, {1, 0, 2});
  ExpectQuat(VlxQuaternion(p.a, p.b, p.c, p.d), 0, 0, -1, 2, "z = 2 facing -z");
  ExpectVec(p.GetNormal(), 0, 0, -1);
  // DotCoord is a*x + b*y + c*z + d: 0 + 0 + 0 + 2 = 2.
  EXPECT_FLOAT_EQ(p.DotCoord({5, 5, 0}), 2.0f);

  // Moving a plane takes the inverse transpose of the point transform.
  const VlxPlane z0(0, 0, 1, 0);
  const VlxMatrix t = VlxMatrix().Translation(0, 0, 3);
  // Moving z = 0 up by 3 gives z - 3 = 0, so d becomes -3.
  const VlxPlane moved = z0.Transform(t.Inverse().Transpose());
  ExpectQuat(VlxQuaternion(moved.a, moved.b, moved.c, moved.d), 0, 0, 1, -3, "plane moved to z = 3");
  // A general transform: points on the plane stay on the moved plane.
  const VlxMatrix g = VlxMatrix().RotationY(0.4f) * VlxMatrix().RotationX(-0.3f) * VlxMatrix().Translation(1, -2, 5);
  VlxPlane q;
  q.FromPoints({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  // The three points span x + y + z = 1. Each point carried through g must lie on the transformed
  // plane.
  const VlxPlane qg = q.Transform(g.Inverse().Transpose());
  for (const VlxVector3& pt : {VlxVector3(1, 0, 0), VlxVector3(0.2f, 0.3f, 0.5f), VlxVector3(-1, 1, 1)})
    EXPECT_NEAR(qg.DotCoord(pt * g), 0.0f, 1e-5f);

  // Six planes of four coefficients each (a, b, c, d). The first is z >= 0; the others bound x, y
  // and z at 10.
  const float planes[24] = {0, 0, 1, 0,  0, 0, -1, 10, 1, 0, 0, 10, -1, 0, 0, 10, 0, 1, 0, 10, 0, -1, 0, 10};
  // The centre is 0.5 behind z = 0, less than the radius 1, so the sphere still reaches inside. At
  // distance exactly -1 it counts as outside, so the comparison is strict.
  EXPECT_EQ(IsSphereInFrustum({0, 0, -0.5f}, 1.0f, planes), 1) << "0.5 behind the near plane is inside";
  EXPECT_EQ(IsSphereInFrustum({0, 0, -1.0f}, 1.0f, planes), 0) << "touching from behind is outside";
  // Against the plane -y + 10 >= 0 the centre is at -12 + 10 = -2, beyond the radius.
  EXPECT_EQ(IsSphereInFrustum({0, 12, 5}, 1.0f, planes), 0);
  EXPECT_EQ(IsSphereInFrustum({0, 0, 5}, 1.0f, planes), 1);
}

TEST(VlxDoubleMatrixTest, ShapesProductsAndTransform) {
  // A new 2x3 matrix has ones where the row equals the column and zeros elsewhere.
  VlxDoubleMatrix a(2, 3);
  const double want[2][3] = {{1, 0, 0}, {0, 1, 0}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(a.Get(r, c), want[r][c]);
  const double values[6] = {1, 4, 2, 5, 3, 6};  // column after column: [1 2 3; 4 5 6]
  a.SetAll(values);
  EXPECT_EQ(a.Get(1, 0), 4);
  EXPECT_EQ(a.Get(0, 2), 3);
  VlxDoubleMatrix t;
  t.Transpose(a);
  ASSERT_EQ(t.Rows(), 3);
  EXPECT_EQ(t.Get(2, 1), 6);
  VlxDoubleMatrix p;
  // Row sums: 1+4+9 = 14, 4+10+18 = 32, 16+25+36 = 77.
  p.Multiply(a, t);  // [14 32; 32 77]
  ASSERT_EQ(p.Rows(), 2);
  ASSERT_EQ(p.Columns(), 2);
  EXPECT_EQ(p.Get(0, 0), 14);
  EXPECT_EQ(p.Get(0, 1), 32);
  EXPECT_EQ(p.Get(1, 1), 77);
  VlxDoubleMatrix bad;
  // Mismatched inner sizes leave the result empty, with zero rows.
  bad.Multiply(a, a);  // 2x3 times 2x3 does not exist
  EXPECT_EQ(bad.Rows(), 0);
  VlxDoubleMatrix copy(p);
  EXPECT_EQ(copy.Get(1, 0), 32);

  VlxDoubleMatrix m(4, 4);
  m.Set(3, 0, 10);  // translation in the fourth row
  m.Set(3, 2, -1);
  // The fourth row adds (10, 0, -1): x = 1 + 10 = 11 and z = 3 - 1 = 2.
  const VlxDoubleVector3 v = VlxDoubleVector3(1.0, 2.0, 3.0) * m;
  EXPECT_EQ(v.x, 11);
  EXPECT_EQ(v.y, 2);
  EXPECT_EQ(v.z, 2);
  // The double-precision vector also turns division by zero into zeros.
  const VlxDoubleVector3 d = VlxDoubleVector3(1.0, 2.0, 3.0) / 0.0;
  EXPECT_EQ(d.x, 0);
  EXPECT_EQ(d.z, 0);
}

TEST(VlxPositionObjectTest, StartsAtOriginWithIdentityOrientation) {
  // A default object sits at the origin with the identity quaternion, where w = 1.
  VlxGeometry g;
  ExpectVec(g.GetPosition(), 0, 0, 0);
  ExpectQuat(g.GetOrientation(), 0, 0, 0, 1);
  g.SetPosition({1, 2, 3});
  ExpectVec(g.GetPosition(), 1, 2, 3);
}
