// The work area's thin outlines: solid frames through an effect in the
// current world space, and through a D3DX line in pixel space dashed
// rotated frames, thick bars and corner marks. Points are given in the
// current world space; the pixel-space operations map them with the video
// manager's world x view and the back-buffer size. Drawing runs between
// the device's begin and end of scene, inside the render lock.
#pragma once

#include <cstdint>

#include "framework/VlxVector3.h"
#include "platform/d3d9/D3d9Types.h"

class VlxBaseVideoManager;
class WorkPlaceHost;
class ID3DXLine;
class _VlxEffect;
class _VlxVertexBuffer;
class _VlxVertexDeclaration;

class LineRender {
 public:
  // Stores both; no resources yet.
  LineRender(VlxBaseVideoManager* videoManager, WorkPlaceHost* application);
  ~LineRender() { Release(); }
  LineRender(const LineRender&) = delete;
  LineRender& operator=(const LineRender&) = delete;

  // The unit segments' vertex buffer and declaration, "Effects/LineRender.fx"
  // and the line object, in this order. 0, or the negative result of the
  // first that fails (the line object's when only it fails).
  HRESULT Create();
  // Colours are ARGB. Each drawing operation returns 0, or E_FAIL when a
  // resource it needs is missing.
  // An axis-aligned rectangle in the current world space.
  HRESULT DrawFrame(const VlxVector3& centre, const VlxVector3& size, std::uint32_t colour);
  // A rectangle rotated by angle (radians) about its centre, one pixel
  // wide, dashed 32 pixels on and 32 off along each edge. The line object
  // is solid again afterwards.
  HRESULT DrawDashedFrame(const VlxVector3& centre, const VlxVector3& size, std::uint32_t colour, float angle);
  // A line along the width whose thickness is the height, rotated.
  HRESULT DrawBar(const VlxVector3& centre, const VlxVector3& size, std::uint32_t colour, float angle);
  // 25-pixel L marks, 3 pixels wide, at the four corners, and one-pixel
  // lines along the top and bottom edges.
  HRESULT DrawCornerMarks(const VlxVector3& centre, const VlxVector3& size, std::uint32_t colour);
  HRESULT OnLostDevice();
  HRESULT OnResetDevice();
  // Releases every resource; safe to call again.
  void Release();

 private:
  // Pixel positions of points of the current world space, each rotated
  // about centre by angle first.
  void ToPixels(const VlxVector3* points, int count, const VlxVector3& centre, float angle, float* out);

  VlxBaseVideoManager* VideoManager;
  WorkPlaceHost* Application;
  _VlxVertexBuffer* Vertices = nullptr;
  _VlxVertexDeclaration* Declaration = nullptr;
  _VlxEffect* Effect = nullptr;
  ID3DXLine* Line = nullptr;
};
