/*
 * Stores an edit line as a growable, zero-filled block of UTF-16 units and lays it out with
 * script-string analysis whose widths come from the D3DX font's advances. Every edit sets m_stale;
 * PositionToX, XToPosition and the word-stop searches call EnsureLayout, which analyses again when
 * the text is stale or the font's DC has changed. The measuring hook is installed by
 * LoadUniscribe, which the constructor calls, and Release frees the block together with the
 * analysis.
 */
#include "render/VlxGUITextBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/d3dx9/D3dxFont.h"
#include "render/VlxGUIManager.h"

namespace {

// Returned by GetText when there is no block, and used by Assign for a null text.
const WCHAR kEmpty[1] = {0};

// The pen positions of the D3DX font behind dc: DrawTextA places each
// character by its advance, so the running sum is where each one ends.
BOOL MeasureWithD3dxFont(HDC dc, const WCHAR* text, int count, int* positions) {
  if (!D3dxFontGetAdvances(dc, text, count, positions)) return FALSE;
  int pen = 0;
  // Turns advances into a running sum: advances 5, 6 and 7 become pen positions 5, 11 and 18.
  for (int i = 0; i < count; ++i) positions[i] = pen += positions[i];
  return TRUE;
}

// A null node or a node without a font gives a null DC.
HDC FontDc(VlxGUIFontNode* node) { return node && node->font ? node->font->GetDC() : nullptr; }

}  // namespace

VlxGUITextBuffer::VlxGUITextBuffer(int initialSize) {
  LoadUniscribe();
  if (initialSize > 0) Reserve(initialSize);
}

VlxGUITextBuffer::~VlxGUITextBuffer() { Release(); }

void VlxGUITextBuffer::LoadUniscribe() { ScriptSetTextMeasure(&MeasureWithD3dxFont); }

void VlxGUITextBuffer::UnloadUniscribe() { ScriptSetTextMeasure(nullptr); }

void VlxGUITextBuffer::Release() {
  if (m_analysis) ScriptStringFree(&m_analysis);
  delete[] m_text;
  m_text = nullptr;
  m_capacity = 0;
  m_length = 0;
  // A released buffer must be analysed again before any position query.
  m_stale = true;
}

const WCHAR* VlxGUITextBuffer::GetText() const { return m_text ? m_text : kEmpty; }

int VlxGUITextBuffer::GetLength() const { return m_length; }

WCHAR* VlxGUITextBuffer::GetCharPointer(int i) {
  if (i < 0 || i >= m_length) return nullptr;
  // The caller may write through the pointer, so the layout can no longer be trusted.
  m_stale = true;
  return m_text + i;
}

void VlxGUITextBuffer::SetFontNode(VlxGUIFontNode* node) {
  if (node != m_fontNode) m_stale = true;
  m_fontNode = node;
}

bool VlxGUITextBuffer::Reserve(int n) {
  if (m_capacity >= kMaxCapacity) return false;
  int capacity;
  // Examples from capacity 256: n 300 gives 512 (a doubling), n 1000 gives 2000, and n above 32767
  // gives 65535; an empty block with n -1 starts at 256.
  if (n == -1 || n < 2 * m_capacity) {
    capacity = m_capacity == 0 ? 256 : std::min(2 * m_capacity, kMaxCapacity);
  } else {
    capacity = n > kMaxCapacity / 2 ? kMaxCapacity : 2 * n;
  }
  WCHAR* block = new (std::nothrow) WCHAR[static_cast<std::size_t>(capacity)];
  if (!block) return false;
  // The new block is zeroed and the whole old block copied in, so the text stays terminated and
  // the units past it stay zero.
  std::memset(block, 0, sizeof(WCHAR) * static_cast<std::size_t>(capacity));
  if (m_text) std::memcpy(block, m_text, sizeof(WCHAR) * static_cast<std::size_t>(m_capacity));
  delete[] m_text;
  m_text = block;
  m_capacity = capacity;
  return true;
}

bool VlxGUITextBuffer::InsertChar(int position, WCHAR unit) {
  // At 65534 units no insert is possible, because one unit of the 65535-unit block is kept for the
  // terminator.
  if (position < 0 || position > m_length || m_length >= kMaxCapacity - 1) return false;
  // The grown block must hold the new unit as well as the terminator.
  if (m_length + 1 >= m_capacity && !Reserve(-1)) return false;
  // The tail moves up by one, terminator included.
  std::memmove(m_text + position + 1, m_text + position, sizeof(WCHAR) * static_cast<std::size_t>(m_length - position + 1));
  m_text[position] = unit;
  ++m_length;
  m_stale = true;
  return true;
}

bool VlxGUITextBuffer::RemoveChar(int position) { return RemoveText(position, 1); }

bool VlxGUITextBuffer::RemoveText(int position, int count) {
  if (position < 0 || position >= m_length || count <= 0) return false;
  // Length 5, position 3, count 10 removes just 2 units.
  count = std::min(count, m_length - position);
  // The + 1 moves the terminator down along with the tail.
  std::memmove(m_text + position, m_text + position + count,
               sizeof(WCHAR) * static_cast<std::size_t>(m_length - position - count + 1));
  m_length -= count;
  m_stale = true;
  return true;
}

