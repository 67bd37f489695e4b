/*
 * Scores candidate offsets of a block between two textures on the GPU and keeps, for each point,
 * the candidate with the lowest score. Init stores the video manager and effect in the single
 * global state and builds the vertex layouts, a buffer of numbered quads, the render targets and
 * the candidate arrays. Compare lays the window of each point out as a grid of candidates, draws
 * the difference blocks into cells of work target 0 in batches, and Reduce halves each cell
 * between the two work targets until it becomes one texel of the result target. ReadBack copies
 * that target to system memory and lowers each point's result. Init must come first; OnLostDevice
 * and OnResetDevice drop and rebuild the targets, and Shutdown clears everything.
 */
#include "render/ImagesComparePoints.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "render/VlxRenderToTexture.h"
#include "render/VlxVideoManagerDirectGraphics.h"

namespace ImagesComparePoints {

namespace {

// The three layouts the comparer knows; drawing uses the first.
const VlxVertexElement kPositionLayout[] = {{0, 0, 3, 0, 1, 0}, VlxVertexElementEnd()};
const VlxVertexElement kPositionUv4Layout[] = {{0, 0, 2, 0, 1, 0}, {0, 8, 4, 0, 6, 0}, VlxVertexElementEnd()};
const VlxVertexElement kPositionUv3Layout[] = {{0, 0, 2, 0, 1, 0}, {0, 8, 3, 0, 6, 0}, VlxVertexElementEnd()};

// Each vertex is three floats: the corner's x and y and the quad index k written in Init.
constexpr std::uint32_t kQuadStride = 3 * sizeof(float);
// 16777216 is 2^24; up to this magnitude a float holds every integer, and the int conversion in
// WindowRange stays in range.
constexpr float kWindowLimit = 16777216.0f;  // candidates on one side of a window axis

// Candidate m belongs to texel m of the result target; x and y are the tested position that
// ReadBack copies into the result.
struct Candidate {
  float score, x, y;
};

// A target texture: the Direct3D object and the framework wrapper the
// effect takes (which owns the reference).
struct Target {
  // Native is null when the target was never made or was dropped on a lost device.
  VlxTextureDirectGraphics* texture = nullptr;
  IDirect3DTexture9* Native() const { return texture ? texture->GetNativeTexture() : nullptr; }
};

struct State {
  VlxVideoManagerDirectGraphics* video = nullptr;
  _VlxEffect* effect = nullptr;
  _VlxVertexDeclaration* declarations[3] = {};
  _VlxVertexBuffer* quads = nullptr;
  Target work[2];
  Target result;
  IDirect3DTexture9* readBack = nullptr;
  Candidate* candidates = nullptr;
  // The point each candidate of the result target belongs to. Kept per
  // candidate, so a point whose window spans two read-backs is still
  // matched with all of its candidates.
  std::uint32_t* owners = nullptr;
};
// The one global state; Init refuses to run again while video is set.
State g_state;

// Creates a size by size A8R8G8B8 render target and wraps it; if the wrapper cannot be allocated,
// the raw texture is released so nothing stays referenced. Returns 0 on success.
HRESULT MakeTarget(std::uint32_t size, Target* out) {
  IDirect3DTexture9* t = nullptr;
  const HRESULT hr = g_state.video->GetDevice()->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                             D3DPOOL_DEFAULT, &t, nullptr);
  if (FAILED(hr)) return hr;
  out->texture = new (std::nothrow) VlxTextureDirectGraphics(t);
  if (!out->texture) {
    t->Release();
    return E_OUTOFMEMORY;
  }
  return 0;
}

void DropTarget(Target* t) { VlxSafeRelease(t->texture); }

// Divides by the target size to give texture coordinates: Rect(64, 0, 32, 32, 256) is (0.25, 0,
// 0.125, 0.125).
D3DXVECTOR4 Rect(float x, float y, float w, float h, float scale) {
  return D3DXVECTOR4{x / scale, y / scale, w / scale, h / scale};
}

// The smallest power of two not below s, found by halving s while it
// exceeds 1.
float PowerNotBelow(float s) {
  float p = 1;
  // 5 halves to 2.5, 1.25 and 0.625, giving 8; 4 halves to 2 and 1, giving 4; any s not above 1
  // gives 1.
  while (s > 1) {
    s /= 2;
    p *= 2;
  }
  return p;
}

// One draw of `count` quads with a technique into `target`; cleared to
// white first when `clear` is set.
HRESULT DrawQuads(const Target& target, const char* technique, std::uint32_t count, bool clear) {
  VlxBaseVideoManager* video = g_state.video;
  _VlxEffect* effect = g_state.effect;
  VlxRenderToTexture scope(video, target.Native(), nullptr, 1, 1);
  // Clearing paints the target white (0xFFFFFFFF).
  if (clear) video->Clear(VLX_CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
  HRESULT hr = effect->SetTechnique(technique);
  if (FAILED(hr)) return hr;
  video->SetStreamSource(0, g_state.quads, 0, kQuadStride);
  // Declaration 0 is the three-float position layout that matches kQuadStride.
  video->SetVertexDeclaration(g_state.declarations[0]);
  std::uint32_t passes = 0;
  if (FAILED(hr = effect->Begin(&passes, 0))) return hr;
  // Stops at the first failed pass; EndPass follows each successful BeginPass, and End follows a
  // successful Begin whatever the passes returned.
  for (std::uint32_t pass = 0; pass < passes && SUCCEEDED(hr); ++pass) {
    if (FAILED(hr = effect->BeginPass(pass))) break;
    // Two triangles per quad, starting at vertex 0, so the quads drawn are 0 to count - 1 of the
    // buffer.
    hr = video->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * count);
    effect->EndPass();
  }
  effect->End();
  return hr;
}

// The geometry of one point's cells in the work target.
struct CellLayout {
  float blockW, blockH;          // B x C: the compared block
  std::uint32_t cellW, cellH;    // ceil(B) x ceil(C)
  // perRow is how many cells fit across the work target; capacity is how many fit in it, capped at
  // kQuadsPerDraw.
  std::uint32_t perRow, capacity;
};

// Shrinks the `count` pending cells to one texel each, at texels n, n + 1,
// ... of the result target.
HRESULT Reduce(const CellLayout& cells, std::uint32_t count, std::uint32_t n) {
  // Each pass halves the block size and draws into the other work target until both sides reach 1,
  // when it draws into the result target. A block of 13 goes 6.5, 3.25, 1.625, 1: work 0 to 1, 1
  // to 0, 0 to 1, then 1 to the result.
  D3DXVECTOR4 from[kQuadsPerDraw], to[kQuadsPerDraw];
  const float scale = static_cast<float>(kWorkTargetSize);
  float w = cells.blockW, h = cells.blockH;
  for (std::uint32_t k = 0; k < count; ++k)
    from[k] = Rect(static_cast<float>((k % cells.perRow) * cells.cellW),
                   static_cast<float>((k / cells.perRow) * cells.cellH), w, h, scale);
  int source = 0;
  for (;;) {
    // Halves a side of 2 or more; a side below 2 goes straight to 1 (1.625 / 1.625).
    const float nw = w / std::min(w, 2.0f), nh = h / std::min(h, 2.0f);
    const bool last = nw <= 1 && nh <= 1;
    for (std::uint32_t k = 0; k < count; ++k) {
      if (last) {
        const std::uint32_t texel = n + k;
        // Texel n + k is placed row by row in the result target, one texel wide.
        to[k] = Rect(static_cast<float>(texel % kResultTargetSize), static_cast<float>(texel / kResultTargetSize), 1, 1,
                     static_cast<float>(kResultTargetSize));
      } else {
        // A fractional size starts ceil(s) - s into the cell, so that it
        // ends on the cell's texel grid.
        to[k] = Rect(static_cast<float>((k % cells.perRow) * cells.cellW) + std::ceil(nw) - nw,
                     static_cast<float>((k / cells.perRow) * cells.cellH) + std::ceil(nh) - nh, nw, nh, scale);
      }
    }
    _VlxEffect* effect = g_state.effect;
    effect->SetTexture("tTextureRight", g_state.work[source].texture);
    effect->SetVectorArray("g_rRectRight", from, count);
    effect->SetVectorArray("g_rRectRenderDest", to, count);
    // Intermediate targets are cleared before drawing; the result target is not, so texels written
    // by earlier batches survive.
    const HRESULT hr = DrawQuads(last ? g_state.result : g_state.work[1 - source], "RenderTechniqueCopy", count, !last);
    if (FAILED(hr) || last) return hr;
    // This pass's destination rectangles are the next pass's sources.
    std::copy(to, to + count, from);
    source = 1 - source;
    w = nw;
    h = nh;
  }
}

// Reads the first n texels of the result target and lowers the results of
// their points.
HRESULT ReadBack(std::uint32_t n, PointResult* results) {
  // With nothing written there is nothing to copy or lock.
  if (n == 0) return 0;
  IDirect3DDevice9* device = g_state.video->GetDevice();
  IDirect3DSurface9 *from = nullptr, *to = nullptr;
  g_state.result.Native()->GetSurfaceLevel(0, &from);
  g_state.readBack->GetSurfaceLevel(0, &to);
  // The default-pool render target cannot be locked, so its contents are copied into the
  // system-memory texture first; both surfaces are released before the result is checked.
  HRESULT hr = device->GetRenderTargetData(from, to);
  from->Release();
  to->Release();
  if (FAILED(hr)) return hr;
  // Only the rows that hold texels are locked, rounding up: one texel past a full row needs two
  // rows.
  const std::uint32_t rows = (n + kResultTargetSize - 1) / kResultTargetSize;
  const RECT area{0, 0, static_cast<LONG>(kResultTargetSize), static_cast<LONG>(rows)};
  D3DLOCKED_RECT locked{};
  if (FAILED(hr = g_state.readBack->LockRect(0, &locked, &area, D3DLOCK_READONLY))) return hr;
  for (std::uint32_t m = 0; m < n; ++m) {
    // Rows are stepped by Pitch, which may be wider than the row's pixels.
    const auto* row = static_cast<const std::uint8_t*>(locked.pBits) +
                      static_cast<std::size_t>(m / kResultTargetSize) * static_cast<std::size_t>(locked.Pitch);
    // A8R8G8B8 lies B, G, R, A in memory: red is the third byte.
    const float score = static_cast<float>(row[(m % kResultTargetSize) * 4 + 2]);
    // owners maps the texel back to the index of its point in the caller's array.
    PointResult& r = results[g_state.owners[m]];
    // A candidate replaces the point's result when its score is lower, and also whenever its score
    // is 0.
    if (r.score > score || score == 0) r = {score, g_state.candidates[m].x, g_state.candidates[m].y};
  }
  return g_state.readBack->UnlockRect(0);
}

// The window half-range of one axis; false when it is too large or not a
// number.
bool WindowRange(float size, float extent, float step, int* out) {
  // For a width of 640, an extent of 0.1 and a step of 2 this gives 32 candidates on that side;
  // the conversion to int drops the fraction.
  const float v = size * extent / step;
  // The negated comparison is also false for NaN, so NaN is refused.
  if (!(std::fabs(v) <= kWindowLimit)) return false;  // also NaN
  *out = static_cast<int>(v);
  return true;
}

HRESULT CheckPoint(const PointRecord& p) {
  if (!p.left || !p.right || !p.left->GetTexture() || !p.right->GetTexture()) return E_POINTER;
  // Written as negated comparisons so that NaN values are refused as well.
  if (!(p.stepX > 0) || !(p.stepY > 0) || !(p.blockWidth > 0) || !(p.blockHeight > 0)) return E_INVALIDARG;
  float bw = p.blockWidth, bh = p.blockHeight;
  RoundBlockSize(&bw, &bh);
  // Uses the block size as Compare rounds it; a cell wider or taller than the work target would
  // leave perRow or the rows per target at 0.
  if (!(std::ceil(bw) <= kWorkTargetSize) || !(std::ceil(bh) <= kWorkTargetSize)) return E_INVALIDARG;
  VlxTextureDesc ld{}, rd{};
  // Zero sizes are refused because Compare divides block positions by the texture sizes.
  if (FAILED(p.left->GetTexture()->GetDesc(0, &ld)) || ld.width == 0 || ld.height == 0) return E_INVALIDARG;
  if (FAILED(p.right->GetTexture()->GetDesc(0, &rd)) || rd.width == 0 || rd.height == 0) return E_INVALIDARG;
  int range = 0;
  const float w = static_cast<float>(ld.width), h = static_cast<float>(ld.height);
  // Only whether each range fits matters; the value left in range is not used. All three ranges
  // use the left texture's size, as Compare does.
  if (!WindowRange(w, p.extentLeft, p.stepX, &range) || !WindowRange(w, p.extentRight, p.stepX, &range) ||
      !WindowRange(h, p.extentVertical, p.stepY, &range))
    return E_INVALIDARG;
  return 0;
}

}  // namespace

