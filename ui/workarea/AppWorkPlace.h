// What the application object asks of the 3D work area. The work area
// implements it; the application holds it through it.
#pragma once

#include <cstdint>

#include "model/ConvertInfoHost.h"
#include "platform/win32/BaseTypes.h"

// The model's view of the work area (the surface being edited, which also
// tells the frame whether a surface is being edited) is its base.
class AppWorkPlace : public ConvertInfoWorkPlace {
 public:

  // Nonzero when the work area used the message.
  virtual int MsgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // Nonzero while a mouse action (drag, move, scale) is in progress.
  virtual int IsMouseActionInProgress() = 0;
  // The mouse is ignored while it is over the GUI's top bar.
  virtual void SetIgnoreMouse(int ignore) = 0;
  // 7 NVIDIA stereo glasses, 8 multi-monitor, others per the preview panel.
  virtual std::int32_t GetPreviewMode() const = 0;
  virtual int IsImagesPanelOpen() const = 0;
  // Draws the layers on monitor head `head` inside a begun scene.
  virtual void Render(std::uint32_t head) = 0;
  // The pitch-test sheet; `toFile` 0 draws the preview only.
  virtual HRESULT GeneratePitchTest(int toFile) = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
  // The project file's preview: rendered (S_OK with its size) and kept
  // until FreeProjectPreview; width x height pixels of B, G, R, A.
  virtual HRESULT RenderProjectPreview(std::int32_t* width, std::int32_t* height) = 0;
  virtual const std::uint8_t* GetProjectPreviewPixels() const = 0;
  virtual void FreeProjectPreview() = 0;
};
