// The D3DX line: solid or dashed polylines of a width, given in pixels of
// the render target (x right, y down, Direct3D 9 pixel centres at whole
// numbers), drawn as triangles.
//
// A segment of width w covers the rectangle w wide centred on it, from its
// first point to its last; where two segments of one polyline meet, each
// runs on by w/2, so a right-angled corner is filled square. The pattern
// is a 32-bit mask walked along the polyline from its first point: bit
// (distance / pattern scale) mod 32 says whether that stretch is drawn
// (0xFFFFFFFF: solid). Drawing leaves blending on with source alpha and
// stays inside the viewport; device states it changes are put back.
#pragma once

#include "platform/d3d9/Direct3D9.h"
#include "platform/d3dx9/D3dxMath.h"

class ID3DXLine : public IUnknown {
 public:
  // Adds a reference to the device.
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  // One polyline through `count` points (at least 2) in one colour (ARGB).
  // D3DERR_INVALIDCALL for a null list or fewer than two points.
  virtual HRESULT Draw(const D3DXVECTOR2* vertices, DWORD count, D3DCOLOR color) = 0;
  virtual HRESULT SetPattern(DWORD pattern) = 0;
  virtual DWORD GetPattern() = 0;
  // Pixels per pattern bit; D3DERR_INVALIDCALL unless above 0 and finite.
  virtual HRESULT SetPatternScale(float scale) = 0;
  virtual float GetPatternScale() = 0;
  // Line width in pixels; D3DERR_INVALIDCALL unless above 0 and finite.
  virtual HRESULT SetWidth(float width) = 0;
  virtual float GetWidth() = 0;
  // Nothing of the line lives in the default pool; both return D3D_OK.
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};

// A line of width 1, solid, pattern scale 1. *line is null on failure.
HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line);
