/*
 * Keeps a single line of UTF-16 text in a text buffer and edits it through a caret
 * (caretPosition), a selection anchor (selectionStart) and a horizontal scroll index
 * (firstVisible). MsgProc turns WM_CHAR into clipboard commands, Backspace, Enter or typed
 * characters, and passes key messages to HandleKeyboard for caret movement, Insert and Delete.
 * HandleMouse places the caret and drags a selection. Every caret change goes through MoveCaret,
 * which clamps the caret and scrolls it into view; Render repeats that with the current font, then
 * draws the frame, selection, text and blinking caret. Conversions to and from char text use
 * CP_ACP.
 */
#include "render/VlxGUIEditBox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/VlxFrameRequests.h"
#include "framework/VlxTimer.h"
#include "framework/VlxUtf8Cut.h"
#include "platform/d3d9/Direct3D9.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Input.h"
#include "platform/win32/Rect.h"
#include "platform/win32/SystemParameters.h"
#include "platform/win32/WindowMessages.h"
#include "render/VlxGUIDialog.h"
#include "render/VlxGUIManager.h"

namespace {

// Seconds from the frame timer, the same unit as blinkPeriod.
double Now() { return GetFrameTimer().GetTime(); }

// UTF-16 of a UTF-8 text (at most 65535 units plus the terminator).
std::vector<WCHAR> WideOf(const char* text) {
  std::vector<WCHAR> units;
  // Null or empty input still yields a lone terminator, so data() is always a valid empty string.
  if (!text || !*text) return {0};
  // With length -1 the measured count includes the terminator, so the vector ends in 0.
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return {0};
  units.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, text, -1, units.data(), n);
  return units;
}

// Checks one unit at a time, so a minus is accepted anywhere in the text; filters not listed
// accept every unit.
bool Accepts(int filter, WCHAR c) {
  const bool digit = c >= u'0' && c <= u'9';
  switch (filter) {
    case VLX_GUI_EDITBOX_FILTER_DIGITS:
      return digit;
    case VLX_GUI_EDITBOX_FILTER_SIGNED_NUMBER:
      return digit || c == u'-' || c == u'.' || c == u',';
    case VLX_GUI_EDITBOX_FILTER_NUMBER:
      return digit || c == u'.' || c == u',';
    default:
      return true;
  }
}

// UTF-8 of `count` units.
std::string Utf8Of(const WCHAR* units, int count) {
  // The count excludes any terminator, so the result holds no trailing NUL; a failed conversion
  // gives an empty string.
  if (count <= 0) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, units, count, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, units, count, out.data(), n, nullptr, nullptr);
  return out;
}

// GetKeyState sets the sign bit of its result while the key is down.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

VlxGUIEditBox::VlxGUIEditBox(VlxGUIDialog* owner) : VlxGUIControl(owner) {
  type = VLX_GUI_EDITBOX;
  VlxGUITextBuffer::LoadUniscribe();
  buffer.Reserve(1);
  // The system blink time is in milliseconds: 530 gives a period of 0.53 seconds.
  blinkPeriod = GetCaretBlinkTime() * 0.001;
  lastBlinkTime = Now();
}

// Element 0 is the centre, 1 to 3 the top row, 4 and 5 the sides, 6 to 8 the bottom row. With a
// 150-wide box, border 5 and spacing 4, the centre spans 5 to 145 while the text itself uses 9 to
// 141.
void VlxGUIEditBox::UpdateRects() {
  VlxGUIControl::UpdateRects();
  const RECT& b = boundingBox;
  textRect = b;
  InflateRect(&textRect, -borderWidth, -borderHeight);
  const RECT& t = textRect;
  elementRects[0] = t;
  SetRect(&elementRects[1], b.left, b.top, t.left, t.top);
  SetRect(&elementRects[2], t.left, b.top, t.right, t.top);
  SetRect(&elementRects[3], t.right, b.top, b.right, t.top);
  SetRect(&elementRects[4], b.left, t.top, t.left, t.bottom);
  SetRect(&elementRects[5], t.right, t.top, b.right, t.bottom);
  SetRect(&elementRects[6], b.left, t.bottom, t.left, b.bottom);
  SetRect(&elementRects[7], t.left, t.bottom, t.right, b.bottom);
  SetRect(&elementRects[8], t.right, t.bottom, b.right, b.bottom);
  InflateRect(&textRect, -spacingWidth, -spacingHeight);
}

