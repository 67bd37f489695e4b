/*
 * Keeps a label's text as a heap copy owned by the control and draws it through the dialog, fading
 * the font colour towards the normal or the disabled state each frame. SetText replaces the copy,
 * GetTextCopy hands out a bounded copy, and the destructor frees it.
 */
#include "render/VlxGUIStatic.h"

#include <cstdlib>
#include <cstring>

#include "platform/win32/ResultCodes.h"
#include "render/VlxGUIDialog.h"

VlxGUIStatic::VlxGUIStatic(VlxGUIDialog* owner) : VlxGUIControl(owner) { type = VLX_GUI_STATIC; }

VlxGUIStatic::~VlxGUIStatic() { std::free(text); }

HRESULT VlxGUIStatic::SetText(const char* value) {
  // The old copy is freed and the pointer nulled first, so a failed allocation leaves no text
  // instead of a freed pointer.
  std::free(text);
  text = nullptr;
  if (!value) return 0;
  const std::size_t n = std::strlen(value);
  // Room to spare so that small edits of the text need no new block.
  text = static_cast<char*>(std::malloc(n + 33));
  if (!text) return E_OUTOFMEMORY;
  std::memcpy(text, value, n + 1);
  return 0;
}

HRESULT VlxGUIStatic::GetTextCopy(char* buffer, std::size_t size) const {
  if (!buffer || size == 0) return E_INVALIDARG;
  const char* source = text ? text : "";
  // Copies at most size - 1 units, so "hello" into a buffer of size 4 gives "hel" and the
  // terminator.
  const std::size_t n = strnlen(source, size - 1);
  std::memcpy(buffer, source, n);
  buffer[n] = '\0';
  return 0;
}

void VlxGUIStatic::Render(VlxBaseVideoManager*, float elapsedSeconds) {
  // A null text draws nothing, and the colour does not fade until there is text.
  if (!visible || !dialog || !text) return;
  VlxGUIElement* e = GetElement(0);
  if (!e) return;
  e->fontColor.Blend(enabled ? VLX_GUI_STATE_NORMAL : VLX_GUI_STATE_DISABLED, elapsedSeconds, 0.7f);
  dialog->DrawText(text, e, &boundingBox, false, -1);
}
