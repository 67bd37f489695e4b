// The single-line text field: typing in insert or overwrite mode, caret
// movement by characters and words, selection with keyboard and mouse,
// copy, cut and paste through the clipboard, an optional numeric input
// filter, a blinking caret and horizontal scrolling that keeps the caret
// in view. Reports 0x601 when Enter is typed and 0x602 whenever the user
// may have changed the text. The text before the last handled message stays
// readable (previousText) for undo steps.
//
// The text is UTF-16 inside (layout and caret positions) and drawn through
// its UTF-8 form with the dialog's font. Nine elements: 0 the inner area
// (and the text's font), 1-8 the border pieces: top-left, top, top-right,
// left, right, bottom-left, bottom, bottom-right.
#pragma once

#include <cstdint>
#include <string>

#include "render/VlxGUIControl.h"
#include "render/VlxGUITextBuffer.h"

// Input filters: which typed characters an edit box takes.
enum VlxGUIEditBoxFilter : int {
  VLX_GUI_EDITBOX_FILTER_NONE = 0,
  VLX_GUI_EDITBOX_FILTER_DIGITS = 1,         // '0'-'9'
  VLX_GUI_EDITBOX_FILTER_SIGNED_NUMBER = 2,  // digits, '-', '.', ','
  VLX_GUI_EDITBOX_FILTER_NUMBER = 3,         // digits, '.', ','
};

class VlxGUIEditBox : public VlxGUIControl {
 public:
  static constexpr std::size_t kPreviousTextSize = 512;

  // Type 6, empty, insert mode, caret shown, no filter.
  explicit VlxGUIEditBox(VlxGUIDialog* dialog);
  ~VlxGUIEditBox() override = default;

  // The border pieces around the inner rectangle (4 pixels in), the text
  // rectangle 5 pixels further in.
  void UpdateRects() override;
  // Frame, selection, text, selected text and the caret.
  void Render(VlxBaseVideoManager* video, float elapsedSeconds) override;
  bool CanHaveFocus() override { return visible && enabled; }
  // Takes the focus and shows the caret at once.
  void OnFocusIn() override;
  // Remembers the text, then (enabled and visible only) keys go to
  // HandleKeyboard and characters are typed; every key message counts as
  // handled.
  bool MsgProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Caret keys, Delete and Insert.
  bool HandleKeyboard(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Click places the caret; dragging selects.
  bool HandleMouse(UINT message, POINT point, WPARAM wParam, LPARAM lParam) override;
  virtual void SetTextColor(std::uint32_t color) { textColor = color; }

  // Replaces the text (UTF-8; null empties it); the caret goes to the end,
  // with `selectAll` the whole text is selected. No event. A text of 65534
  // characters or more is refused and the old one stays.
  void SetText(const char* text, bool selectAll = false);
  // The text as UTF-8; valid until the next call on this edit box.
  const char* GetText();
  // UTF-8 copy into buffer (cut on a character boundary). Returns 0;
  // E_INVALIDARG for a null buffer or size 0.
  HRESULT CopyTextTo(char* buffer, std::size_t size);
  void EmptyText();
  // The text of `count` values, each "%.4f" and separated by blanks.
  void SetFloatList(const float* values, int count);
  // Up to `count` numbers read from the text (blanks between them, each
  // the run of digits, '-', '.' and ',' read as the C library reads a
  // number); stops at the first character that is neither. Returns how
  // many were read.
  int GetFloatList(float* values, int count);
  void SetInputFilter(int filter) { inputFilter = filter; }

  // selection start := caret.
  void CollapseSelection() { selectionStart = caretPosition; }
  // Selects everything, caret at the end.
  void SelectWholeText();
  // Moves the caret (clamped to the text) and scrolls it into view.
  void MoveCaret(int position);
  void RestartCaretBlink();
  // Deletes the selected characters; the caret goes to where they were.
  void EraseSelection();
  // Puts the selected characters on the clipboard. True when they are on
  // it (false without a selection or when the clipboard refuses them).
  bool CopySelection();
  // Replaces the selection with the clipboard's text.
  void PasteText();

  char previousText[kPreviousTextSize] = {};  // UTF-8, at most 511 bytes
  VlxGUITextBuffer buffer;
  int borderWidth = 4;
  int borderHeight = 4;
  int spacingWidth = 5;
  int spacingHeight = 5;
  RECT textRect = {0, 0, 0, 0};
  RECT elementRects[9] = {};
  double blinkPeriod;  // seconds
  double lastBlinkTime;
  bool caretShown = true;
  int caretPosition = 0;
  bool insertMode = true;
  int selectionStart = 0;
  int firstVisible = 0;
  std::uint32_t textColor = 0xFF101010u;
  std::uint32_t selectedTextColor = 0xFFFFFFFFu;
  std::uint32_t selectionBackgroundColor = 0xFF28325Cu;
  std::uint32_t caretColor = 0xFF000000u;
  int inputFilter = VLX_GUI_EDITBOX_FILTER_NONE;
  bool mouseSelecting = false;

 private:
  // The caret position under a point in dialog coordinates; false when the
  // layout cannot tell.
  bool HitPosition(POINT point, int* position);
  // A typed character: filter, replace the selection, insert or overwrite.
  void TypeCharacter(WCHAR unit);
  void Changed();
  void RememberText();

  std::string m_utf8;  // what GetText handed out
};

// UTF-8 to UTF-16 into a buffer of `units` units (cut to fit, terminated);
// false for null pointers or a zero size.
bool VlxGUIAnsiToWide(const char* text, WCHAR* buffer, int units);
// UTF-16 to UTF-8 into a buffer of `size` bytes (cut on a character
// boundary, terminated); false for null pointers or a zero size.
bool VlxGUIWideToAnsi(const WCHAR* text, char* buffer, int size);
