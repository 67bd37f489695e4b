// Script-string layout of one line of UTF-16 text: where each character
// starts and ends in pixels, which character a pixel falls on, and the
// logical attributes (white space, word and character stops, line-break
// opportunities) from the Unicode segmentation rules.
//
// Widths come from the font that draws the text: the font stand-in that
// hands out the device context (ID3DXFont::GetDC) measures the characters
// as it draws them, through the function given to ScriptSetTextMeasure,
// so that caret positions match the drawn glyphs. Text runs left to right
// (no bidirectional reordering, no contextual shaping): each UTF-16 unit
// keeps its own advance.
#pragma once

#include "platform/win32/BaseTypes.h"
#include "platform/win32/ResultCodes.h"

constexpr HRESULT E_PENDING = MakeResult(0x8000000A);

// ScriptStringAnalyse flags.
constexpr DWORD SSA_PASSWORD = 0x00000001;
constexpr DWORD SSA_TAB = 0x00000002;
constexpr DWORD SSA_CLIP = 0x00000004;
constexpr DWORD SSA_FIT = 0x00000008;
constexpr DWORD SSA_DZWG = 0x00000010;
constexpr DWORD SSA_FALLBACK = 0x00000020;  // font fallback: the measuring font covers it
constexpr DWORD SSA_BREAK = 0x00000040;     // compute the logical attributes
constexpr DWORD SSA_GLYPHS = 0x00000080;    // measure the text with the device context's font
constexpr DWORD SSA_RTL = 0x00000100;
constexpr DWORD SSA_LINK = 0x00001000;  // font linking: the measuring font covers it

// Records passed to the analysis. Only zeroed records (no overrides) are
// supported; their fields are kept for layout compatibility.
struct SCRIPT_CONTROL {
  DWORD uDefaultLanguage : 16;
  DWORD fContextDigits : 1;
  DWORD fInvertPreBoundDir : 1;
  DWORD fInvertPostBoundDir : 1;
  DWORD fLinkStringBefore : 1;
  DWORD fLinkStringAfter : 1;
  DWORD fNeutralOverride : 1;
  DWORD fNumericOverride : 1;
  DWORD fLegacyBidiClass : 1;
  DWORD fMergeNeutralItems : 1;
  DWORD fUseStandardBidi : 1;
  DWORD fReserved : 6;
};

struct SCRIPT_STATE {
  WORD uBidiLevel : 5;
  WORD fOverrideDirection : 1;
  WORD fInhibitSymSwap : 1;
  WORD fCharShape : 1;
  WORD fDigitSubstitute : 1;
  WORD fInhibitLigate : 1;
  WORD fDisplayZWG : 1;
  WORD fArabicNumContext : 1;
  WORD fGcpClusters : 1;
  WORD fReserved : 1;
  WORD fEngineReserved : 2;
};

struct SCRIPT_DIGITSUBSTITUTE {
  DWORD NationalDigitLanguage : 16;
  DWORD TraditionalDigitLanguage : 16;
  DWORD DigitSubstitute : 8;
  DWORD dwReserved;
};

struct SCRIPT_TABDEF {
  int cTabStops;
  int iScale;
  int* pTabStops;
  int iTabOrigin;
};

// One byte per character: bit 0 soft break before it, bit 1 white space,
// bit 2 character stop (a caret may stand before it), bit 3 word stop (it
// starts a word), bit 4 invalid.
struct SCRIPT_LOGATTR {
  BYTE fSoftBreak : 1;
  BYTE fWhiteSpace : 1;
  BYTE fCharStop : 1;
  BYTE fWordStop : 1;
  BYTE fInvalid : 1;
  BYTE fReserved : 3;
};
static_assert(sizeof(SCRIPT_LOGATTR) == 1);

struct ScriptStringAnalysisRecord;
using SCRIPT_STRING_ANALYSIS = ScriptStringAnalysisRecord*;

// How the font behind `dc` places `count` UTF-16 units of `text` on one
// line: positions[i] = pen x after unit i, in pixels from the start, so
// positions[count - 1] is the width. FALSE when dc is not a font's.
using SCRIPT_TEXT_MEASURE = BOOL (*)(HDC dc, const WCHAR* text, int count, int* positions);

// Installs the measuring function of the font stand-in (null removes it).
// Process-wide; set once before the first analysis.
void ScriptSetTextMeasure(SCRIPT_TEXT_MEASURE measure);

// Applies the user's digit substitution to the records. Digits are never
// substituted here (European digits everywhere), so the records are left
// as zeroed. `substitute` may be null (the user's default). E_INVALIDARG
// when control or state is null.
HRESULT ScriptApplyDigitSubstitution(const SCRIPT_DIGITSUBSTITUTE* substitute, SCRIPT_CONTROL* control,
                                     SCRIPT_STATE* state);

// Analyses `count` UTF-16 units of `text` (charset must be -1: Unicode)
// and stores a new analysis in *analysis (null on failure). With
// SSA_GLYPHS the text is measured through the device context `dc` (null:
// E_PENDING; a context the measuring function does not know, or no
// measuring function: E_INVALIDARG). `glyphs` is the caller's glyph buffer
// size: below the glyphs the text needs (one per unit) it is E_OUTOFMEMORY.
// Supported flags: SSA_GLYPHS, SSA_BREAK, SSA_FALLBACK and SSA_LINK; any
// other flag, a required width, widths, tab stops or classes, a count
// below 1 or null pointers: E_INVALIDARG.
HRESULT ScriptStringAnalyse(HDC dc, const void* text, int count, int glyphs, int charset, DWORD flags,
                            int requiredWidth, SCRIPT_CONTROL* control, SCRIPT_STATE* state, const int* dx,
                            SCRIPT_TABDEF* tabs, const BYTE* inClass, SCRIPT_STRING_ANALYSIS* analysis);

// Frees *analysis and clears it. E_INVALIDARG for a null pointer or a null
// analysis.
HRESULT ScriptStringFree(SCRIPT_STRING_ANALYSIS* analysis);

// The x of character `cp`'s leading edge (trailing false) or trailing edge
// (trailing true), in pixels from the start of the text. E_INVALIDARG for a
// null analysis, one made without SSA_GLYPHS, or cp outside 0..count - 1.
HRESULT ScriptStringCPtoX(SCRIPT_STRING_ANALYSIS analysis, int cp, BOOL trailing, int* x);

// The character under pixel x and whether x lies in its trailing half.
// Left of the text: cp -1, trailing TRUE; at or right of its end: cp =
// count, trailing FALSE. Zero-width characters are never hit. Errors as
// ScriptStringCPtoX.
HRESULT ScriptStringXtoCP(SCRIPT_STRING_ANALYSIS analysis, int x, int* cp, int* trailing);

// The logical attributes, one per character of the analysed count; null
// for a null analysis or one made without SSA_BREAK. Valid until freed.
const SCRIPT_LOGATTR* ScriptString_pLogAttr(SCRIPT_STRING_ANALYSIS analysis);

// The number of characters analysed; null for a null analysis.
const int* ScriptString_pcOutChars(SCRIPT_STRING_ANALYSIS analysis);
