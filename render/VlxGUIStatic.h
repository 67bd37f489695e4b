// A text label. It is never under the mouse and never takes the focus.
// Element 0: the text's font and colour.
#pragma once

#include <cstddef>

#include "render/VlxGUIControl.h"

class VlxGUIStatic : public VlxGUIControl {
 public:
  explicit VlxGUIStatic(VlxGUIDialog* dialog);
  // Frees the text.
  ~VlxGUIStatic() override;

  bool ContainsPoint(POINT) override { return false; }
  // Fades the text to the normal (or, disabled, the disabled) colour and
  // draws it over the bounding box. Nothing while hidden or without text.
  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;

  // Replaces the text with a copy (null leaves none). E_OUTOFMEMORY (and
  // no text) when the copy cannot be made; else 0.
  HRESULT SetText(const char* value);
  // Copies the text cut to size - 1 characters (an empty text without
  // one). E_INVALIDARG for a null buffer or size 0.
  HRESULT GetTextCopy(char* buffer, std::size_t size) const;

  char* text = nullptr;  // owned heap copy, or null
};