void VlxGUIEditBox::RememberText() {
  // Only the start can fit: convert no more units than there are bytes.
  const int units = std::min(buffer.GetLength(), static_cast<int>(kPreviousTextSize) - 1);
  const std::string start = Utf8Of(buffer.GetText(), units);
  Utf8CopyCut(previousText, sizeof previousText, start.c_str());
}

// The old text is remembered before it is replaced. The caret goes to the end; selectAll anchors
// the selection at 0, so everything is selected.
void VlxGUIEditBox::SetText(const char* text, bool selectAll) {
  RememberText();
  buffer.Assign(WideOf(text).data());
  firstVisible = 0;
  MoveCaret(buffer.GetLength());
  selectionStart = selectAll ? 0 : caretPosition;
}

const char* VlxGUIEditBox::GetText() {
  // The pointer stays valid only until the next GetText call rebuilds m_utf8.
  m_utf8 = Utf8Of(buffer.GetText(), buffer.GetLength());
  return m_utf8.c_str();
}

HRESULT VlxGUIEditBox::CopyTextTo(char* destination, std::size_t size) {
  if (!destination || size == 0) return E_INVALIDARG;
  Utf8CopyCut(destination, size, GetText());
  return 0;
}

void VlxGUIEditBox::EmptyText() {
  buffer.Clear();
  firstVisible = 0;
  caretPosition = 0;
  selectionStart = 0;
}

// Values are written as "%.4f " and joined, for example {1, 2.5} gives "1.0000 2.5000" once the
// final character is dropped. The text is capped at 511 characters before that.
void VlxGUIEditBox::SetFloatList(const float* values, int count) {
  if (!values) return;
  std::string text;
  for (int i = 0; i < count; ++i) {
    char scratch[64];
    std::snprintf(scratch, sizeof scratch, "%.4f ", static_cast<double>(values[i]));
    text += scratch;
  }
  text.resize(std::min<std::size_t>(text.size(), 511));
  if (count > 0 && !text.empty()) text.pop_back();
  SetText(text.c_str(), false);
}

// Reads up to count space-separated tokens made of digits, '-', '.' and ','. A token longer than
// 59 characters is shortened before strtof. "1.5 -2" fills 1.5 and -2 and returns 2. An empty text
// returns 0.
int VlxGUIEditBox::GetFloatList(float* values, int count) {
  if (!values) return 0;
  const WCHAR* p = buffer.GetText();
  int read = 0;
  while (read < count) {
    while (*p == u' ') ++p;
    if (*p == 0) break;
    char number[60];
    int n = 0;
    for (; *p == u',' || *p == u'-' || *p == u'.' || (*p >= u'0' && *p <= u'9'); ++p)
      if (n < 59) number[n++] = static_cast<char>(*p);
    // Anything else ends the list: no number can be read from it.
    if (n == 0) break;
    number[n] = 0;
    values[read++] = std::strtof(number, nullptr);
  }
  return read;
}

void VlxGUIEditBox::SelectWholeText() {
  selectionStart = 0;
  MoveCaret(buffer.GetLength());
}

// The clamp keeps the caret and firstVisible within the text. Scrolling happens only when the
// caret leaves the view: left of the first shown character it becomes the first, and past the
// right edge the view moves just far enough.
void VlxGUIEditBox::MoveCaret(int position) {
  caretPosition = std::max(0, std::min(position, buffer.GetLength()));
  firstVisible = std::max(0, std::min(firstVisible, buffer.GetLength()));
  int x0 = 0, xLeading = 0, xTrailing = 0;
  buffer.PositionToX(firstVisible, false, &x0);
  buffer.PositionToX(caretPosition, false, &xLeading);
  if (caretPosition == buffer.GetLength()) {
    xTrailing = xLeading;
  } else {
    buffer.PositionToX(caretPosition, true, &xTrailing);
  }
  const int width = textRect.right - textRect.left;
  if (xLeading < x0) {
    firstVisible = caretPosition;
  } else if (xTrailing > x0 + width) {
    // The new left edge lets the caret's character end at the right edge;
    // the first character that starts at or after it is the first shown.
    const int xNew = xTrailing - width;
    // Example: width 100 and a trailing edge at 130 give xNew 30. If the character there starts at
    // 24, it would be cut off, so q advances one.
    int q = 0;
    bool trailing = false;
    buffer.XToPosition(xNew, &q, &trailing);
    int xq = 0;
    buffer.PositionToX(q, false, &xq);
    if (xq < xNew) ++q;
    firstVisible = std::min(q, buffer.GetLength());
  }
}

