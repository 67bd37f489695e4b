// The text of an edit box: a growable block of UTF-16 units holding one
// NUL-terminated line, laid out with script-string analysis so that
// character positions map to pixels (and back) exactly as the font that
// draws the line places its characters, and word stops follow the Unicode
// rules. The layout is rebuilt lazily: any change marks it stale and the
// next position query analyses the text again.
//
// Positions are character (UTF-16 unit) indexes 0..length. The block never
// grows beyond 65535 units, so a text holds at most 65534 characters.
#pragma once

#include "platform/uniscribe/Uniscribe.h"
#include "platform/win32/BaseTypes.h"

struct VlxGUIFontNode;

class VlxGUITextBuffer {
 public:
  static constexpr int kMaxCapacity = 65535;

  // Empty; reserves `initialSize` units when positive.
  explicit VlxGUITextBuffer(int initialSize = 0);
  ~VlxGUITextBuffer();
  VlxGUITextBuffer(const VlxGUITextBuffer&) = delete;
  VlxGUITextBuffer& operator=(const VlxGUITextBuffer&) = delete;

  // Connects the layout to the fonts that draw the text (their advances
  // measure it). Idempotent; always succeeds. Called by every edit box.
  static void LoadUniscribe();
  // Disconnects it again: layouts made afterwards fail until the next
  // LoadUniscribe. Called when the GUI manager goes.
  static void UnloadUniscribe();

  // Grows the block: with n -1 or below twice the capacity to 256 units
  // (empty block) or twice the capacity, else to 2n; at most 65535. The
  // text is kept (a new block is zero-filled). False when the capacity is
  // already 65535 or memory runs out.
  bool Reserve(int n);
  // Analyses the text with the font node's font. E_FAIL without a font
  // node; the analysis failure (E_PENDING while the node has no font yet).
  HRESULT Layout();
  // Inserts one unit at `position`. False for a position outside
  // 0..length, a full text (65534 units) or no memory.
  bool InsertChar(int position, WCHAR unit);
  // Removes the unit at `position`; false outside 0..length - 1.
  bool RemoveChar(int position);
  // Removes `count` units from `position` (clamped to the text); false
  // when there is nothing to remove.
  bool RemoveText(int position, int count);
  // Inserts `count` units of `text` (-1: up to its NUL) at `position`.
  // False for a position outside 0..length, a negative count other than
  // -1, a result of 65535 units or more, or no memory.
  bool InsertText(int position, const WCHAR* text, int count);
  // Replaces the text (NUL-terminated). False, keeping the old text, for a
  // text of 65534 units or more or no memory.
  bool Assign(const WCHAR* text);
  // Empties the text.
  void Clear();

  // x in pixels from the start of the text of position's leading (or
  // trailing) edge. On a failed layout *x is 0 and the failure returned.
  HRESULT PositionToX(int position, bool trailing, int* x);
  // The character under pixel x and whether x is in its trailing half;
  // left of the text (0, false), right of it (length, true). On a failed
  // layout both are 0 and the failure returned.
  HRESULT XToPosition(int x, int* position, bool* trailing);
  // The word stop before / after `position` (a word's start, or the end of
  // the text); `position` itself when the layout is unavailable.
  void PreviousWordStop(int position, int* result);
  void NextWordStop(int position, int* result);

  // The units (never null; empty text without a block) and their count.
  const WCHAR* GetText() const;
  int GetLength() const;
  int GetCapacity() const { return m_capacity; }
  // A writable pointer to unit i (0..length - 1); marks the layout stale.
  WCHAR* GetCharPointer(int i);
  VlxGUIFontNode* GetFontNode() const { return m_fontNode; }
  // A different node makes the layout stale.
  void SetFontNode(VlxGUIFontNode* node);
  // Frees the block and the analysis.
  void Release();

 private:
  // Lays the text out again when it changed. The layout's result.
  HRESULT EnsureLayout();

  WCHAR* m_text = nullptr;
  int m_capacity = 0;
  int m_length = 0;
  VlxGUIFontNode* m_fontNode = nullptr;
  bool m_stale = true;
  SCRIPT_STRING_ANALYSIS m_analysis = nullptr;
  HDC m_layoutDc = nullptr;  // the font context the analysis measured with
};
