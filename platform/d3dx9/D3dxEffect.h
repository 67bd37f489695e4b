// D3DX effects over our own effect container: one text file holding
// parameters (with semantics), samplers, techniques, passes with their
// render states, and GLSL 3.30 code. It is compiled at load; errors come
// back in an ID3DXBuffer as D3DX gives them.
//
// The container, line by line ('#' starts a comment):
//   parameter <type> <name>[<count>] [: <semantic>] [= <values...>]
//       types: bool int float float2 float3 float4 float4x4 texture
//   sampler <name> = <texture parameter>
//       <SamplerState> = <value>        (AddressU, MinFilter, ...)
//   technique <name>
//   pass <name>
//       VertexShader = <glsl block>     PixelShader = <glsl block>
//       <RenderState> = <value>         (AlphaBlendEnable, SrcBlend, ...)
//   glsl <name>
//       ...GLSL 3.30 code, without #version...
//   endglsl
// Values are numbers, true/false, or the Direct3D names without their
// prefix (SrcAlpha, Clamp, Linear, None, CCW, LessEqual, ...).
//
// In GLSL every parameter is a uniform of the same name (float4x4: mat4,
// floatN: vecN) and every sampler a sampler2D. Matrices arrive as D3DX
// holds them, so `M * v` in GLSL is Direct3D's mul(v, M). Vertex inputs are
// named after their usage (POSITION, COLOR0, TEXCOORD0, ...); gl_Position
// is Direct3D's clip position; the fragment code writes FragColor.
#pragma once

#include "platform/d3d9/Direct3D9.h"
#include "platform/d3dx9/D3dxMath.h"

using D3DXHANDLE = const char*;

constexpr DWORD D3DXFX_DONOTSAVESTATE = 1;
constexpr DWORD D3DXFX_DONOTSAVESHADERSTATE = 2;
constexpr DWORD D3DXFX_DONOTSAVESAMPLERSTATE = 4;

class ID3DXBuffer : public IUnknown {
 public:
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};

// A buffer of `size` bytes (zeroed).
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);

// Parameters and techniques are named by their handle or by their name.
class ID3DXEffect : public IUnknown {
 public:
  virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) = 0;
  // Exact (case-sensitive) match of the semantic; top level only.
  virtual D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) = 0;
  virtual D3DXHANDLE GetTechniqueByName(const char* name) = 0;
  virtual D3DXHANDLE GetTechnique(UINT index) = 0;
  virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
  virtual D3DXHANDLE GetCurrentTechnique() = 0;
  // Saves the device state unless D3DXFX_DONOTSAVESTATE; End restores it.
  virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
  // Sets the pass's program, render states, textures and sampler states
  // on the device; later device calls override them, as in D3DX.
  virtual HRESULT BeginPass(UINT pass) = 0;
  // Sends parameters changed inside a pass to the program.
  virtual HRESULT CommitChanges() = 0;
  virtual HRESULT EndPass() = 0;
  virtual HRESULT End() = 0;

  virtual HRESULT SetBool(D3DXHANDLE p, BOOL b) = 0;
  virtual HRESULT SetBoolArray(D3DXHANDLE p, const BOOL* b, UINT count) = 0;
  virtual HRESULT SetInt(D3DXHANDLE p, INT n) = 0;
  virtual HRESULT SetIntArray(D3DXHANDLE p, const INT* n, UINT count) = 0;
  virtual HRESULT SetFloat(D3DXHANDLE p, FLOAT f) = 0;
  virtual HRESULT SetFloatArray(D3DXHANDLE p, const FLOAT* f, UINT count) = 0;
  virtual HRESULT SetVector(D3DXHANDLE p, const D3DXVECTOR4* v) = 0;
  virtual HRESULT SetVectorArray(D3DXHANDLE p, const D3DXVECTOR4* v, UINT count) = 0;
  virtual HRESULT SetMatrix(D3DXHANDLE p, const D3DXMATRIX* m) = 0;
  virtual HRESULT SetMatrixArray(D3DXHANDLE p, const D3DXMATRIX* m, UINT count) = 0;
  virtual HRESULT SetMatrixPointerArray(D3DXHANDLE p, const D3DXMATRIX** m, UINT count) = 0;
  virtual HRESULT SetMatrixTranspose(D3DXHANDLE p, const D3DXMATRIX* m) = 0;
  virtual HRESULT SetMatrixTransposeArray(D3DXHANDLE p, const D3DXMATRIX* m, UINT count) = 0;
  virtual HRESULT SetMatrixTransposePointerArray(D3DXHANDLE p, const D3DXMATRIX** m, UINT count) = 0;
  // texture null clears the parameter.
  virtual HRESULT SetTexture(D3DXHANDLE p, IDirect3DBaseTexture9* texture) = 0;
  // Reads back the floats of a parameter (count floats at most).
  virtual HRESULT GetFloatArray(D3DXHANDLE p, FLOAT* f, UINT count) = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};

// Compiles the container text. defines, include and pool must be null.
// On failure *effect is null and *errors (when asked for) holds the
// messages, one per line ("<line>: <message>" for the container, the GLSL
// compiler's text for shaders).
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT length, const void* defines,
                         const void* include, DWORD flags, const void* pool, ID3DXEffect** effect,
                         ID3DXBuffer** errors);
HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, const char* path, const void* defines,
                                  const void* include, DWORD flags, const void* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors);