// The caret shows at once after any edit or move instead of waiting out the current blink phase.
void VlxGUIEditBox::RestartCaretBlink() {
  caretShown = true;
  lastBlinkTime = Now();
}

// With no selection nothing is removed and only the caret clamp applies. Otherwise the caret lands
// on the lower end and the range is deleted.
void VlxGUIEditBox::EraseSelection() {
  const int lo = std::min(caretPosition, selectionStart);
  const int hi = std::max(caretPosition, selectionStart);
  MoveCaret(lo);
  selectionStart = caretPosition;
  if (hi > lo) buffer.RemoveText(lo, hi - lo);
}

// Returns false with no selection, when the clipboard cannot be opened, or when the block cannot
// be made or handed over. Ctrl+X relies on that result.
bool VlxGUIEditBox::CopySelection() {
  if (caretPosition == selectionStart) return false;
  // The GUI window owns what we put there: a clipboard opened without an
  // owner refuses data.
  if (!OpenClipboard(VlxGUIManager::GetWindow())) return false;
  EmptyClipboard();
  // Both ends are clamped to the text length, so the copy never reads past the buffer.
  const int lo = std::max(0, std::min({caretPosition, selectionStart, buffer.GetLength()}));
  const int hi = std::min(std::max(caretPosition, selectionStart), buffer.GetLength());
  bool copied = false;
  // One extra unit for the terminator that CF_UNICODETEXT needs.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(hi - lo + 1) * sizeof(WCHAR));
  if (block) {
    auto* units = static_cast<WCHAR*>(GlobalLock(block));
    std::memcpy(units, buffer.GetText() + lo, static_cast<std::size_t>(hi - lo) * sizeof(WCHAR));
    units[hi - lo] = 0;
    GlobalUnlock(block);
    copied = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    // Handed over, the block is the clipboard's; refused, it is still ours.
    if (!copied) GlobalFree(block);
  }
  CloseClipboard();
  return copied;
}

void VlxGUIEditBox::PasteText() {
  // The selection goes even when the clipboard cannot be opened or holds no text.
  EraseSelection();
  if (OpenClipboard(VlxGUIManager::GetWindow())) {
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (const auto* units = static_cast<const WCHAR*>(data ? GlobalLock(data) : nullptr)) {
      // Never read past the block, terminated or not.
      const std::size_t limit = GlobalSize(data) / sizeof(WCHAR);
      std::size_t n = 0;
      while (n < limit && units[n] != 0) ++n;
      // Text longer than the buffer's capacity, or refused by InsertText, is dropped whole and the
      // caret stays put.
      if (n <= static_cast<std::size_t>(VlxGUITextBuffer::kMaxCapacity) &&
          buffer.InsertText(caretPosition, units, static_cast<int>(n)))
        MoveCaret(caretPosition + static_cast<int>(n));
      GlobalUnlock(data);
    }
    CloseClipboard();
  }
  selectionStart = caretPosition;
}

void VlxGUIEditBox::Changed() {
  // Nothing is reported when the box has no dialog.
  if (dialog) dialog->SendEvent(VLX_GUI_EVENT_EDITBOX_CHANGE, true, this);
}

