/*
 * Implements script-string analysis as a heap record returned through SCRIPT_STRING_ANALYSIS. With
 * SSA_GLYPHS, ScriptStringAnalyse fills the record with pixel positions from the process-wide
 * measuring function. With SSA_BREAK, it adds per-unit attributes from ICU's character, word and
 * line break iterators. The query functions check the record's measured or broken flag before
 * using the matching vector, so an analysis made without a flag answers E_INVALIDARG or null for
 * that part. Each record lives until ScriptStringFree.
 */
#include "platform/uniscribe/Uniscribe.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <atomic>
#include <new>
#include <vector>

// count is the number of UTF-16 units analysed. positions holds count entries when measured is
// set, and attributes holds count entries when broken is set.
struct ScriptStringAnalysisRecord {
  int count = 0;
  bool measured = false;
  bool broken = false;
  std::vector<int> positions;  // pen x after each unit
  std::vector<SCRIPT_LOGATTR> attributes;
};

namespace {

// Atomic, so a function installed by ScriptSetTextMeasure is read whole by analyses on other
// threads.
std::atomic<SCRIPT_TEXT_MEASURE> g_measure{nullptr};

// SSA_FALLBACK and SSA_LINK are accepted but change nothing; every other flag makes the analysis
// fail.
constexpr DWORD kSupportedFlags = SSA_GLYPHS | SSA_BREAK | SSA_FALLBACK | SSA_LINK;

// Marks each position where an ICU iterator of `type` finds a boundary.
// False when ICU cannot build the iterator.
bool Boundaries(UBreakIteratorType type, const WCHAR* text, int count, std::vector<bool>* at,
                std::vector<int>* status) {
  UErrorCode error = U_ZERO_ERROR;
  UBreakIterator* it = ubrk_open(type, "", reinterpret_cast<const UChar*>(text), count, &error);
  if (U_FAILURE(error) || it == nullptr) return false;
  // count + 1 entries, because ICU also reports the boundary at the end of the text, at index
  // count.
  at->assign(static_cast<std::size_t>(count) + 1, false);
  if (status) status->assign(static_cast<std::size_t>(count) + 1, 0);
  for (int32_t b = ubrk_first(it); b != UBRK_DONE; b = ubrk_next(it)) {
    (*at)[static_cast<std::size_t>(b)] = true;
    // The rule status of a boundary describes the segment that ends there.
    if (status) (*status)[static_cast<std::size_t>(b)] = ubrk_getRuleStatus(it);
  }
  ubrk_close(it);
  return true;
}

bool IsWhiteSpace(const WCHAR* text, int count, int i) {
  UChar32 c;
  int32_t k = i;
  // U16_NEXT reads a whole surrogate pair starting at i, so white space is tested on the code
  // point, not on a lone unit.
  U16_NEXT(text, k, count, c);
  return u_isUWhiteSpace(c) != 0;
}

// Fails when any of the three ICU iterators cannot be opened; the caller then reports E_FAIL.
bool FillAttributes(const WCHAR* text, int count, std::vector<SCRIPT_LOGATTR>* out) {
  std::vector<bool> chars, words, lines;
  if (!Boundaries(UBRK_CHARACTER, text, count, &chars, nullptr) ||
      !Boundaries(UBRK_WORD, text, count, &words, nullptr) || !Boundaries(UBRK_LINE, text, count, &lines, nullptr))
    return false;
  out->assign(static_cast<std::size_t>(count), SCRIPT_LOGATTR{});
  for (int i = 0; i < count; ++i) {
    SCRIPT_LOGATTR& a = (*out)[static_cast<std::size_t>(i)];
    // The second unit of a valid pair gets no white space, word stop or invalid flag. Its
    // character stop comes from ICU, which puts no boundary inside a pair.
    const bool lowSurrogate = U16_IS_TRAIL(text[i]) && i > 0 && U16_IS_LEAD(text[i - 1]);
    a.fWhiteSpace = !lowSurrogate && IsWhiteSpace(text, count, i);
    a.fCharStop = chars[static_cast<std::size_t>(i)];
    // A word starts at every word boundary that does not open a run of
    // white space (a word, a number or punctuation).
    a.fWordStop = words[static_cast<std::size_t>(i)] && !a.fWhiteSpace && !lowSurrogate;
    // ICU always marks index 0 as a boundary, but a break before the first character is not a
    // break, so it stays unset.
    a.fSoftBreak = i > 0 && lines[static_cast<std::size_t>(i)];
    // An unpaired surrogate is invalid: a lead not followed by a trail, or a trail not preceded by
    // a lead. In a, U+D800, b, index 1 is marked.
    a.fInvalid = lowSurrogate ? 0 : (U16_IS_SURROGATE(text[i]) && !(U16_IS_LEAD(text[i]) && i + 1 < count &&
                                                                    U16_IS_TRAIL(text[i + 1])));
  }
  return true;
}

}  // namespace

void ScriptSetTextMeasure(SCRIPT_TEXT_MEASURE measure) { g_measure.store(measure); }

// The records are only checked for null and never written.
HRESULT ScriptApplyDigitSubstitution(const SCRIPT_DIGITSUBSTITUTE*, SCRIPT_CONTROL* control, SCRIPT_STATE* state) {
  if (control == nullptr || state == nullptr) return E_INVALIDARG;
  return S_OK;
}

