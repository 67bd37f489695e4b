// A tile source of the engine's print path: it names the output rectangle
// to produce, hands the engine the source pixels, takes back each finished
// sub-tile and brackets every piece of device work (a print task enters the
// application's render lock there). The print task implements it.
#pragma once

#include <cstdint>

#include "framework/VlxMatrix.h"
#include "platform/win32/BaseTypes.h"
#include "platform/win32/ResultCodes.h"

class NovarConvertPrepareRotatedCallback {
 public:
  virtual ~NovarConvertPrepareRotatedCallback() = default;
  // The rectangle of the output to produce; right and bottom exclusive.
  virtual void GetOutputRect(RECT* rect) = 0;
  // Size of the source image in pixels.
  virtual std::uint32_t GetSourceWidth() = 0;
  virtual std::uint32_t GetSourceHeight() = 0;
  // Called before the first and after the last sub-tile; a negative result
  // stops the rendering.
  virtual HRESULT Begin() { return 0; }
  virtual HRESULT End() { return 0; }
  // Bracket every piece of device work of the engine. When BeginDeviceUse
  // fails, nothing is held and EndDeviceUse is not called.
  virtual HRESULT BeginDeviceUse() { return 0; }
  virtual HRESULT EndDeviceUse() { return 0; }
  // A finished sub-tile: `rect` in output coordinates (right and bottom
  // exclusive), 32-bit pixels B, G, R, A with `pitch` bytes a row. Pass
  // kind 2 RGB, 4 the CMY pass, 5 the K pass (VlxPixelType codes).
  virtual HRESULT PutTile(const RECT& rect, const void* pixels, int pitch, int passKind) {
    (void)rect, (void)pixels, (void)pitch, (void)passKind;
    return 0;
  }
  // Fills `destination` (rows `pitch` bytes apart) with `rect` of the
  // source in the layout of `passKind`; parts outside the source repeat its
  // edge pixels.
  virtual HRESULT ReadSourceRegion(const RECT& rect, void* destination, int pitch, int passKind) = 0;
  // Placement of the source on the output: maps source fractions to
  // output fractions (the engine uses its inverse).
  virtual HRESULT GetTransform(VlxMatrix* transform) = 0;
  // Output pixels per source pixel across (x) and down (y); they differ
  // on a printer whose two resolutions differ.
  virtual HRESULT GetScale(float* scaleX, float* scaleY) = 0;
  // 1 RGB, 2 CMYK.
  virtual int GetColorMode() = 0;
  // Moves a rectangle from sub-tile coordinates into output coordinates.
  virtual void OffsetRect(RECT* rect) { (void)rect; }
  // Told once when a step fails, before the failure is returned.
  virtual void OnAbort() {}
};

// One piece of the engine's device work bracketed by a print source's
// BeginDeviceUse and EndDeviceUse; nothing to bracket without a source.
// The end is called only after a successful begin, so a failed begin (the
// source then holds nothing) never unbalances the source's lock.
class NovarConvertDeviceUse {
 public:
  explicit NovarConvertDeviceUse(NovarConvertPrepareRotatedCallback* print)
      : m_print(print), m_result(print ? print->BeginDeviceUse() : 0) {}
  ~NovarConvertDeviceUse() { End(); }
  NovarConvertDeviceUse(const NovarConvertDeviceUse&) = delete;
  NovarConvertDeviceUse& operator=(const NovarConvertDeviceUse&) = delete;

  // The begin's result: the work must not run when it is negative.
  HRESULT Result() const { return m_result; }
  // Ends the use early; the end's result (0 when there was nothing to end).
  HRESULT End() {
    NovarConvertPrepareRotatedCallback* print = m_print;
    m_print = nullptr;
    return print && SUCCEEDED(m_result) ? print->EndDeviceUse() : 0;
  }

 private:
  NovarConvertPrepareRotatedCallback* m_print;
  HRESULT m_result;
};