// The FLT_MAX score lets any lower-scoring candidate replace it; FLT_MIN is the smallest positive
// normalised float.
PointResult MakeInitialResult() { return {FLT_MAX, FLT_MIN, FLT_MIN}; }

// Either pointer may be null.
void GetWorkingSize(std::uint32_t* width, std::uint32_t* height) {
  if (width) *width = 256;
  if (height) *height = 256;
}

float Identity(float value) { return value; }

void DoNothing() {}

void RoundBlockSize(float* width, float* height) {
  // The power is added, not substituted: a width of 5 becomes 5 + 8 = 13, and 4 becomes 8.
  if (width) *width += PowerNotBelow(*width);
  if (height) *height += PowerNotBelow(*height);
}

// Drops any existing targets first, so repeated calls keep no old textures; after any failure
// every target is dropped again and the error returned.
HRESULT CreateTargets() {
  if (!g_state.video || !g_state.video->GetDevice()) return E_FAIL;
  ReleaseTargets();
  HRESULT hr = 0;
  if (FAILED(hr = MakeTarget(kWorkTargetSize, &g_state.work[0])) ||
      FAILED(hr = MakeTarget(kWorkTargetSize, &g_state.work[1])) ||
      FAILED(hr = MakeTarget(kResultTargetSize, &g_state.result)) ||
      FAILED(hr = g_state.video->GetDevice()->CreateTexture(kResultTargetSize, kResultTargetSize, 1, 0,
                                                            D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &g_state.readBack,
                                                            nullptr))) {
    ReleaseTargets();
    return hr;
  }
  return 0;
}

