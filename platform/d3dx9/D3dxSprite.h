// The D3DX sprite: textured quads in screen pixels, collected between
// Begin and End and drawn in batches through the device.
//
// Pixels follow Direct3D 9: a sprite drawn at an integer position with the
// identity transform copies its texels 1:1, exactly. Positions are pixels
// of the render target (x right, y down); the sprite transform maps them
// before drawing. User clip planes that are enabled while a batch is drawn
// act on those pixel positions (after the transform), as the fixed-function
// clip planes of Direct3D do for sprites: the plane (1, 0, 0, -x) keeps the
// pixel columns from x on.
#pragma once

#include "platform/d3d9/Direct3D9.h"
#include "platform/d3dx9/D3dxMath.h"

// Begin flags.
constexpr DWORD D3DXSPRITE_DONOTSAVESTATE = 0x1;
constexpr DWORD D3DXSPRITE_DONOTMODIFY_RENDERSTATE = 0x2;
constexpr DWORD D3DXSPRITE_OBJECTSPACE = 0x4;
constexpr DWORD D3DXSPRITE_BILLBOARD = 0x8;
constexpr DWORD D3DXSPRITE_ALPHABLEND = 0x10;
constexpr DWORD D3DXSPRITE_SORT_TEXTURE = 0x20;
constexpr DWORD D3DXSPRITE_SORT_DEPTH_FRONTTOBACK = 0x40;
constexpr DWORD D3DXSPRITE_SORT_DEPTH_BACKTOFRONT = 0x80;
constexpr DWORD D3DXSPRITE_DO_NOT_ADDREF_TEXTURE = 0x100;

class ID3DXSprite : public IUnknown {
 public:
  // Adds a reference to the device.
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual HRESULT GetTransform(D3DXMATRIX* transform) = 0;
  // Applies to the sprites drawn after it (each Draw keeps the transform
  // current at its call).
  virtual HRESULT SetTransform(const D3DXMATRIX* transform) = 0;
  // Starts a batch. Unless D3DXSPRITE_DONOTMODIFY_RENDERSTATE, sets what
  // sprite drawing needs: culling off, clip planes off, solid fill, fog,
  // lighting and stencil off, separate alpha blending off, all colour
  // channels written; texture stage 0 texture x diffuse for colour and
  // alpha, stage 1 off; sampler 0 linear filtering with clamped addressing
  // and no mip bias. D3DXSPRITE_ALPHABLEND also turns on alpha blending
  // (source alpha, inverse source alpha, add) and the alpha test (alpha
  // above 0); without it blending stays as the caller set it. Unless
  // D3DXSPRITE_DONOTSAVESTATE the device state is saved here and restored
  // by End. D3DERR_INVALIDCALL inside a batch or for OBJECTSPACE and
  // BILLBOARD, which are not offered.
  virtual HRESULT Begin(DWORD flags) = 0;
  // Queues one sprite: srcRect of texture (null: all of it) with its
  // centre point `center` (null: the top-left corner) put at `position`
  // (null: the origin), z from position, texels multiplied by `color`
  // (ARGB). Sprites of one batch are drawn in call order (or sorted as the
  // Begin flags ask). D3DERR_INVALIDCALL outside a batch, for a null
  // texture or an empty source rectangle.
  virtual HRESULT Draw(IDirect3DTexture9* texture, const RECT* srcRect, const D3DXVECTOR3* center,
                       const D3DXVECTOR3* position, D3DCOLOR color) = 0;
  // Draws what was queued, with the device state as it is now.
  virtual HRESULT Flush() = 0;
  // Flush, then the saved state comes back (see Begin).
  virtual HRESULT End() = 0;
  // Before a device Reset: drops what the sprite holds of the device
  // (an open batch ends without drawing).
  virtual HRESULT OnLostDevice() = 0;
  // After a successful Reset.
  virtual HRESULT OnResetDevice() = 0;
};

// *sprite is null on failure.
HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);
