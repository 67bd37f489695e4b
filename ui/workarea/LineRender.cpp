/*
 * Draws work-area outlines in two ways: DrawFrame places two unit segments with a
 * scale-and-translate world matrix per edge and runs the line effect over them, while the dashed,
 * bar and corner operations map world points to back-buffer pixels with ToPixels and draw with the
 * D3DX line object. Create must run first; each operation checks only the resources it uses.
 */
#include "ui/workarea/LineRender.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "framework/VlxMatrix.h"
#include "platform/d3dx9/D3dxLine.h"
#include "render/VlxVideoManagerDirectGraphics.h"
#include "ui/workarea/WorkPlaceHost.h"

namespace {

// A horizontal and a vertical unit segment centred on the origin.
constexpr float kSegments[12] = {-0.5f, 0, 0, 0.5f, 0, 0, 0, -0.5f, 0, 0, 0.5f, 0};
constexpr DWORD kDashed = 0x0000FFFF;
constexpr DWORD kSolid = 0xFFFFFFFF;
constexpr float kCornerArm = 25.0f;

}  // namespace

LineRender::LineRender(VlxBaseVideoManager* videoManager, WorkPlaceHost* application)
    : VideoManager(videoManager), Application(application) {}

HRESULT LineRender::Create() {
  // The buffer holds exactly the 12 floats, four vertices of three floats, 48 bytes.
  HRESULT hr = VideoManager->CreateVertexBuffer(sizeof kSegments, &Vertices);
  if (hr < 0 || !Vertices) return hr < 0 ? hr : E_FAIL;
  void* data = nullptr;
  if (Vertices->Lock(0, 0, &data) >= 0 && data) {
    std::memcpy(data, kSegments, sizeof kSegments);
    Vertices->Unlock();
  }
  // Stream 0, offset 0, three floats, position 0.
  const VlxVertexElement elements[] = {{0, 0, D3DDECLTYPE_FLOAT3 + 1, 0, 0, 0}, VlxVertexElementEnd()};
  hr = VideoManager->CreateVertexDeclaration(elements, &Declaration);
  if (hr < 0 || !Declaration) return hr < 0 ? hr : E_FAIL;
  hr = Application->CreateEffect("Effects/LineRender.fx", &Effect, 1);
  if (hr < 0 || !Effect) return hr < 0 ? hr : E_FAIL;
  auto* video = dynamic_cast<VlxVideoManagerDirectGraphics*>(VideoManager);
  // The line object needs the raw device, which only the DirectGraphics video manager hands out;
  // its result becomes Create's.
  return D3DXCreateLine(video ? video->GetDevice() : nullptr, &Line);
}