void ReleaseTargets() {
  DropTarget(&g_state.work[0]);
  DropTarget(&g_state.work[1]);
  DropTarget(&g_state.result);
  VlxSafeRelease(g_state.readBack);
}

// The effect gets a reference that Shutdown releases; a manager that is not the Direct Graphics
// one, or has no device, is refused. Any failure calls Shutdown, which undoes the partial set-up.
HRESULT Init(VlxBaseVideoManager* video, _VlxEffect* effect) {
  if (!video || !effect) return E_POINTER;
  if (g_state.video) return E_FAIL;
  auto* direct = dynamic_cast<VlxVideoManagerDirectGraphics*>(video);
  if (!direct || !direct->GetDevice()) return E_FAIL;
  g_state.video = direct;
  g_state.effect = effect;
  effect->AddRef();
  HRESULT hr = 0;
  const VlxVertexElement* layouts[3] = {kPositionLayout, kPositionUv4Layout, kPositionUv3Layout};
  // The three declarations are created in order, stopping at the first failure.
  for (int i = 0; i < 3 && SUCCEEDED(hr); ++i) hr = video->CreateVertexDeclaration(layouts[i], &g_state.declarations[i]);
  if (SUCCEEDED(hr)) hr = video->CreateVertexBuffer(kQuadBufferBytes, &g_state.quads);
  if (SUCCEEDED(hr)) {
    void* data = nullptr;
    if (SUCCEEDED(hr = g_state.quads->Lock(0, kQuadBufferBytes, &data))) {
      // Quad k: two triangles over the unit square, each vertex carrying k
      // so that the effect finds the quad's rectangles.
      static const float corners[6][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}};
      auto* v = static_cast<float*>(data);
      // Writes kQuadsPerDraw quads of six vertices of three floats each.
      for (std::uint32_t k = 0; k < kQuadsPerDraw; ++k)
        for (const auto& c : corners) {
          *v++ = c[0];
          *v++ = c[1];
          *v++ = static_cast<float>(k);
        }
      g_state.quads->Unlock();
    }
  }
  if (SUCCEEDED(hr)) hr = CreateTargets();
  if (SUCCEEDED(hr)) {
    // nothrow new gives null instead of throwing, and the check below turns that into
    // E_OUTOFMEMORY.
    g_state.candidates = new (std::nothrow) Candidate[kMaxCandidates];
    g_state.owners = new (std::nothrow) std::uint32_t[kMaxCandidates];
    if (!g_state.candidates || !g_state.owners) hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) {
    const PointResult initial = MakeInitialResult();
    for (std::uint32_t i = 0; i < kMaxCandidates; ++i) g_state.candidates[i] = {initial.score, initial.x, initial.y};
    return 0;
  }
  Shutdown();
  return hr;
}