HRESULT ScriptStringAnalyse(HDC dc, const void* text, int count, int glyphs, int charset, DWORD flags,
                            int requiredWidth, SCRIPT_CONTROL*, SCRIPT_STATE*, const int* dx, SCRIPT_TABDEF* tabs,
                            const BYTE* inClass, SCRIPT_STRING_ANALYSIS* analysis) {
  // Only this check returns before *analysis is cleared, so every later failure leaves the
  // caller's handle null.
  if (analysis == nullptr) return E_INVALIDARG;
  *analysis = nullptr;
  if (text == nullptr || count < 1 || charset != -1 || (flags & ~kSupportedFlags) != 0 || requiredWidth != 0 ||
      dx != nullptr || tabs != nullptr || inClass != nullptr)
    return E_INVALIDARG;
  // One glyph per UTF-16 unit is needed; a buffer of 3 for 4 units is refused.
  if (glyphs < count) return E_OUTOFMEMORY;
  const auto* units = static_cast<const WCHAR*>(text);

  auto* record = new (std::nothrow) ScriptStringAnalysisRecord;
  if (record == nullptr) return E_OUTOFMEMORY;
  record->count = count;
  if (flags & SSA_GLYPHS) {
    // With no context there is nothing to measure with. The partly built record is freed on this
    // failure and on every later one.
    if (dc == nullptr) {
      delete record;
      return E_PENDING;
    }
    SCRIPT_TEXT_MEASURE measure = g_measure.load();
    record->positions.assign(static_cast<std::size_t>(count), 0);
    // An uninstalled function and one that rejects the context both give E_INVALIDARG.
    if (measure == nullptr || !measure(dc, units, count, record->positions.data())) {
      delete record;
      return E_INVALIDARG;
    }
    // A font never moves the pen backwards on one line; keeping the
    // positions ordered lets XtoCP search them.
    int pen = 0;
    // Keeps a running maximum that starts at 0: measured {5, 3, 8} becomes {5, 5, 8}, and a
    // negative first value becomes 0.
    for (int& p : record->positions) pen = p = p < pen ? pen : p;
    record->measured = true;
  }
  // Attributes are computed after measuring and do not need the context, so SSA_BREAK alone works
  // with a null dc.
  if (flags & SSA_BREAK) {
    if (!FillAttributes(units, count, &record->attributes)) {
      delete record;
      return E_FAIL;
    }
    record->broken = true;
  }
  *analysis = record;
  return S_OK;
}

HRESULT ScriptStringFree(SCRIPT_STRING_ANALYSIS* analysis) {
  // Clearing the caller's pointer makes a second free of the same variable return E_INVALIDARG
  // instead of deleting again.
  if (analysis == nullptr || *analysis == nullptr) return E_INVALIDARG;
  delete *analysis;
  *analysis = nullptr;
  return S_OK;
}

HRESULT ScriptStringCPtoX(SCRIPT_STRING_ANALYSIS analysis, int cp, BOOL trailing, int* x) {
  if (x == nullptr) return E_INVALIDARG;
  *x = 0;
  if (analysis == nullptr || !analysis->measured || cp < 0 || cp >= analysis->count) return E_INVALIDARG;
  // The leading edge is the previous unit's trailing position, or 0 for the first unit. With
  // positions {12, 15, 19, 26, 26}, cp 1 spans 12 to 15.
  const std::vector<int>& p = analysis->positions;
  *x = trailing ? p[static_cast<std::size_t>(cp)] : (cp == 0 ? 0 : p[static_cast<std::size_t>(cp - 1)]);
  return S_OK;
}

HRESULT ScriptStringXtoCP(SCRIPT_STRING_ANALYSIS analysis, int x, int* cp, int* trailing) {
  if (cp == nullptr || trailing == nullptr) return E_INVALIDARG;
  *cp = 0;
  *trailing = 0;
  if (analysis == nullptr || !analysis->measured) return E_INVALIDARG;
  const std::vector<int>& p = analysis->positions;
  // Any x left of the text gives cp -1 with trailing set, whatever the positions.
  if (x < 0) {
    *cp = -1;
    *trailing = 1;
    return S_OK;
  }
  // p.back() is the full width, and positions is never empty here because count is at least 1.
  // trailing stays 0 from the reset above.
  if (x >= p.back()) {
    *cp = analysis->count;
    return S_OK;
  }
  // The first character whose trailing edge lies right of x holds it (the
  // positions never decrease, so zero-width characters are passed over).
  int lo = 0, hi = analysis->count - 1;
  // Binary search for the first index whose position exceeds x. Because the test is strictly
  // greater, a zero-width unit, whose position equals its predecessor's, can never be the first.
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (p[static_cast<std::size_t>(mid)] > x)
      hi = mid;
    else
      lo = mid + 1;
  }
  const int left = lo == 0 ? 0 : p[static_cast<std::size_t>(lo - 1)];
  // x is in the trailing half when it lies at least halfway across. For i at 12 to 15, x 13 gives
  // 2 < 3 and so 0, while x 14 gives 4 >= 3 and so 1.
  const int right = p[static_cast<std::size_t>(lo)];
  *cp = lo;
  *trailing = 2 * (x - left) >= right - left ? 1 : 0;
  return S_OK;
}

const SCRIPT_LOGATTR* ScriptString_pLogAttr(SCRIPT_STRING_ANALYSIS analysis) {
  if (analysis == nullptr || !analysis->broken) return nullptr;
  // The pointer is into the record's vector and becomes invalid when the analysis is freed.
  return analysis->attributes.data();
}

const int* ScriptString_pcOutChars(SCRIPT_STRING_ANALYSIS analysis) {
  // Points at the record's own count, which includes every unit the caller passed, a terminator
  // included.
  return analysis == nullptr ? nullptr : &analysis->count;
}