HRESULT LineRender::DrawFrame(const VlxVector3& c, const VlxVector3& s, std::uint32_t colour) {
  if (!Vertices || !Declaration || !Effect) return E_FAIL;
  VideoManager->SetStreamSource(0, Vertices, 0, 12);
  VideoManager->SetVertexDeclaration(Declaration);
  // ARGB is unpacked into the effect's r, g, b, a: 0x80FF0000 gives (1, 0, 0, about 0.5).
  const D3DXVECTOR4 rgba{((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                         ((colour >> 24) & 0xFF) / 255.0f};
  Effect->SetVector("fColor", &rgba);
  struct Edge {
    float x, y;
    std::uint32_t vertex;
  } const edges[4] = {{c.x, c.y + s.y / 2, 0}, {c.x, c.y - s.y / 2, 0}, {c.x + s.x / 2, c.y, 2}, {c.x - s.x / 2, c.y, 2}};
  for (const Edge& e : edges) {
    // Scales the unit segment by the size and moves it to the edge's midpoint: centre (10, 20) and
    // size (4, 6) put the top edge from (8, 23) to (12, 23) and the left edge at x 8 from y 17 to
    // 23.
    const VlxMatrix m(s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, 1, 0, e.x, e.y, 0, 1);
    VideoManager->PushWorldMatrix(&m, 1, nullptr);
    std::uint32_t passes = 0;
    // An effect that fails to begin skips that edge, but the matrix is still popped so pushes and
    // pops stay paired.
    if (Effect->Begin(&passes, 0) >= 0) {
      for (std::uint32_t p = 0; p < passes; ++p) {
        Effect->BeginPass(p);
        // Primitive type 2 is a D3D9 line list: one line from the edge's start vertex, 0
        // horizontal or 2 vertical.
        VideoManager->DrawPrimitive(2, e.vertex, 1);
        Effect->EndPass();
      }
      Effect->End();
    }
    VideoManager->PopWorldMatrix(nullptr);
  }
  return 0;
}

void LineRender::ToPixels(const VlxVector3* points, int count, const VlxVector3& c, float angle, float* out) {
  VlxMatrix m;
  VideoManager->GetMatrix(VLX_MATRIX_WORLD | VLX_MATRIX_VIEW, &m);
  std::uint32_t bw = 0, bh = 0;
  VideoManager->GetBackBufferSize(&bw, &bh);
  const float cs = std::cos(angle), sn = std::sin(angle);
  for (int i = 0; i < count; ++i) {
    const float dx = points[i].x - c.x, dy = points[i].y - c.y;
    const VlxVector3 p(c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs, points[i].z);
    const VlxVector3 clip = p * m;
    // Clip y grows upward and pixel rows downward, hence the flip: clip (0, 0) lands at (bw/2,
    // bh/2) and clip (-1, 1) at pixel (0, 0).
    out[2 * i] = (clip.x * 0.5f + 0.5f) * static_cast<float>(bw);
    out[2 * i + 1] = (0.5f - clip.y * 0.5f) * static_cast<float>(bh);
  }
}

HRESULT LineRender::DrawDashedFrame(const VlxVector3& c, const VlxVector3& s, std::uint32_t colour, float angle) {
  if (!Line) return E_FAIL;
  Line->SetPattern(kDashed);
  Line->SetPatternScale(2.0f);
  Line->SetWidth(1.0f);
  const float l = c.x - s.x / 2, r = c.x + s.x / 2, b = c.y - s.y / 2, t = c.y + s.y / 2;
  const VlxVector3 edges[4][2] = {{{l, t, 0}, {r, t, 0}}, {{l, b, 0}, {r, b, 0}}, {{r, b, 0}, {r, t, 0}}, {{l, b, 0}, {l, t, 0}}};
  for (const auto& edge : edges) {
    float px[4];
    // The rotation about the centre happens inside ToPixels, so all four edges turn together as
    // one rectangle.
    ToPixels(edge, 2, c, angle, px);
    const D3DXVECTOR2 points[2] = {{px[0], px[1]}, {px[2], px[3]}};
    Line->Draw(points, 2, colour);
  }
  // The solid pattern goes back so later drawing with the line object, such as corner marks, is
  // not dashed.
  Line->SetPattern(kSolid);
  return 0;
}

HRESULT LineRender::DrawBar(const VlxVector3& c, const VlxVector3& s, std::uint32_t colour, float angle) {
  if (!Line) return E_FAIL;
  VlxMatrix m;
  VideoManager->GetMatrix(VLX_MATRIX_WORLD | VLX_MATRIX_VIEW, &m);
  std::uint32_t bw = 0, bh = 0;
  VideoManager->GetBackBufferSize(&bw, &bh);
  // The half height through world x view, without translation, has clip length L; clip space spans
  // 2 over bh pixels, so the full height is L x bh pixels: L 0.1 on an 800-pixel-high buffer makes
  // an 80-pixel bar.
  const VlxVector3 half = VlxVector3(0, s.y / 2, 0).TransformNormal(m);
  const float width = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z) * static_cast<float>(bh);
  if (Line->SetWidth(width) < 0) return 0;  // a bar of no thickness draws nothing
  const VlxVector3 ends[2] = {{c.x - s.x / 2, c.y, 0}, {c.x + s.x / 2, c.y, 0}};
  float px[4];
  ToPixels(ends, 2, c, angle, px);
  const D3DXVECTOR2 points[2] = {{px[0], px[1]}, {px[2], px[3]}};
  Line->Draw(points, 2, colour);
  return 0;
}

HRESULT LineRender::DrawCornerMarks(const VlxVector3& c, const VlxVector3& s, std::uint32_t colour) {
  if (!Line) return E_FAIL;
  Line->SetWidth(3.0f);
  const float signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  for (const auto& sign : signs) {
    const VlxVector3 corner(c.x + sign[0] * s.x / 2, c.y + sign[1] * s.y / 2, 0);
    float px[2];
    ToPixels(&corner, 1, c, 0.0f, px);
    // Pixel directions towards the inside: the world's x and y may be
    // flipped on the screen, so they are read from where the centre lands.
    float centre[2];
    ToPixels(&c, 1, c, 0.0f, centre);
    // inX and inY are +1 or -1, pointing from the corner's pixel towards the centre's; a tie
    // counts as +1.
    const float inX = centre[0] >= px[0] ? 1.0f : -1.0f, inY = centre[1] >= px[1] ? 1.0f : -1.0f;
    // An arm along y, the corner, an arm along x, all a quarter pixel outward: corner (100, 200)
    // with the centre at (300, 100) gives (99.75, 175.25), (99.75, 200.25), (124.75, 200.25).
    const D3DXVECTOR2 points[3] = {{px[0] - inX * 0.25f, px[1] + inY * kCornerArm - inY * 0.25f},
                                   {px[0] - inX * 0.25f, px[1] - inY * 0.25f},
                                   {px[0] + inX * kCornerArm - inX * 0.25f, px[1] - inY * 0.25f}};
    Line->Draw(points, 3, colour);
  }
  Line->SetWidth(1.0f);
  for (float y : {c.y + s.y / 2, c.y - s.y / 2}) {
    const VlxVector3 ends[2] = {{c.x - s.x / 2, y, 0}, {c.x + s.x / 2, y, 0}};
    float px[4];
    ToPixels(ends, 2, c, 0.0f, px);
    const D3DXVECTOR2 points[2] = {{px[0], px[1]}, {px[2], px[3]}};
    Line->Draw(points, 2, colour);
  }
  return 0;
}

HRESULT LineRender::OnLostDevice() {
  if (Effect) Effect->OnLostDevice();
  if (Line) Line->OnLostDevice();
  return 0;
}

HRESULT LineRender::OnResetDevice() {
  if (Effect) Effect->OnResetDevice();
  if (Line) Line->OnResetDevice();
  return 0;
}

// Each pointer is nulled, so a second call, as from the destructor, releases nothing twice.
void LineRender::Release() {
  if (Line) Line->Release();
  if (Vertices) Vertices->Release();
  if (Declaration) Declaration->Release();
  if (Effect) Effect->Release();
  Line = nullptr;
  Vertices = nullptr;
  Declaration = nullptr;
  Effect = nullptr;
}