// Checks run in order: Init done, useTextures nonzero, an empty request succeeds before the
// pointers are checked, and every point is validated before anything is drawn, so an invalid point
// leaves results untouched.
HRESULT Compare(int useTextures, const PointRecord* points, std::uint32_t count, PointResult* results) {
  if (!g_state.video) return E_FAIL;
  if (!useTextures) return E_INVALIDARG;
  if (count == 0) return 0;
  if (!points || !results) return E_POINTER;
  if (!g_state.result.texture || !g_state.readBack) return D3DERR_INVALIDCALL;  // lost, not yet reset
  for (std::uint32_t i = 0; i < count; ++i) {
    const HRESULT hr = CheckPoint(points[i]);
    if (FAILED(hr)) return hr;
  }

  VlxBaseVideoManager* video = g_state.video;
  {
    // Both the result target and work target 0 start white.
    VlxRenderToTexture result(video, g_state.result.Native(), nullptr, 1, 0);
    video->Clear(VLX_CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
  }
  {
    VlxRenderToTexture work(video, g_state.work[0].Native(), nullptr, 1, 0);
    video->Clear(VLX_CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
  }
  const D3DXVECTOR4 resultScale{1.25f, 1.25f, 1.25f, 0.0f};
  _VlxEffect* effect = g_state.effect;
  effect->SetVector("fResultScale", &resultScale);

  D3DXVECTOR4 right[kQuadsPerDraw], dest[kQuadsPerDraw];
  // A new candidate takes index n + pending, which stays below kMaxCandidates because the batch is
  // flushed when it reaches that.
  std::uint32_t n = 0;        // texels in the result target
  std::uint32_t pending = 0;  // cells in work target 0
  const float workScale = static_cast<float>(kWorkTargetSize);
  for (std::uint32_t p = 0; p < count; ++p) {
    const PointRecord& point = points[p];
    CellLayout cells{};
    cells.blockW = point.blockWidth;
    cells.blockH = point.blockHeight;
    RoundBlockSize(&cells.blockW, &cells.blockH);
    cells.cellW = static_cast<std::uint32_t>(std::ceil(cells.blockW));
    cells.cellH = static_cast<std::uint32_t>(std::ceil(cells.blockH));
    // With a 256-texel work target and a 13-texel cell, 19 cells fit per row and 361 in all, then
    // capped at kQuadsPerDraw.
    cells.perRow = kWorkTargetSize / cells.cellW;
    cells.capacity = std::min(cells.perRow * (kWorkTargetSize / cells.cellH), kQuadsPerDraw);

    VlxTextureDesc ld{}, rd{};
    point.left->GetTexture()->GetDesc(0, &ld);
    point.right->GetTexture()->GetDesc(0, &rd);
    const float lw = static_cast<float>(ld.width), lh = static_cast<float>(ld.height);
    // The right rectangle is measured in the right texture's own units, so
    // images of different sizes compare pixel for pixel.
    const float rw = static_cast<float>(rd.width), rh = static_cast<float>(rd.height);
    // The left block is centred on the point in the left texture's coordinates and is the same for
    // every candidate of the point.
    const D3DXVECTOR4 left{(point.x - cells.blockW / 2) / lw, (point.y - cells.blockH / 2) / lh, cells.blockW / lw,
                           cells.blockH / lh};
    int fromCol = 0, toCol = 0, rowRange = 0;
    // The results are not checked here because CheckPoint already accepted each range.
    WindowRange(lw, point.extentLeft, point.stepX, &fromCol);
    WindowRange(lw, point.extentRight, point.stepX, &toCol);
    WindowRange(lh, point.extentVertical, point.stepY, &rowRange);
    // Columns run from -left range to right range and rows symmetrically: ranges 2, 3 and 1 give 6
    // columns by 3 rows, 18 candidates.
    fromCol = -fromCol;
    // A point with an empty window gets no candidates, and its result keeps the value the caller
    // passed in.
    if (fromCol > toCol || rowRange < 0) continue;  // an empty window

    for (int col = fromCol; col <= toCol; ++col)
      for (int row = -rowRange; row <= rowRange; ++row) {
        // The right block is centred on the base position moved by whole steps, while the left
        // block stays on the point.
        const float px = static_cast<float>(col) * point.stepX + point.baseX;
        const float py = static_cast<float>(row) * point.stepY + point.baseY;
        const std::uint32_t m = n + pending;
        g_state.candidates[m] = {FLT_MAX, px, py};
        g_state.owners[m] = p;
        right[pending] = {(px - cells.blockW / 2) / rw, (py - cells.blockH / 2) / rh, cells.blockW / rw,
                          cells.blockH / rh};
        dest[pending] = Rect(static_cast<float>((pending % cells.perRow) * cells.cellW),
                             static_cast<float>((pending / cells.perRow) * cells.cellH), cells.blockW, cells.blockH,
                             workScale);
        ++pending;
        const bool lastOfWindow = col == toCol && row == rowRange;
        // A batch is drawn when it fills the work target or the quad buffer, when the point's
        // window ends, or when the result target is full; a batch never mixes points, since the
        // left rectangle and textures are set per draw.
        if (pending < cells.capacity && !lastOfWindow && n + pending < kMaxCandidates) continue;

        effect->SetTexture("tTextureLeft", point.left->GetTexture());
        effect->SetTexture("tTextureRight", point.right->GetTexture());
        effect->SetVector("g_rRectLeft", &left);
        effect->SetVectorArray("g_rRectRight", right, pending);
        effect->SetVectorArray("g_rRectRenderDest", dest, pending);
        HRESULT hr = DrawQuads(g_state.work[0], "RenderTechniqueDifference", pending, false);
        if (SUCCEEDED(hr)) hr = Reduce(cells, pending, n);
        if (FAILED(hr)) return hr;
        n += pending;
        pending = 0;
        // A full result target is read back and refilled from texel 0; owners already recorded let
        // a window split across read-backs lower the right point.
        if (n == kMaxCandidates) {
          if (FAILED(hr = ReadBack(n, results))) return hr;
          n = 0;
        }
      }
  }
  // Reads back the candidates still in the result target; textures are unset afterwards whatever
  // the read-back returned.
  const HRESULT hr = ReadBack(n, results);
  effect->SetTexture("tTextureLeft", nullptr);
  effect->SetTexture("tTextureRight", nullptr);
  return FAILED(hr) ? hr : 0;
}

// After this Compare returns D3DERR_INVALIDCALL until OnResetDevice rebuilds the targets.
HRESULT OnLostDevice() {
  ReleaseTargets();
  if (g_state.effect) g_state.effect->OnLostDevice();
  return 0;
}

// The effect is reset even when the targets could not be rebuilt.
HRESULT OnResetDevice() {
  const HRESULT hr = CreateTargets();
  if (g_state.effect) g_state.effect->OnResetDevice();
  return hr;
}

// Init calls this on failure, so it must handle a partly built state; delete[] of a null pointer
// does nothing.
HRESULT Shutdown() {
  ReleaseTargets();
  VlxSafeRelease(g_state.quads);
  VlxSafeRelease(g_state.effect);
  for (auto*& d : g_state.declarations) VlxSafeRelease(d);
  delete[] g_state.candidates;
  delete[] g_state.owners;
  // Resetting the state lets Init run again.
  g_state = State{};
  return 0;
}

}  // namespace ImagesComparePoints