void VlxGUIEditBox::TypeCharacter(WCHAR unit) {
  // A rejected unit returns before the selection is touched, so a typed letter in a digits box
  // keeps the selection.
  if (!Accepts(inputFilter, unit)) return;
  if (caretPosition != selectionStart) EraseSelection();
  bool stored;
  // Overwrite mode replaces the unit under the caret. At the end of the text there is nothing to
  // replace, so the unit is appended.
  if (!insertMode && caretPosition < buffer.GetLength()) {
    *buffer.GetCharPointer(caretPosition) = unit;
    stored = true;
  } else {
    stored = buffer.InsertChar(caretPosition, unit);
  }
  if (stored) {
    MoveCaret(caretPosition + 1);
    selectionStart = caretPosition;
  }
  // The change is reported even when InsertChar refused the unit.
  RestartCaretBlink();
  Changed();
}

bool VlxGUIEditBox::MsgProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Runs for every message, before the enabled and visible checks.
  RememberText();
  if (!enabled || !visible) return false;
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Key messages count as taken here whatever HandleKeyboard returns.
      HandleKeyboard(message, wParam, lParam);
      return true;
    case WM_CHAR:
      break;
    default:
      return false;
  }
  // Our WM_CHAR carries one UTF-16 unit.
  const WCHAR unit = static_cast<WCHAR>(wParam & 0xFFFF);
  switch (unit) {
    case 1:  // Ctrl+A
      // An existing selection is left as it is.
      if (caretPosition == selectionStart) {
        selectionStart = 0;
        MoveCaret(buffer.GetLength());
      }
      return true;
    case 3:  // Ctrl+C
      CopySelection();
      return true;
    case 24:  // Ctrl+X: the text goes only once it is safe on the clipboard
      if (caretPosition != selectionStart && !CopySelection()) return true;
      EraseSelection();
      Changed();
      return true;
    case 22:  // Ctrl+V
      PasteText();
      Changed();
      return true;
    case 8:  // Backspace
      if (caretPosition != selectionStart) {
        EraseSelection();
        Changed();
      } else if (caretPosition > 0) {
        // The caret steps back first, so the unit removed is the one before the old caret.
        MoveCaret(caretPosition - 1);
        selectionStart = caretPosition;
        buffer.RemoveChar(caretPosition);
        Changed();
      }
      RestartCaretBlink();
      return true;
    case 13:  // Enter
      // Only reports the text; nothing in the buffer changes.
      if (dialog) dialog->SendEvent(VLX_GUI_EVENT_EDITBOX_STRING, true, this);
      return true;
    default:
      break;
  }
  // Other control characters are commands we do not have (Escape, Tab).
  // NUL, the last two C0 codes and DEL are no text either: a NUL would cut
  // the text short.
  if (unit < 32 || unit == 127) return true;
  TypeCharacter(unit);
  return true;
}

bool VlxGUIEditBox::HandleKeyboard(UINT message, WPARAM wParam, LPARAM) {
  // Only key-down acts; key-up and everything in a hidden or disabled box are not taken.
  if (!enabled || !visible || message != WM_KEYDOWN) return false;
  const bool shift = KeyDown(VK_SHIFT);
  const bool control = KeyDown(VK_CONTROL);
  switch (wParam) {
    // Returned untaken so the dialog can still use them.
    case VK_TAB:
    case VK_ESCAPE:
      return false;
    case VK_UP:
    case VK_DOWN:
      return true;
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT: {
      if (wParam == VK_HOME) {
        MoveCaret(0);
      } else if (wParam == VK_END) {
        MoveCaret(buffer.GetLength());
      } else if (wParam == VK_LEFT) {
        if (control) {
          int stop = caretPosition;
          buffer.PreviousWordStop(caretPosition, &stop);
          MoveCaret(stop);
        } else if (caretPosition > 0) {
          MoveCaret(caretPosition - 1);
        }
      } else if (control) {
        int stop = caretPosition;
        buffer.NextWordStop(caretPosition, &stop);
        MoveCaret(stop);
      } else if (caretPosition < buffer.GetLength()) {
        MoveCaret(caretPosition + 1);
      }
      // Shift keeps the anchor, so the move grows or shrinks the selection; without it the
      // selection collapses at the caret.
      if (!shift) selectionStart = caretPosition;
      RestartCaretBlink();
      return true;
    }
    case VK_INSERT:
      if (control) {
        CopySelection();
      } else if (shift) {
        // A paste is a change whichever key made it.
        PasteText();
        Changed();
      } else {
        insertMode = !insertMode;
      }
      // Every Insert branch, including copy and paste, reports the key as not taken.
      return false;
    case VK_DELETE:
      if (caretPosition != selectionStart) {
        EraseSelection();
        Changed();
      } else if (buffer.RemoveChar(caretPosition)) {
        Changed();
      }
      RestartCaretBlink();
      return true;
    default:
      return true;
  }
}