bool VlxGUITextBuffer::InsertText(int position, const WCHAR* text, int count) {
  if (position < 0 || position > m_length || !text || count < -1) return false;
  if (count == -1) {
    count = 0;
    while (count < kMaxCapacity && text[count] != 0) ++count;
  }
  if (m_length + count >= kMaxCapacity) return false;
  // Reserve(n) doubles the block when n is below twice the capacity, which is always at least n +
  // 1 units, else gives 2n or 65535, so the text and its terminator fit.
  if (m_length + count >= m_capacity && !Reserve(m_length + count + 1)) return false;
  std::memmove(m_text + position + count, m_text + position,
               sizeof(WCHAR) * static_cast<std::size_t>(m_length - position + 1));
  std::memcpy(m_text + position, text, sizeof(WCHAR) * static_cast<std::size_t>(count));
  m_length += count;
  m_stale = true;
  return true;
}

bool VlxGUITextBuffer::Assign(const WCHAR* text) {
  if (!text) text = kEmpty;
  int length = 0;
  while (length < kMaxCapacity && text[length] != 0) ++length;
  if (length >= kMaxCapacity - 1) return false;
  // A failed doubling returns false with the old block and text unchanged.
  while (m_capacity < length + 1) {
    if (!Reserve(-1)) return false;
  }
  std::memcpy(m_text, text, sizeof(WCHAR) * static_cast<std::size_t>(length + 1));
  m_length = length;
  m_stale = true;
  return true;
}

void VlxGUITextBuffer::Clear() {
  // The block is kept; only the terminator is written.
  if (m_text) m_text[0] = 0;
  m_length = 0;
  m_stale = true;
}

HRESULT VlxGUITextBuffer::Layout() {
  if (m_analysis) ScriptStringFree(&m_analysis);
  SCRIPT_CONTROL control{};
  SCRIPT_STATE state{};
  // Fills the control and state with the user's digit-substitution settings.
  ScriptApplyDigitSubstitution(nullptr, &control, &state);
  // The old analysis is already freed here, and the text stays stale so the next query tries
  // again.
  if (!m_fontNode) return E_FAIL;
  m_layoutDc = FontDc(m_fontNode);
  // Analyses the terminator too (m_length + 1 units) with a glyph buffer of m_length * 3 / 2 + 16,
  // for example 31 for ten units.
  const HRESULT hr = ScriptStringAnalyse(m_layoutDc, GetText(), m_length + 1, m_length * 3 / 2 + 16, -1,
                                         SSA_LINK | SSA_GLYPHS | SSA_BREAK | SSA_FALLBACK, 0, &control, &state,
                                         nullptr, nullptr, nullptr, &m_analysis);
  // Only a successful analysis clears m_stale, so a failed one is retried on the next query.
  if (SUCCEEDED(hr)) m_stale = false;
  return hr;
}

HRESULT VlxGUITextBuffer::EnsureLayout() {
  // The font behind the node may have been made again (a new device).
  if (!m_stale && FontDc(m_fontNode) != m_layoutDc) m_stale = true;
  return m_stale ? Layout() : S_OK;
}

HRESULT VlxGUITextBuffer::PositionToX(int position, bool trailing, int* x) {
  *x = 0;
  if (HRESULT hr = EnsureLayout(); FAILED(hr)) return hr;
  return ScriptStringCPtoX(m_analysis, position, trailing ? TRUE : FALSE, x);
}

HRESULT VlxGUITextBuffer::XToPosition(int x, int* position, bool* trailing) {
  *position = 0;
  *trailing = false;
  if (HRESULT hr = EnsureLayout(); FAILED(hr)) return hr;
  int cp = 0, isTrailing = 0;
  const HRESULT hr = ScriptStringXtoCP(m_analysis, x, &cp, &isTrailing);
  if (FAILED(hr)) return hr;
  // A point left of the text maps to (0, false); one past its end maps to (length, true).
  if (cp == -1 && isTrailing) {
    cp = 0;
    isTrailing = 0;
  } else if (cp > m_length && !isTrailing) {
    cp = m_length;
    isTrailing = 1;
  }
  *position = cp;
  *trailing = isTrailing != 0;
  return S_OK;
}

void VlxGUITextBuffer::PreviousWordStop(int position, int* result) {
  *result = position;
  if (FAILED(EnsureLayout())) return;
  const SCRIPT_LOGATTR* attributes = ScriptString_pLogAttr(m_analysis);
  const int* countPointer = ScriptString_pcOutChars(m_analysis);
  if (!attributes || !countPointer) return;
  const int count = *countPointer;
  // Scans back from position - 1 and stops at a word stop or at a non-space after a space; for "ab
  // cd" and position 5 it stops at 3, and no stop gives 0.
  for (int i = std::min(position - 1, count - 1); i >= 1; --i) {
    if (attributes[i].fWordStop || (!attributes[i].fWhiteSpace && attributes[i - 1].fWhiteSpace)) {
      *result = i;
      return;
    }
  }
  *result = 0;
}

void VlxGUITextBuffer::NextWordStop(int position, int* result) {
  *result = position;
  if (FAILED(EnsureLayout())) return;
  const SCRIPT_LOGATTR* attributes = ScriptString_pLogAttr(m_analysis);
  const int* countPointer = ScriptString_pcOutChars(m_analysis);
  if (!attributes || !countPointer) return;
  const int count = *countPointer;
  // Scans forward from position + 1 and stops at a word stop or just after a space that precedes a
  // non-space; with no stop the result is the last analysed position, count - 1.
  for (int i = std::max(0, std::min(position + 1, count)); i < count - 1; ++i) {
    if (attributes[i].fWordStop) {
      *result = i;
      return;
    }
    if (attributes[i].fWhiteSpace && !attributes[i + 1].fWhiteSpace) {
      *result = i + 1;
      return;
    }
  }
  *result = count - 1;
}
