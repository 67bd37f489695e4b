#include "psd/PsdBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "psd/PsdStatus.h"

namespace {

// Convolves one line of alphas (stride apart) in place. prefix[k + n] is
// the sum of the taps -n..k-1, so a window part [q0, q1) relative to p
// weighs prefix[q1 - p + n] - prefix[q0 - p + n].
void BlurLine(uint32_t* line, int64_t stride, int32_t count, const int64_t* prefix, int32_t n,
              int64_t total, uint8_t* v, int32_t* runEnd) {
  // The samples: the first pixel is replaced by the second, the last pixel
  // counts as 0. A line of one pixel has no second: it stands for itself.
  for (int32_t q = 0; q < count; ++q) v[q] = uint8_t(line[q * stride] >> 24);
  const uint8_t before = count > 1 ? v[1] : v[0];
  v[0] = before;
  if (count > 1) v[count - 1] = 0;
  runEnd[count - 1] = count;
  for (int32_t q = count - 2; q >= 0; --q) runEnd[q] = v[q] == v[q + 1] ? runEnd[q + 1] : q + 1;

  const int64_t half = total / 2;
  auto weight = [&](int64_t from, int64_t to) { return prefix[to + n] - prefix[from + n]; };
  for (int32_t p = 0; p < count; ++p) {
    int64_t sum = 0;
    const int64_t start = int64_t(p) - n, end = int64_t(p) + n;
    if (start < 0) sum += int64_t(before) * weight(start - p, std::min<int64_t>(0, end) - p);
    for (int64_t q = std::max<int64_t>(start, 0); q < std::min<int64_t>(end, count);) {
      const int64_t runStop = std::min<int64_t>({runEnd[q], end, count});
      sum += int64_t(v[q]) * weight(q - p, runStop - p);
      q = runStop;
    }
    const uint32_t alpha = uint32_t(std::min<int64_t>((sum + half) / total, 255));
    uint32_t& px = line[p * stride];
    px = (px & 0x00FFFFFF) | (alpha << 24);
  }
}

}  // namespace

double PsdMaxBlurDeviation() {
  return std::sqrt((1.4 * kPsdMaxBlurRadius) * (1.4 * kPsdMaxBlurRadius) / (-2.0 * std::log(1.0 / 255.0)));
}

int32_t* PsdGaussianKernel(double deviation, int32_t* halfLength) {
  // A deviation from outside (NaN, huge) must not turn into an unbounded or
  // undefined kernel length.
  if (std::isnan(deviation)) deviation = 0;
  deviation = std::min(std::fabs(deviation), PsdMaxBlurDeviation());
  const double s2 = 2.0 * deviation * deviation;
  const int32_t n = int32_t(std::ceil(std::sqrt(-std::log(1.0 / 255.0) * s2)));
  auto* block = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (size_t(2 * n) + 1)));
  if (!block) return nullptr;
  int32_t* centre = block + n;
  centre[0] = 255;
  for (int32_t i = 1; i <= n; ++i) {
    centre[i] = centre[-i] = int32_t(std::trunc(std::exp(-double(i) * i / s2) * 255.0));
  }
  *halfLength = n;
  return centre;
}

void PsdFreeGaussianKernel(int32_t* centre, int32_t halfLength) {
  if (centre) std::free(centre - halfLength);
}

void PsdRunLengthEncode(const uint8_t* data, PsdRunPair* pairs, int32_t count) {
  if (count < 1) return;
  auto value = [data](int32_t p) { return data[p == 0 ? 0 : p - 1]; };
  pairs[count - 1] = PsdRunPair{1, value(count - 1)};
  for (int32_t p = count - 2; p >= 0; --p) {
    const uint8_t v = value(p);
    pairs[p] = PsdRunPair{v == pairs[p + 1].value ? pairs[p + 1].remaining + 1 : 1, v};
  }
}

int PsdBlurAlpha(PsdBitmap* bitmap, double radius) {
  if (!bitmap || !bitmap->pixels) return PsdStatus::NullBitmap;
  if (!(radius > 0) || bitmap->width < 1 || bitmap->height < 1) return PsdStatus::Ok;
  const double rho = std::min(radius, kPsdMaxBlurRadius);
  const double sigma = std::sqrt((1.4 * rho) * (1.4 * rho) / (-2.0 * std::log(1.0 / 255.0)));
  int32_t n = 0;
  int32_t* kernel = PsdGaussianKernel(sigma, &n);
  if (!kernel) return PsdStatus::OutOfMemory;
  // Prefix sums over the taps -n..n-1; the tap at +n takes part in no sum.
  std::unique_ptr<int64_t[]> prefix(new (std::nothrow) int64_t[size_t(2 * n) + 1]);
  if (!prefix) {
    PsdFreeGaussianKernel(kernel, n);
    return PsdStatus::OutOfMemory;
  }
  prefix[0] = 0;
  for (int32_t k = -n; k < n; ++k) prefix[k + n + 1] = prefix[k + n] + kernel[k];
  PsdFreeGaussianKernel(kernel, n);
  const int64_t total = prefix[2 * n];

  const int32_t w = bitmap->width, h = bitmap->height;
  const size_t longest = size_t(std::max(w, h));
  std::unique_ptr<uint8_t[]> samples(new (std::nothrow) uint8_t[longest]);
  std::unique_ptr<int32_t[]> runEnd(new (std::nothrow) int32_t[longest]);
  if (!samples || !runEnd) return PsdStatus::OutOfMemory;
  for (int32_t x = 0; x < w; ++x)
    BlurLine(bitmap->pixels + x, w, h, prefix.get(), n, total, samples.get(), runEnd.get());
  for (int32_t y = 0; y < h; ++y)
    BlurLine(bitmap->pixels + int64_t(y) * w, 1, w, prefix.get(), n, total, samples.get(), runEnd.get());
  return PsdStatus::Ok;
}
