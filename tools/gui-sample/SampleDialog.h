// The sample dialog: one control of every kind of the GUI toolkit, drawn
// with the sample skin. Shared by the sample program and the GUI frame
// benchmark.
#pragma once

#include <string>

#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"
#include "render/VlxVideoManagerDirectGraphics.h"

// The deciphered text of the effect file at `path`; empty when it cannot be
// read or deciphered. The cipher key must be set.
std::string ReadSampleEffect(const std::string& path);

// A dialog with the sample's controls on a manager with the GUI effect,
// ready to draw on `video`'s device; Close (or the destructor) takes it
// down again.
class SampleDialog {
 public:
  SampleDialog() = default;
  SampleDialog(const SampleDialog&) = delete;
  SampleDialog& operator=(const SampleDialog&) = delete;
  ~SampleDialog() { Close(); }

  // Loads `effectText`, draws the skin into a texture and builds the
  // dialog at (20, 20), 600 x 440. False when the effect or the skin
  // cannot be made.
  bool Open(VlxVideoManagerDirectGraphics* video, HWND window, const std::string& effectText);
  void Close();
  VlxGUIDialog& Dialog() { return m_dialog; }

 private:
  VlxGUIManager* m_manager = nullptr;
  VlxGUIDialog m_dialog;
  IDirect3DTexture9* m_skin = nullptr;
};