// The point is turned into a buffer x by adding the scroll offset. With textRect.left 10, x0 40
// and point.x 25 it tests x 55. A hit on a character's trailing half places the caret after it.
bool VlxGUIEditBox::HitPosition(POINT point, int* position) {
  int x0 = 0;
  buffer.PositionToX(firstVisible, false, &x0);
  int q = 0;
  bool trailing = false;
  if (FAILED(buffer.XToPosition(point.x - textRect.left + x0, &q, &trailing))) return false;
  *position = trailing && q < buffer.GetLength() ? q + 1 : q;
  return true;
}

bool VlxGUIEditBox::HandleMouse(UINT message, POINT point, WPARAM, LPARAM) {
  if (!enabled || !visible) return false;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Focus is requested before the containment check, so a press outside the box still gives it
      // the focus.
      if (!hasFocus && dialog) dialog->RequestFocus(this);
      if (!ContainsPoint(point)) return false;
      mouseSelecting = true;
      // Capture keeps moves arriving while the drag leaves the window, so the selection can
      // follow.
      SetCapture(VlxGUIManager::GetWindow());
      int position = 0;
      if (HitPosition(point, &position)) {
        MoveCaret(position);
        selectionStart = caretPosition;
        RestartCaretBlink();
      }
      return true;
    }
    case WM_MOUSEMOVE:
      if (mouseSelecting) {
        int position = 0;
        // Only the caret moves; the anchor stays where the press set it, which makes the drag
        // select.
        if (HitPosition(point, &position)) MoveCaret(position);
      }
      return false;
    case WM_LBUTTONUP:
      ReleaseCapture();
      mouseSelecting = false;
      return false;
    default:
      return false;
  }
}

void VlxGUIEditBox::OnFocusIn() {
  VlxGUIControl::OnFocusIn();
  RestartCaretBlink();
}

