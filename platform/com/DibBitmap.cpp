/*
 * Implements the four bitmap calls over a plain heap object. A handle is a pointer to a DibBitmap
 * carrying a tag, and the calls that take a handle check that tag before using it. CreateDIBitmap
 * copies the caller's pixels in, and CopyImage resamples by area average in two passes: columns
 * into a float buffer, then rows. GetDIBits reports the size or copies rows out, and DeleteBitmap
 * clears the tag and frees the object.
 */
#include "platform/com/DibBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::uint64_t kTag = 0x4F52564C44494221ull;
// Capping each side at 32767 keeps width × height × 4 below 2^32.
constexpr int kMaxSide = 32767;

struct DibBitmap {
  std::uint64_t tag = kTag;
  int width = 0;
  int height = 0;
  std::vector<BYTE> pixels;  // B, G, R, A; rows from the top
};

DibBitmap* BitmapOf(HANDLE h) {
  auto* b = static_cast<DibBitmap*>(h);
  // Null or any other tag yields null, which each caller treats as a refusal.
  return b != nullptr && b->tag == kTag ? b : nullptr;
}

HBITMAP HandleOf(DibBitmap* b) { return reinterpret_cast<HBITMAP>(b); }

DibBitmap* NewBitmap(int width, int height) {
  auto* b = new (std::nothrow) DibBitmap;
  if (b == nullptr) return nullptr;
  try {
    b->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  } catch (const std::bad_alloc&) {
    delete b;
    return nullptr;
  }
  b->width = width;
  b->height = height;
  return b;
}

// The weights with which source columns (or rows) [first, first + n) make
// one target column: the share of each source pixel that the target pixel
// covers, for every target pixel in turn.
struct Span {
  int first = 0;
  std::vector<double> weights;
};

// For each target pixel i, the source interval [i × step, (i + 1) × step) is split over the source
// pixels it touches. Each weight is that pixel's share of the interval. From 4 to 2: step 2, and
// target 0 gets pixels 0 and 1 at 0.5 each.
std::vector<Span> Spans(int from, int to) {
  std::vector<Span> spans(static_cast<std::size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double a = i * step, b = (i + 1) * step;
    Span& s = spans[static_cast<std::size_t>(i)];
    // The min keeps first inside the source when a lands on `from`.
    s.first = std::min(static_cast<int>(a), from - 1);
    const int last = std::min(static_cast<int>(std::ceil(b)), from);
    double total = 0;
    // At least one weight is made even when ceil(b) is not past first, so no span is empty.
    for (int k = s.first; k < std::max(last, s.first + 1); ++k) {
      const double w = std::max(0.0, std::min(b, k + 1.0) - std::max(a, static_cast<double>(k)));
      s.weights.push_back(w);
      total += w;
    }
    // Weights are scaled to sum to 1; if every overlap were 0, the pixels would share equally.
    for (double& w : s.weights) w = total > 0 ? w / total : 1.0 / s.weights.size();
  }
  return spans;
}

}  // namespace

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage) {
  if (header == nullptr || info == nullptr || bits == nullptr || init != CBM_INIT ||
      usage != DIB_RGB_COLORS)
    return nullptr;
  const BITMAPINFOHEADER& h = *header;
  const BITMAPINFOHEADER& layout = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 32 ||
      h.biCompression != BI_RGB || h.biWidth < 1 || h.biWidth > kMaxSide || h.biHeight >= 0 ||
      h.biHeight < -kMaxSide || layout.biWidth != h.biWidth || layout.biHeight != h.biHeight ||
      layout.biBitCount != 32 || layout.biCompression != BI_RGB)
    return nullptr;
  DibBitmap* b = NewBitmap(h.biWidth, -h.biHeight);
  if (b == nullptr) return nullptr;
  std::memcpy(b->pixels.data(), bits, b->pixels.size());
  return HandleOf(b);
}

HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
  DibBitmap* src = BitmapOf(image);
  if (src == nullptr || type != IMAGE_BITMAP || cx < 0 || cy < 0 || cx > kMaxSide || cy > kMaxSide)
    return nullptr;
  // A 0 keeps the source side; since source sides are at least 1, w and h are too.
  const int w = cx ? cx : src->width, h = cy ? cy : src->height;
  DibBitmap* dst = NewBitmap(w, h);
  if (dst == nullptr) return nullptr;
  try {
    // Columns first into a float image of w × source height, then rows.
    const std::vector<Span> xs = Spans(src->width, w), ys = Spans(src->height, h);
    // The buffer starts at zero, which the += below relies on.
    std::vector<float> mid(static_cast<std::size_t>(w) * src->height * 4);
    for (int y = 0; y < src->height; ++y)
      for (int x = 0; x < w; ++x) {
        const Span& s = xs[static_cast<std::size_t>(x)];
        float* out = &mid[(static_cast<std::size_t>(y) * w + x) * 4];
        for (std::size_t k = 0; k < s.weights.size(); ++k) {
          const BYTE* in = &src->pixels[(static_cast<std::size_t>(y) * src->width + s.first + k) * 4];
          for (int c = 0; c < 4; ++c) out[c] += static_cast<float>(in[c] * s.weights[k]);
        }
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Span& s = ys[static_cast<std::size_t>(y)];
        float sum[4] = {};
        for (std::size_t k = 0; k < s.weights.size(); ++k) {
          const float* in = &mid[((s.first + k) * static_cast<std::size_t>(w) + x) * 4];
          for (int c = 0; c < 4; ++c) sum[c] += static_cast<float>(in[c] * s.weights[k]);
        }
        BYTE* out = &dst->pixels[(static_cast<std::size_t>(y) * w + x) * 4];
        // Adding 0.5 before truncation rounds to nearest. For example, three white pixels and one
        // red one average blue to (3 × 255 + 0) / 4 = 191.25, which gives 191.
        for (int c = 0; c < 4; ++c) out[c] = static_cast<BYTE>(std::clamp(sum[c] + 0.5f, 0.0f, 255.0f));
      }
  } catch (const std::bad_alloc&) {
    delete dst;
    return nullptr;
  }
  // The original is freed only after the copy succeeded; every failure returns earlier with the
  // original intact.
  if (flags & LR_COPYDELETEORG) DeleteBitmap(HandleOf(src));
  return HandleOf(dst);
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage) {
  DibBitmap* b = BitmapOf(bitmap);
  if (b == nullptr || info == nullptr || usage != DIB_RGB_COLORS) return 0;
  // Null bits make this a size query only; no pixels are copied.
  if (bits == nullptr) {
    BITMAPINFOHEADER& h = info->bmiHeader;
    h = BITMAPINFOHEADER{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = b->width;
    h.biHeight = -b->height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(b->pixels.size());
    return b->height;
  }
  if (start >= static_cast<UINT>(b->height)) return 0;
  const UINT rows = std::min<UINT>(lines, static_cast<UINT>(b->height) - start);
  const std::size_t row = static_cast<std::size_t>(b->width) * 4;
  std::memcpy(bits, b->pixels.data() + start * row, rows * row);
  return static_cast<int>(rows);
}

BOOL DeleteBitmap(HBITMAP bitmap) {
  DibBitmap* b = BitmapOf(bitmap);
  if (b == nullptr) return FALSE;
  b->tag = 0;
  delete b;
  return TRUE;
}