void VlxGUIEditBox::Render(VlxBaseVideoManager*, float elapsedSeconds) {
  if (!visible || !dialog) return;
  VlxGUIElement* inner = GetElement(0);
  if (inner) {
    // Scroll with the font that draws the text now.
    buffer.SetFontNode(dialog->GetFont(inner->fontIndex));
    // Re-scrolls with the metrics of the font now in use.
    MoveCaret(caretPosition);
  }
  for (std::uint32_t i = 0; i < 9; ++i) {
    VlxGUIElement* e = GetElement(i);
    if (!e) continue;
    // Only the centre element fades to the disabled colour; the border always uses the normal one.
    e->textureColor.Blend(i == 0 && !enabled ? VLX_GUI_STATE_DISABLED : VLX_GUI_STATE_NORMAL, elapsedSeconds, 0.7f);
    dialog->DrawSprite(e, &elementRects[i]);
  }
  if (!inner) return;

  int x0 = 0, xCaret = 0, xSelection = 0;
  buffer.PositionToX(firstVisible, false, &x0);
  buffer.PositionToX(caretPosition, false, &xCaret);
  const bool selection = caretPosition != selectionStart;
  if (selection) {
    buffer.PositionToX(selectionStart, false, &xSelection);
  } else {
    xSelection = xCaret;
  }

  // A box lower than a text line and its spacing would show a sliver of
  // the text: the line keeps its font's height, centred in the box.
  RECT line = textRect;
  if (VlxGUIFontNode* font = dialog->GetFont(inner->fontIndex)) {
    const int need = std::abs(font->height);
    if (line.bottom - line.top < need) {
      // Example: a box from 0 to 30 with a 24-pixel font puts the line at 3 to 27. A box from 0 to
      // 20 clamps it to 0 to 20.
      line.top = std::max(boundingBox.top, (boundingBox.top + boundingBox.bottom - need) / 2);
      line.bottom = std::min(boundingBox.bottom, line.top + need);
    }
  }

  RECT selectionRect = {0, 0, 0, 0};
  if (selection) {
    SetRect(&selectionRect, std::min(xCaret, xSelection), line.top, std::max(xCaret, xSelection), line.bottom);
    // The selection is measured in buffer x, shifted into the box by the scroll offset, then
    // clipped to the line.
    OffsetRect(&selectionRect, textRect.left - x0, 0);
    IntersectRect(&selectionRect, &line, &selectionRect);
    IDirect3DDevice9* device = dialog->manager ? dialog->manager->GetDevice() : nullptr;
    if (device) device->SetRenderState(D3DRS_ZENABLE, FALSE);
    dialog->DrawSolidRect(&selectionRect, selectionBackgroundColor);
    if (device) device->SetRenderState(D3DRS_ZENABLE, TRUE);
  }

  const int length = buffer.GetLength();
  // The text colour is written into the element's current font colour before drawing.
  VlxGUIColorToFloats(textColor, inner->fontColor.current);
  const std::string shown = Utf8Of(buffer.GetText() + firstVisible, length - firstVisible);
  dialog->DrawText(shown.c_str(), inner, &line, false, -1);

  if (selection) {
    VlxGUIColorToFloats(selectedTextColor, inner->fontColor.current);
    // The redraw starts no earlier than the first visible unit, matching the text drawn above.
    const int from = std::max(firstVisible, std::min(caretPosition, selectionStart));
    const int count = std::max(caretPosition, selectionStart) - from;
    // A selection wholly left of the visible text has nothing to redraw.
    if (count > 0 && !IsRectEmpty(&selectionRect)) {
      const std::string selected = Utf8Of(buffer.GetText() + from, count);
      dialog->DrawText(selected.c_str(), inner, &selectionRect, false, -1);
    }
  }

  const double now = Now();
  // Toggles once per elapsed period, whatever the frame rate.
  if (now - lastBlinkTime >= blinkPeriod) {
    caretShown = !caretShown;
    lastBlinkTime = now;
  }
  // A focused box asks for a frame at the next toggle, so the caret keeps blinking without other
  // redraws.
  if (hasFocus) VlxRequestFrameAt(lastBlinkTime + blinkPeriod);
  if (hasFocus && caretShown) {
    const int x = textRect.left + xCaret - x0;
    RECT caret = {x - 1, line.top, x + 1, line.bottom};
    // In overwrite mode the caret widens to cover the character it would replace.
    if (!insertMode) {
      int xEnd = 0;
      buffer.PositionToX(caretPosition, true, &xEnd);
      caret.right = textRect.left + xEnd - x0;
    }
    dialog->DrawSolidRect(&caret, caretColor);
  }
}

bool VlxGUIAnsiToWide(const char* text, WCHAR* destination, int units) {
  if (!text || !destination || units <= 0) return false;
  const std::vector<WCHAR> wide = WideOf(text);
  // units is the destination capacity including the terminator: 4 units keep at most 3 characters.
  int n = std::min(static_cast<int>(wide.size()) - 1, units - 1);
  // A cut must not keep half of a surrogate pair.
  if (n > 0 && n < static_cast<int>(wide.size()) - 1 && wide[static_cast<std::size_t>(n - 1)] >= 0xD800 &&
      wide[static_cast<std::size_t>(n - 1)] <= 0xDBFF)
    --n;
  std::memcpy(destination, wide.data(), sizeof(WCHAR) * static_cast<std::size_t>(n));
  destination[n] = 0;
  return true;
}

bool VlxGUIWideToAnsi(const WCHAR* text, char* destination, int size) {
  if (!text || !destination || size <= 0) return false;
  int n = 0;
  while (text[n] != 0) ++n;
  // The text is measured to its terminator, converted, then cut to fit size bytes.
  Utf8CopyCut(destination, static_cast<std::size_t>(size), Utf8Of(text, n).c_str());
  return true;
}
